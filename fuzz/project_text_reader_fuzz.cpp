// libFuzzer target for the book document text reader: every input must end
// in a document whose written text reads back and writes the same, or in one placed
// JsonTextError. Any other exception, a crash or a sanitizer report is a
// fault.
#include "model/project_text_reader.hpp"
#include "model/writers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    folvyn::model::Project book;
    try {
        book = folvyn::model::project_from_json_text(text);
    } catch (const folvyn::JsonTextError& error) {
        if (!error.placed() || error.line() == 0 || error.column() > size)
            std::abort();
        return 0;
    }
    // The written text must read back to a book that writes the same text.
    // (Comparing books would not do: an ink box value read beyond the float
    // range is an infinity, and the writer puts the member's default there.)
    std::string written;
    folvyn::model::write_project_compact(written, book);
    std::string rewritten;
    folvyn::model::write_project_compact(rewritten, folvyn::model::project_from_json_text(written));
    if (rewritten != written)
        std::abort();
    return 0;
}
