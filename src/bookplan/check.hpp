#pragma once

// The gate between parsed JSON and a BookPlan: shape checks with repair hints
// for the mistakes models make most, a lenient check against the carried
// "book-plan.schema.json" (errors stop the plan, warnings travel with it),
// reading into the records, and final checks on them. Every message names
// the plan path ("$" is the root; setup.trim.width, pages[0].prompt) and how
// to fix it, so the user can paste it back to the model.

#include "json/json_text.hpp"
#include "bookplan/plan.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace folvyn::bookplan {

// The plan value (given up) as a checked BookPlan whose `warnings` hold the
// schema warnings. Throws Error with the one message of the first check that
// fails.
BookPlan plan_shape_check(Json&& value);

// Checks the value against a node of the plan schema and appends to the two
// lists; "$ref" resolves against the schema's root (book_plan_schema). Once
// the error list holds 12 texts no further node is entered. This is the
// subset of JSON Schema the plan schema uses: $ref, anyOf, type, enum (with
// "x-import-lenient" turning a miss into a warning), minimum, maximum,
// exclusiveMinimum, minLength, minItems, items, required, properties and
// additionalProperties; every other keyword is data.
void check_plan_schema(const Json& node, const Json& value, std::string_view path, std::vector<std::string>& errors,
    std::vector<std::string>& warnings);

enum class JsonKind { null, boolean, number, string, array, object };

JsonKind json_kind(const Json& value);
// "null", "boolean", "number", "string", "array" or "object".
std::string_view json_kind_name(JsonKind kind);

// Whether the node's declared type allows a value of that kind (through
// $ref and anyOf; an unresolved $ref allows nothing, no type allows all).
bool schema_admits_kind(const Json& node, JsonKind kind);

// The path of a key below a path: "$" + "title" gives "title", "setup" +
// "trim" gives "setup.trim".
std::string schema_child_path(std::string_view path, std::string_view key);

// The parsed schema, parsed from book_plan_schema_text() on first use (safe
// between threads) and then shared read-only.
const Json& book_plan_schema();

} // namespace folvyn::bookplan
