/*
 * Checks a book plan given as JSON and turns it into a BookPlan. plan_shape_check first looks for
 * certain mistakes that get a message of their own, then has check_plan_schema compare the whole
 * value with the schema, then deserializes it and checks the result once more. check_plan_schema
 * calls itself for alternatives, array entries and object members and adds what it finds to two
 * lists: errors, which refuse the plan, and warnings, which travel with the finished BookPlan. The
 * schema is parsed once and shared, and references are looked up inside it.
 */
#include "bookplan/check.hpp"

#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "base/unicode.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

namespace folvyn::bookplan {

namespace {

// check_plan_schema enters no further value once the list it was given holds this many errors. It
// is a brake and not an exact limit, since one object can add several errors for missing fields at
// once. Each anyOf alternative counts on a list of its own.
constexpr std::size_t error_cap = 12;

constexpr std::string_view contract_hint = "ask for the Folvyn plan JSON exactly as the skill's JSON contract shows it";

constexpr std::string_view trim_example =
    "\"setup\": { \"trim\": { \"width\": 8.5, \"height\": 11 }, \"paper\": \"<keep your paper>\", \"artMode\": \"<keep "
    "your art mode>\", \"blankPageBetween\": <keep your value> } (keep your other setup values unchanged)";

// The node a "$ref" names: leading "#" stripped, the rest a JSON Pointer
// into the schema's root (empty: the root). Null when it does not resolve.
const Json* resolve_ref(std::string_view ref)
{
    const Json* node = &book_plan_schema();
    while (!ref.empty() && ref.front() == '#')
        ref.remove_prefix(1);
    if (ref.empty())
        return node;
    if (ref.front() != '/')
        return nullptr;
    ref.remove_prefix(1);
    while (true) {
        const std::size_t slash = ref.find('/');
        std::string_view raw = ref.substr(0, slash);
        std::string token;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // In a JSON Pointer "~1" stands for '/' and "~0" for '~', so "a~1b" names the key
            // "a/b". Decoding both in one pass matters: "~01" has to become "~1", not '/'.
            if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
                token += raw[i + 1] == '0' ? '~' : '/';
                ++i;
            } else {
                token += raw[i];
            }
        }
        if (node->is_object()) {
            auto it = node->find(token);
            if (it == node->end())
                return nullptr;
            node = &*it;
        } else if (node->is_array()) {
            // With at most 9 digits the number fits, so std::stoul cannot throw.
            if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos || token.size() > 9)
                return nullptr;
            const std::size_t index = std::stoul(token);
            if (index >= node->size())
                return nullptr;
            node = &(*node)[index];
        } else {
            return nullptr;
        }
        // No slash behind this token means it was the last. A slash at the very end leads to one
        // more round with an empty token.
        if (slash == std::string_view::npos)
            return node;
        ref.remove_prefix(slash + 1);
    }
}

const Json* member(const Json& node, std::string_view key)
{
    // The pointer leads into node and is good only as long as node is neither changed nor
    // destroyed.
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}

// A bound as the shortest decimal (0, 255, 0.5).
std::string bound_text(double value)
{
    // The size limit also keeps the cast to long long in range. 8.0 is printed as "8", while 0.5
    // goes to format_f64.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    return format_f64(value);
}

// Brings a loosely written word into one form: " Full Page" and "full_page" both become
// "full-page". check_enum compares the result with the schema's entries as they are written, so an
// entry with capitals, spaces or underscores cannot be matched this way.
std::string lenient_word(std::string_view text)
{
    std::string word = to_lower_full(trim_white_space(text));
    for (char& c : word) {
        if (c == '_' || c == ' ')
            c = '-';
    }
    return word;
}

// A type name that is not listed here sets known to false and still counts as a match, so it
// refuses no value.
bool matches_type(std::string_view type, const Json& value, bool& known)
{
    known = true;
    if (type == "null")
        return value.is_null();
    if (type == "boolean")
        return value.is_boolean();
    if (type == "number")
        return value.is_number();
    if (type == "integer")
        return value.is_number_integer();
    if (type == "string")
        return value.is_string();
    if (type == "array")
        return value.is_array();
    if (type == "object")
        return value.is_object();
    known = false;
    return true;
}

