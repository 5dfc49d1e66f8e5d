#pragma once

// The chat skill documents: Markdown templates under assets/skills/ whose
// quoted blocks (the prompt composer's sentences, the plan contract and the
// importer's messages, the book archive manifest, the cover fonts and the
// category capture's facts) are filled in from the program's own texts when
// the program is built. folvyn_skillgen writes the four finished texts that
// the interface serves under /skills/.
//
// Template syntax: "{{name}}" is the value of that name (skill_values);
// "{{include:file}}" is another template of the same folder, expanded in its
// turn; "{{name:argument}}" asks a value with an argument (see
// skill_value_with_argument). Anything else between "{{" and "}}" is an
// error, so a misspelt name fails the build.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::skills {

// The finished texts, by file name (templates and outputs share the names).
inline constexpr std::array<std::string_view, 4> skill_files = {
    "chat-skill.md", "work-skill.md", "gemini-profile.md", "category-evidence.md"};

// The first line each finished text must start with (the work skill's is its
// front-matter fence).
inline constexpr std::string_view chat_skill_first_line = "# Folvyn: plan books and write image prompts";
inline constexpr std::string_view work_skill_first_line = "---";
inline constexpr std::string_view gemini_profile_first_line = "# Folvyn: Gemini planning profile";
inline constexpr std::string_view category_evidence_first_line = "# KDP category evidence";
// The line that parts the Gemini profile's head from its tail.
inline constexpr std::string_view gemini_marker_line = "<!-- final-check -->";

using SkillValues = std::map<std::string, std::string, std::less<>>;

// Every plain value a template may name, built from the modules that own
// the texts. Throws Error when a fixture the table is built from no longer
// gives what it is meant to show (so the build fails instead of quoting a
// wrong example).
SkillValues skill_values();

// A value that takes an argument: "enum:<name>" (the texts of a model
// enumeration), "schema:<JSON pointer>" (the "enum" of a node of the plan
// schema), "branch:<path>" and "branch-count:<path>" (the catalogue's
// placements below a category path). Throws Error for an unknown name or a
// bad argument.
std::string skill_value_with_argument(std::string_view name, std::string_view argument);

// Reads the template of an include by its file name.
using IncludeReader = std::function<std::string(std::string_view file)>;

// The template with every placeholder replaced. Throws Error naming the
// first unknown placeholder, an unclosed "{{" or an include cycle.
std::string expand_skill_template(std::string_view text, const SkillValues& values, const IncludeReader& read_include);

// Expands each of skill_files from the templates folder into the output
// folder (created when missing).
void write_skill_texts(const std::filesystem::path& templates, const std::filesystem::path& out);

// The Markdown heading lines of a text ("#" to "######" at a line start,
// outside fenced code blocks), in order, as they stand.
std::vector<std::string> markdown_headings(std::string_view text);

// The text from the heading line that equals `heading` up to the next
// heading of the same or a higher level (or the end); empty when absent.
std::string markdown_section(std::string_view text, std::string_view heading);

} // namespace folvyn::skills
