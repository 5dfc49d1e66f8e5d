/*
 * Turns the constants of publishing/handoff_tables.hpp into JavaScript declarations and splices
 * them into the helper's modules. helper_copies() pairs each module with its declarations, which
 * the chained calls of Declarations build up in one string. with_helper_copy() is a pure text
 * operation that swaps the marked lines, and write_helper_copies() wraps it with the reading and
 * writing of files. A table that a module starts to need is added in helper_copies(), and the
 * module must already hold both markers.
 */
#include "bridge_types/helper_copies.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_text.hpp"
#include "publishing/handoff_tables.hpp"

#include <span>

namespace folvyn::bridge_types {

namespace {

// A list goes on one line while that line stays this short.
constexpr std::size_t list_line_limit = 100;

// JavaScript declarations of constants. A JSON string is a JavaScript one.
class Declarations {
public:
    // The declaration is all that stands left of the equals sign, so the caller chooses between
    // "const" and "export const". The value goes through JSON quoting, which escapes quotes and
    // backslashes.
    Declarations& text(std::string_view declaration, std::string_view value)
    {
        m_out += std::string(declaration) + " = ";
        append_json_string(m_out, value);
        m_out += ";\n";
        return *this;
    }

    Declarations& number(std::string_view declaration, int value)
    {
        m_out += std::string(declaration) + " = " + std::to_string(value) + ";\n";
        return *this;
    }

    Declarations& list(std::string_view declaration, std::span<const std::string_view> values)
    {
        std::string line = std::string(declaration) + " = [";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                line += ", ";
            append_json_string(line, values[i]);
        }
        line += "];";
        // The length counts the declaration, brackets and semicolon but not the newline: 100 bytes
        // stay on one line, 101 are split into one value a line.
        if (line.size() <= list_line_limit) {
            m_out += line + "\n";
            return *this;
        }
        // The split form ends each value with a comma, the last one too; JavaScript adds no extra
        // element for it.
        m_out += std::string(declaration) + " = [\n";
        for (std::string_view value : values) {
            m_out += "  ";
            append_json_string(m_out, value);
            m_out += ",\n";
        }
        m_out += "];\n";
        return *this;
    }

    // Moves the text out, so this is the last call of a chain.
    std::string done() { return std::move(m_out); }

private:
    std::string m_out;
};

// The start of the line holding `at`.
std::size_t line_start(std::string_view text, std::size_t at)
{
    // In "ab\ncd", position 4 finds the newline at 2 and gives 3; on the first line there is none,
    // which gives 0.
    const std::size_t newline = text.rfind('\n', at);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

} // namespace

std::vector<HelperCopy> helper_copies()
{
    using namespace publishing;
    std::vector<HelperCopy> copies;
    copies.push_back({"core/handoff.mjs",
        Declarations()
            .text("const HANDOFF_FORMAT", handoff_format)
            .number("const HANDOFF_VERSION", handoff_version)
            .text("const PAGE_PATH", handoff_page_path)
            .text("const SESSION_TARGET", session_target)
            .text("const BUNDLE_TARGET", bundle_target)
            .text("const RECEIPT_TARGET", receipt_target)
            .text("const SIGNATURE_HEADER", signature_header)
            .text("const REQUEST_TAG", request_signature_tag)
            .text("const RESPONSE_TAG", response_signature_tag)
            .text("const REFUSAL_HEADER", refusal_header)
            .text("const OTHER_PAIRING", other_pairing_refusal)
            .done()});
    copies.push_back({"core/preparation.mjs",
        Declarations()
            .list("export const AI_TEXT_EXTENTS", ai_text_extents)
            .list("export const AI_IMAGE_EXTENTS", ai_image_extents)
            .text("const AI_NONE", ai_extent_none)
            .list("const RIGHTS", rights_choices)
            .list("const ISBN_CHOICES", isbn_choices)
            .text("const ISBN_FREE", isbn_free)
            .text("const ISBN_OWN", isbn_own)
            .text("const ISBN_NONE", isbn_none)
            .list("const FINISHES", cover_finishes)
            .list("const COMPLETIONS", completions)
            .text("const PUBLISH_DIRECTLY", publish_directly)
            .done()});
    copies.push_back({"handoff.js", Declarations().text("const PAGE_PATH", handoff_page_path).done()});
    return copies;
}

std::string with_helper_copy(std::string_view text, const HelperCopy& copy)
{
    const std::size_t start = text.find(helper_copy_start);
    const std::size_t end = text.find(helper_copy_end);
    // A missing start marker passes its npos on, so the check below covers both a missing marker
    // and one whose line never ends.
    const std::size_t start_line_end = start == std::string_view::npos ? start : text.find('\n', start);
    // The end marker must come after the start marker's line, and neither may appear twice, or it
    // would be unclear which lines to replace.
    if (start_line_end == std::string_view::npos || end == std::string_view::npos || end < start_line_end
        || text.find(helper_copy_start, start + 1) != std::string_view::npos
        || text.find(helper_copy_end, end + 1) != std::string_view::npos)
        throw Error(std::string(copy.file) + " has no part written from the app's hand-off tables");
    const std::string_view indent = text.substr(line_start(text, start), start - line_start(text, start));
    std::string out(text.substr(0, start_line_end + 1));
    std::string_view constants = copy.constants;
    // Takes one line a round. The last newline empties the view, so declarations that end with one
    // add no blank line before the end marker.
    while (!constants.empty()) {
        const std::size_t newline = constants.find('\n');
        const std::string_view line = constants.substr(0, newline);
        out += indent;
        out += line;
        out += '\n';
        constants.remove_prefix(newline == std::string_view::npos ? constants.size() : newline + 1);
    }
    // Resumes at the start of the end marker's line, which keeps its own indent. The old lines in
    // between are dropped, so a second run gives the same text.
    out += text.substr(line_start(text, end));
    return out;
}

void write_helper_copies(const std::filesystem::path& extension)
{
    for (const HelperCopy& copy : helper_copies()) {
        const std::filesystem::path file = extension / copy.file;
        const std::string text = read_file_text(file);
        // A module whose text comes out the same is not written at all.
        if (std::string written = with_helper_copy(text, copy); written != text)
            write_file_atomic(file, written);
    }
}

} // namespace folvyn::bridge_types