// An exact match passes without a word. If the schema node sets "x-import-lenient", a text may
// also match in its lenient_word form, and a value that still does not fit is a warning instead of
// an error. The value itself is not rewritten: a leniently matched word stays in the plan as it
// was spelled.
void check_enum(const Json& node, const Json& entries, const Json& value, std::string_view path,
    std::vector<std::string>& errors, std::vector<std::string>& warnings)
{
    for (const Json& entry : entries) {
        if (entry == value)
            return;
    }
    const Json* lenient_flag = member(node, "x-import-lenient");
    const bool lenient = lenient_flag && lenient_flag->is_boolean() && lenient_flag->get<bool>();
    if (lenient && value.is_string()) {
        const std::string word = lenient_word(value.get_ref<const std::string&>());
        for (const Json& entry : entries) {
            if (entry.is_string() && entry.get_ref<const std::string&>() == word)
                return;
        }
    }
    std::string message = std::string(path) + ": expected one of ";
    bool first = true;
    for (const Json& entry : entries) {
        // Entries that are not text, such as null, count in the comparison above but are not
        // listed in the message.
        if (!entry.is_string())
            continue;
        if (!first)
            message += ", ";
        message += entry.get_ref<const std::string&>();
        first = false;
    }
    message += "; got " + json_compact(value);
    if (lenient)
        warnings.push_back(message + ". The app will use its default.");
    else
        errors.push_back(std::move(message));
}

void check_number(const Json& node, double value, std::string_view path, std::vector<std::string>& errors)
{
    // A bound that is absent or not a number gives nullopt, and its check is skipped.
    auto bound = [&](std::string_view key) -> std::optional<double> {
        const Json* found = member(node, key);
        if (found && found->is_number())
            return found->get<double>();
        return std::nullopt;
    };
    if (auto minimum = bound("minimum"); minimum && value < *minimum)
        errors.push_back(std::string(path) + ": expected a number at least " + bound_text(*minimum));
    if (auto maximum = bound("maximum"); maximum && value > *maximum)
        errors.push_back(std::string(path) + ": expected a number at most " + bound_text(*maximum));
    // Written as a negation, so that NaN, for which every comparison is false, is refused here
    // too. The bound itself is refused as well: with an exclusiveMinimum of 0, a 0 is an error.
    if (auto exclusive = bound("exclusiveMinimum"); exclusive && !(value > *exclusive))
        errors.push_back(std::string(path) + ": expected a number greater than " + bound_text(*exclusive));
}

// A whole number may be stored as signed or unsigned, so both are accepted. A negative or
// fractional value counts as absent, which turns off the check that asked for it.
std::optional<std::uint64_t> whole_keyword(const Json& node, std::string_view key)
{
    const Json* found = member(node, key);
    if (found && found->is_number_unsigned())
        return found->get<std::uint64_t>();
    if (found && found->is_number_integer() && found->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(found->get<std::int64_t>());
    return std::nullopt;
}

// Expects value to be an object. Missing required fields are reported first, even if the node
// lists no properties. Without "properties" the members are not looked at, so neither unknown keys
// nor mistakes inside them are found.
void check_object(const Json& node, const Json& value, std::string_view path, std::vector<std::string>& errors,
    std::vector<std::string>& warnings)
{
    if (const Json* required = member(node, "required"); required && required->is_array()) {
        for (const Json& key : *required) {
            if (key.is_string() && !value.contains(key.get_ref<const std::string&>()))
                errors.push_back(
                    schema_child_path(path, key.get_ref<const std::string&>()) + ": required field is missing");
        }
    }
    const Json* properties = member(node, "properties");
    if (!properties || !properties->is_object())
        return;
    const Json* additional = member(node, "additionalProperties");
    // Only a literal false closes the object. With the keyword absent, true or a schema, a key
    // that is not listed gives just a warning.
    const bool closed = additional && additional->is_boolean() && !additional->get<bool>();
    // Json objects iterate in ascending byte order of their keys.
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string child = schema_child_path(path, it.key());
        if (const Json* property = member(*properties, it.key()))
            check_plan_schema(*property, it.value(), child, errors, warnings);
        else if (closed)
            errors.push_back(child + ": unknown field");
        else
            warnings.push_back(
                child + ": unknown key; the app ignores it. Check the plan contract if you intended this setting.");
    }
}

} // namespace

