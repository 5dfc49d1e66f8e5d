// libFuzzer target for the plan reply reader, followed as a book-plan
// archive's import follows it: a reply text becomes a checked plan or one
// Error, and a plan becomes a book document. The document must be one the
// program can store: its written text reads back to a book that writes the
// same text. Messages quote the reply around a fault, cut at character
// bounds: for a reply of valid UTF-8 they, and the warnings, are valid too.
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "model/project_text_reader.hpp"
#include "model/writers.hpp"
#include "bookplan/convert.hpp"
#include "bookplan/reply.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace folvyn;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool valid_text = is_valid_utf8(text);
    bookplan::BookPlan plan;
    try {
        plan = bookplan::parse_plan_reply(text);
    } catch (const Error& error) {
        if (std::string_view(error.what()).empty() || (valid_text && !is_valid_utf8(error.what())))
            std::abort();
        return 0;
    }
    for (const std::string& warning : plan.warnings) {
        if (valid_text && !is_valid_utf8(warning))
            std::abort();
    }
    const model::Project book = bookplan::project_from_plan(bookplan::IdeaSpec{}, std::move(plan), std::nullopt);
    std::string written;
    model::write_project_compact(written, book);
    std::string rewritten;
    model::write_project_compact(rewritten, model::project_from_json_text(written));
    if (rewritten != written)
        std::abort();
    return 0;
}
