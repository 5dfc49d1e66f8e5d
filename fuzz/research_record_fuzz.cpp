// libFuzzer target for the reader of saved research files: every input must
// end in a record whose written text reads back and writes the same, or in
// one placed JsonTextError (the tagged reading's failures never escape: the
// text is then read as a plain search report). Any other exception, a crash
// or a sanitizer report is a fault.
#include "json/json_scan.hpp"
#include "research/records.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    folvyn::research::Research record;
    try {
        record = folvyn::research::research_from_text(text);
    } catch (const folvyn::JsonTextError& error) {
        if (!error.placed() || error.line() == 0 || error.column() > size)
            std::abort();
        return 0;
    }
    // Texts, not records, are compared: a price read beyond the float range
    // is an infinity, and the writer puts the member's default there.
    const std::string written = folvyn::research::research_file_text(record);
    if (folvyn::research::research_file_text(folvyn::research::research_from_text(written)) != written)
        std::abort();
    return 0;
}