JsonKind json_kind(const Json& value)
{
    if (value.is_null())
        return JsonKind::null;
    if (value.is_boolean())
        return JsonKind::boolean;
    if (value.is_number())
        return JsonKind::number;
    if (value.is_string())
        return JsonKind::string;
    if (value.is_array())
        return JsonKind::array;
    // Whatever is none of the kinds above is taken for an object.
    return JsonKind::object;
}

std::string_view json_kind_name(JsonKind kind)
{
    switch (kind) {
    case JsonKind::null:
        return "null";
    case JsonKind::boolean:
        return "boolean";
    case JsonKind::number:
        return "number";
    case JsonKind::string:
        return "string";
    case JsonKind::array:
        return "array";
    case JsonKind::object:
        // Leaves the switch for the return below, which also names a value outside the
        // enumeration.
        break;
    }
    return "object";
}

// The root's "$" is dropped from the paths of its members, so messages read "setup.trim.width" and
// not "$.setup.trim.width".
std::string schema_child_path(std::string_view path, std::string_view key)
{
    if (path == "$")
        return std::string(key);
    std::string child(path);
    child += '.';
    child += key;
    return child;
}

const Json& book_plan_schema()
{
    // Built at the first call and kept until the program ends, so pointers from resolve_ref stay
    // valid. If parsing throws, the variable remains uninitialized and the next call tries again.
    static const Json schema = [] {
        try {
            return parse_json_value(book_plan_schema_text());
        } catch (const std::exception&) {
            std::throw_with_nested(Error("valid plan schema"));
        }
    }();
    return schema;
}

// Judges by kind alone and ignores the content of the value. A node that states no type, or one
// not known here, admits everything; a reference that does not resolve admits nothing. With
// "anyOf" one admitting alternative is enough.
bool schema_admits_kind(const Json& node, JsonKind kind)
{
    const Json* current = &node;
    while (true) {
        if (!current->is_object())
            return true;
        const Json* ref = member(*current, "$ref");
        if (!ref || !ref->is_string())
            break;
        current = resolve_ref(ref->get_ref<const std::string&>());
        if (!current)
            return false;
    }
    if (const Json* any_of = member(*current, "anyOf"); any_of && any_of->is_array()) {
        for (const Json& alternative : *any_of) {
            if (schema_admits_kind(alternative, kind))
                return true;
        }
        return false;
    }
    const Json* type = member(*current, "type");
    if (!type || !type->is_string())
        return true;
    const std::string& name = type->get_ref<const std::string&>();
    // Both names stand for one kind, so an "integer" node admits 8.5 here, although matches_type
    // refuses it.
    if (name == "number" || name == "integer")
        return kind == JsonKind::number;
    for (JsonKind own : {JsonKind::array, JsonKind::object, JsonKind::string, JsonKind::boolean, JsonKind::null}) {
        if (name == json_kind_name(own))
            return kind == own;
    }
    return true;
}

