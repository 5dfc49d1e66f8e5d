#pragma once

// What command arms answer with, shared by the group files.

#include "json/record_rules.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_writer.hpp"
#include "model/fields.hpp" // replies holding a book write it with the generic writers
#include "model/project.hpp"
#include "model/writers.hpp"

#include <string>

namespace folvyn::commands {

// A book as the compact JSON text of its document.
inline std::string project_text(const model::Project& project)
{
    std::string out;
    model::write_project_compact(out, project);
    return out;
}

// A reply that the interface reads as a positional pair, [first, second]
// (a book and its import warnings, say). Every such reply is written by this
// one type; its members may be of any member type of a described record.
template <class First, class Second>
struct PairReply {
    First first;
    Second second;
};

} // namespace folvyn::commands

namespace folvyn {

template <class First, class Second>
struct JsonCodec<commands::PairReply<First, Second>> {
    template <class Writer>
    static void write(Writer& writer, const commands::PairReply<First, Second>& pair)
    {
        bool has_member = false;
        writer.open('[');
        writer.separator(has_member);
        writer.value(pair.first);
        writer.separator(has_member);
        writer.value(pair.second);
        writer.close(']', has_member);
    }
    static Json to_value(const commands::PairReply<First, Second>& pair)
    {
        return Json::array({to_json_value(pair.first), to_json_value(pair.second)});
    }
};

} // namespace folvyn
