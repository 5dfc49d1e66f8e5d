/*
 * Turns the skill templates into finished texts and picks headings and sections out of Markdown.
 * write_skill_texts builds the value table once, then runs each template through expand, which
 * copies plain text, replaces placeholders and calls itself for includes. Included files come
 * through a reader that checks their names and the plans among them. The two Markdown functions
 * both walk the text with each_line, so they agree on what counts as a heading.
 */
#include "skills/skills.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "bookplan/warnings.hpp"
#include "bookplan/reply.hpp"

#include <algorithm>

namespace folvyn::skills {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view open_mark = "{{";
constexpr std::string_view close_mark = "}}";
constexpr std::string_view include_prefix = "include:";
constexpr std::size_t max_include_depth = 8;

// Copies the text up to each "{{", then replaces what stands before the next "}}". An included
// text is expanded before it is added, while a plain value goes in as it is and is not searched
// for placeholders. `including` holds the files now being expanded, outermost first.
std::string expand(std::string_view text, const SkillValues& values, const IncludeReader& read_include,
    std::vector<std::string>& including)
{
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find(open_mark, pos);
        if (open == std::string_view::npos) {
            out += text.substr(pos);
            return out;
        }
        out += text.substr(pos, open - pos);
        const std::size_t close = text.find(close_mark, open + open_mark.size());
        if (close == std::string_view::npos)
            throw Error("unclosed placeholder: " + std::string(text.substr(open, 40)));
        const std::string_view name = text.substr(open + open_mark.size(), close - open - open_mark.size());
        pos = close + close_mark.size();
        if (name.starts_with(include_prefix)) {
            const std::string file(name.substr(include_prefix.size()));
            // The depth limit shares the message of a real cycle: with eight files already open, a
            // ninth nested include fails even when its name is new.
            if (std::find(including.begin(), including.end(), file) != including.end() ||
                including.size() >= max_include_depth)
                throw Error("include cycle at " + file);
            including.push_back(file);
            out += expand(read_include(file), values, read_include, including);
            // Taken off again so that the same file may be included twice side by side; only a
            // file inside itself is refused.
            including.pop_back();
            continue;
        }
        // The whole name is looked up before it is split at a colon, so a table entry would win
        // over a value with an argument.
        if (auto found = values.find(name); found != values.end()) {
            out += found->second;
            continue;
        }
        // Only the first colon splits: "schema:/a:b" asks for "schema" with the argument "/a:b".
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos)
            throw Error("unknown placeholder {{" + std::string(name) + "}}");
        out += skill_value_with_argument(name.substr(0, colon), name.substr(colon + 1));
    }
}

std::size_t heading_level(std::string_view line)
{
    std::size_t level = 0;
    while (level < line.size() && line[level] == '#')
        ++level;
    // "## Title" gives 2; "##Title", a bare "##" and seven marks give 0.
    if (level == 0 || level > 6 || level >= line.size() || line[level] != ' ')
        return 0;
    return level;
}

// Calls visit(line, offset, level) for each line; level is 0 inside fences
// and for lines that are no heading.
template <typename Visit>
void each_line(std::string_view text, Visit visit)
{
    bool fenced = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // The fence lines themselves never count as headings: the opening one is already inside,
        // and the closing one starts with backticks.
        if (line.starts_with("```"))
            fenced = !fenced;
        if (!visit(line, start, fenced ? 0 : heading_level(line)))
            return;
        // Steps over the line break. After a last line without one this passes the end and stops
        // the loop.
        start = end + 1;
    }
}

} // namespace

std::string expand_skill_template(std::string_view text, const SkillValues& values, const IncludeReader& read_include)
{
    std::vector<std::string> including;
    return expand(text, values, read_include, including);
}

// The values are built before the output folder is touched, so a failing fixture leaves it as it
// was. A template that fails later leaves the texts before it already written.
void write_skill_texts(const fs::path& templates, const fs::path& out)
{
    const SkillValues values = skill_values();
    const IncludeReader read_include = [&](std::string_view file) {
        if (file.empty() || file.find("..") != std::string_view::npos || file.starts_with('/'))
            throw Error("include outside the templates folder: " + std::string(file));
        std::string text = read_file_text(templates / file);
        // An included plan is an example the chat will imitate: it must
        // import cleanly, without a single warning.
        if (file.ends_with(".json")) {
            const std::vector<std::string> warnings =
                bookplan::plan_warnings(bookplan::parse_plan_reply(text), false);
            if (!warnings.empty())
                throw Error("the example plan " + std::string(file) + " draws a warning: " + warnings.front());
        }
        return text;
    };
    fs::create_directories(out);
    for (std::string_view file : skill_files) {
        std::string text;
        try {
            text = expand_skill_template(read_file_text(templates / file), values, read_include);
        } catch (const std::exception& error) {
            // Puts the template's name in front of the reason, since most messages from expand
            // name only the placeholder.
            throw Error(std::string(file) + ": " + error.what());
        }
        // Every text ends in exactly one line break: the interface joins
        // them with blank lines of its own.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        write_file_atomic(out / file, text + "\n");
    }
}

std::vector<std::string> markdown_headings(std::string_view text)
{
    std::vector<std::string> headings;
    each_line(text, [&](std::string_view line, std::size_t, std::size_t level) {
        if (level > 0)
            headings.emplace_back(line);
        return true;
    });
    return headings;
}

std::string markdown_section(std::string_view text, std::string_view heading)
{
    std::size_t from = std::string_view::npos;
    std::size_t to = text.size();
    std::size_t from_level = 0;
    each_line(text, [&](std::string_view line, std::size_t offset, std::size_t level) {
        if (from == std::string_view::npos) {
            if (level > 0 && line == heading) {
                from = offset;
                from_level = level;
            }
            return true;
        }
        // A smaller number is a higher level: a section that starts at "## A" keeps "### B" and
        // ends before "## C" or "# D".
        if (level > 0 && level <= from_level) {
            to = offset;
            return false;
        }
        return true;
    });
    if (from == std::string_view::npos)
        return {};
    return std::string(text.substr(from, to - from));
}

} // namespace folvyn::skills