// path names the value in the messages. What is found is added to the lists and not thrown, and
// entries already there are kept, so the caller has to look whether errors is empty. A node that
// is not an object, or a reference that does not resolve, checks nothing.
void check_plan_schema(const Json& node, const Json& value, std::string_view path, std::vector<std::string>& errors,
    std::vector<std::string>& warnings)
{
    const Json* current = &node;
    while (true) {
        if (errors.size() >= error_cap)
            return;
        if (!current->is_object())
            return;
        const Json* ref = member(*current, "$ref");
        if (!ref || !ref->is_string())
            break;
        // The loop goes on with the node the reference names, so keywords standing beside a "$ref"
        // have no effect.
        current = resolve_ref(ref->get_ref<const std::string&>());
        if (!current)
            return;
    }
    const Json& schema = *current;

    if (const Json* any_of = member(schema, "anyOf"); any_of && any_of->is_array()) {
        const JsonKind kind = json_kind(value);
        std::vector<std::string> best_errors;
        bool have_best = false;
        bool best_admits = false;
        for (const Json& alternative : *any_of) {
            // Lists of its own for each alternative, so that the findings of one that fails do not
            // reach the caller. The first alternative without errors ends the search and passes on
            // its warnings.
            std::vector<std::string> own_errors;
            std::vector<std::string> own_warnings;
            check_plan_schema(alternative, value, path, own_errors, own_warnings);
            if (own_errors.empty()) {
                warnings.insert(warnings.end(), std::make_move_iterator(own_warnings.begin()),
                    std::make_move_iterator(own_warnings.end()));
                return;
            }
            const bool admits = schema_admits_kind(alternative, kind);
            // When none fits, the errors of one alternative are reported. One that admits the
            // value's kind beats one that does not, then fewer errors win, and on a tie the
            // earlier one stays. Take an object checked against "null or object": the null side
            // has 1 error, the object side perhaps 3, and the 3 are reported because they tell
            // what is wrong inside the object.
            const bool better = !have_best || (admits && !best_admits) ||
                (admits == best_admits && own_errors.size() < best_errors.size());
            if (better) {
                best_errors = std::move(own_errors);
                best_admits = admits;
                have_best = true;
            }
        }
        // Keywords beside "anyOf" are not checked, and the warnings of the failed alternatives are
        // dropped.
        errors.insert(
            errors.end(), std::make_move_iterator(best_errors.begin()), std::make_move_iterator(best_errors.end()));
        return;
    }

    if (const Json* type = member(schema, "type"); type && type->is_string()) {
        bool known = false;
        if (!matches_type(type->get_ref<const std::string&>(), value, known)) {
            errors.push_back(std::string(path) + ": expected " + type->get_ref<const std::string&>() + ", got " +
                std::string(json_kind_name(json_kind(value))));
            // A wrong type gives one message only; enum, bounds and children of such a value are
            // not looked at.
            return;
        }
    }

    if (const Json* entries = member(schema, "enum"); entries && entries->is_array())
        check_enum(schema, *entries, value, path, errors, warnings);

    if (value.is_number()) {
        check_number(schema, value.get<double>(), path, errors);
    } else if (value.is_string()) {
        // Characters are counted after trimming, so three spaces do not meet a minLength of 1.
        if (auto min_length = whole_keyword(schema, "minLength");
            min_length && code_point_count(trim_white_space(value.get_ref<const std::string&>())) < *min_length)
            errors.push_back(std::string(path) + ": expected non-empty text");
    } else if (value.is_array()) {
        if (auto min_items = whole_keyword(schema, "minItems"); min_items && value.size() < *min_items)
            errors.push_back(std::string(path) + ": expected at least one entry");
        if (const Json* items = member(schema, "items")) {
            // Paths count entries from 0, as in "pages[2].prompt", while the "page N" message of
            // plan_shape_check counts from 1.
            for (std::size_t i = 0; i < value.size(); ++i)
                check_plan_schema(
                    *items, value[i], std::string(path) + "[" + std::to_string(i) + "]", errors, warnings);
        }
    } else if (value.is_object()) {
        check_object(schema, value, path, errors, warnings);
    }
}

