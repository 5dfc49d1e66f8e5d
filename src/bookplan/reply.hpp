#pragma once

// Getting a plan out of a model's or a user's reply: the JSON is looked for
// in fenced code blocks and in the outermost braces, common faults (trailing
// commas, comments, typographic quotes, raw line breaks in strings) are
// repaired before giving up, and every failure is one sentence that says
// what is wrong and where. Pure functions; safe on any thread.

#include "json/json_text.hpp"
#include "bookplan/plan.hpp"

#include <string_view>
#include <vector>

namespace folvyn::bookplan {

// The fixed words of parse_plan_json's error: lead, line, column, then the
// reader's message; the note follows when the text ends inside the value.
inline constexpr std::string_view json_fault_lead = "the JSON is not valid at line ";
inline constexpr std::string_view json_fault_column = ", column ";
inline constexpr std::string_view json_stops_early_note =
    " \u2014 the JSON stops early; copy the whole reply, and if the chat cut it off ask for the rest";

// The pieces of a reply that may hold the JSON, in the order they are tried:
// the outermost brace span of each fenced block (several are ordered longest
// first), then that of the whole text unless it is one of them. Views into
// the text.
std::vector<std::string_view> plan_json_candidates(std::string_view text);

// One candidate as a JSON value, after repairs when it does not parse as it
// stands. Throws Error "the JSON is not valid at line L, column C: ..." for
// the fault of the unrepaired text (lines counted from the candidate's start).
Json parse_plan_json(std::string_view candidate);

// The first JSON value a candidate of the reply yields, without plan checks.
// Throws the first candidate's error, or "no JSON object found in the reply",
// or the not-closed message when the text has "{" and no "}".
Json find_plan_json(std::string_view text);

// The plan of a reply: the first candidate that passes the shape and schema
// check (bookplan/check.hpp), with its schema warnings. When none does, the
// error of the first plan-like candidate (an object with "pages" or "title")
// that failed the check, else the first error met.
BookPlan parse_plan_reply(std::string_view text);

} // namespace folvyn::bookplan
