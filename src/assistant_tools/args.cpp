/*
 * Reads the two list arguments whose entries have readers of their own: a value that is not an
 * array is refused, then the entries are read in order.
 */
#include "assistant_tools/args.hpp"

#include "json/json_value_read.hpp"

namespace folvyn {

assistant_tools::NewPageList JsonCodec<assistant_tools::NewPageList>::read_value(const Json& value)
{
    if (!value.is_array())
        fail_json_type(value, "a sequence");
    assistant_tools::NewPageList list;
    // An empty array gives an empty list, not an error.
    for (const Json& entry : value)
        list.items.push_back(assistant::deserialize_new_page(entry));
    return list;
}

assistant_tools::PageUpdateList JsonCodec<assistant_tools::PageUpdateList>::read_value(const Json& value)
{
    if (!value.is_array())
        fail_json_type(value, "a sequence");
    assistant_tools::PageUpdateList list;
    for (const Json& entry : value)
        list.items.push_back(assistant::deserialize_page_update(entry));
    return list;
}

} // namespace folvyn