// Takes the plan over and returns it as a BookPlan, or throws Error at the first stage that
// refuses it. The order matters: the special cases come before the schema check, whose general
// messages would otherwise answer first, and deserializing comes last because the JSON is moved
// into it.
BookPlan plan_shape_check(Json&& value)
{
    Json plan = std::move(value);
    if (!plan.is_object())
        throw Error("the plan is not a JSON object — " + std::string(contract_hint));

    // Points into plan, like setup and title below, so none of them may be used once plan has been
    // moved from.
    const Json* pages = member(plan, "pages");
    if (pages && pages->is_array()) {
        for (std::size_t i = 0; i < pages->size(); ++i) {
            if (!(*pages)[i].is_object())
                throw Error("page " + std::to_string(i + 1) + " is not a JSON object — " + std::string(contract_hint));
        }
    }

    if (const Json* setup = member(plan, "setup"); setup && setup->is_object()) {
        for (std::string_view key : {"width", "height", "widthIn", "heightIn"}) {
            if (setup->contains(key))
                throw Error(
                    "Invalid setup dimensions: width and height belong inside setup.trim, not directly inside setup. "
                    "Example (use your requested dimensions): " +
                    std::string(trim_example));
        }
        const Json* trim = member(*setup, "trim");
        // A missing or null trim passes here and is left to the schema check.
        if (trim && !trim->is_null()) {
            if (trim->is_object() && (trim->contains("widthIn") || trim->contains("heightIn")))
                throw Error("Invalid setup.trim: use setup.trim.width and setup.trim.height, not widthIn or heightIn. "
                            "Keep the trim object nested inside setup. Example (use your requested dimensions): " +
                    std::string(trim_example));
            for (std::string_view key : {"width", "height"}) {
                // A trim that is not an object has no sides to find, so it is refused with the
                // message for width.
                const Json* side = trim->is_object() ? member(*trim, key) : nullptr;
                const bool fits =
                    side && side->is_number() && std::isfinite(side->get<double>()) && side->get<double>() > 0;
                if (!fits)
                    throw Error("Invalid setup.trim." + std::string(key) +
                        ": expected a positive number in inches. Example (use your requested dimensions): " +
                        std::string(trim_example));
            }
        }
    }

    if (pages && pages->is_array() && !pages->empty()) {
        std::size_t missing = 0;
        for (const Json& page : *pages) {
            const Json* prompt = member(page, "prompt");
            // A prompt of another type, such as a number, is not counted as missing; the schema
            // check deals with its type. Counting all pages first lets one message give the total.
            if (!prompt || (prompt->is_string() && is_blank(prompt->get_ref<const std::string&>())))
                ++missing;
        }
        if (missing > 0)
            throw Error(std::to_string(missing) + " of " + std::to_string(pages->size()) +
                " pages have no \"prompt\" — each page needs a full drawing brief in pages[i].prompt; use the "
                "skill's JSON contract");
    }

    const Json* title = member(plan, "title");
    if (!title || (title->is_string() && is_blank(title->get_ref<const std::string&>())))
        throw Error("the plan has no \"title\" at the top level — use the skill's JSON contract");

    std::vector<std::string> errors;
    // Held back until the plan has been read. If it is refused, the warnings are lost and do not
    // appear in the error.
    std::vector<std::string> warnings;
    check_plan_schema(book_plan_schema(), plan, "$", errors, warnings);
    if (!errors.empty()) {
        std::string message = "Invalid book plan:\n";
        for (std::size_t i = 0; i < errors.size(); ++i) {
            if (i > 0)
                message += '\n';
            message += "- " + errors[i];
        }
        message += "\nKeep unrelated content unchanged and return the complete corrected plan.";
        throw Error(std::move(message));
    }

    BookPlan read;
    try {
        read = deserialize_book_plan(std::move(plan));
    } catch (const std::exception& error) {
        // Reached when the schema let something pass that deserializing cannot take. The new Error
        // does not nest the old one, so the cause is written into its text.
        throw Error("a field in the plan has the wrong type (" + error_chain_text(error) +
            ") — check it against the skill's JSON contract and send the whole plan again");
    }

    // Pages, prompts and title are checked again on the finished BookPlan, because the JSON checks
    // above pass over some cases: the prompt count, for one, skips an empty "pages".
    if (read.pages.empty())
        throw Error("the reply contained no pages");
    std::size_t missing = 0;
    for (const PlannedPage& page : read.pages) {
        if (is_blank(page.prompt))
            ++missing;
    }
    if (missing > 0)
        throw Error(std::to_string(missing) + " of " + std::to_string(read.pages.size()) +
            " pages have no \"prompt\" — this JSON is not in the app's shape. Each page needs \"name\" and "
            "\"prompt\" (the full drawing brief); " +
            std::string(contract_hint));
    if (is_blank(read.title))
        throw Error("the plan has no \"title\" at the top level — this JSON is not in the app's shape; " +
            std::string(contract_hint));
    // Replaces whatever deserializing may have left in this field.
    read.warnings = std::move(warnings);
    return read;
}

} // namespace folvyn::bookplan
