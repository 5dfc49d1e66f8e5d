/*
 * Holds the parts of the TypeScript generator that need no template. The header's templates walk
 * the record descriptions, ask claim() whether a name still needs declaring, and append finished
 * declarations to one shared list of blocks. Defaults and bounds gather in lists of their own.
 * text() then joins all three in a fixed order, each in the order it was added, and changes
 * nothing.
 */
#include "json/record_typescript.hpp"

#include "json/json_text.hpp"

namespace folvyn {

namespace {

bool is_identifier(std::string_view key)
{
    if (key.empty() || (key.front() >= '0' && key.front() <= '9'))
        return false;
    for (char c : key) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '$';
        if (!word)
            return false;
    }
    return true;
}

} // namespace

// Walks backwards because a parameter may take "?" only if every later one may be missing too.
// With a and c omissible and b not, the result is "a: T | undefined, b: U, c?: V".
std::string TypeScriptDeclarations::parameters_of(const std::vector<MemberType>& members)
{
    std::string out;
    bool rest_may_be_missing = true;
    std::vector<std::string> parameters(members.size());
    for (std::size_t i = members.size(); i-- > 0;) {
        const MemberType& member = members[i];
        // property_name() quotes whatever is not an identifier, so a difference here means the key
        // cannot be a parameter name.
        if (property_name(member.key) != member.key)
            throw Error("an argument key is not a name: " + std::string(member.key));
        rest_may_be_missing = rest_may_be_missing && member.may_be_missing;
        parameters[i] = std::string(member.key) + (rest_may_be_missing ? "?: " : ": ") + member.type +
            (member.may_be_missing && !rest_may_be_missing ? " | undefined" : "");
    }
    for (const std::string& parameter : parameters)
        out += (out.empty() ? "" : ", ") + parameter;
    return out;
}

// Writes shorthand properties with unquoted keys, relying on parameters_of() having refused other
// keys first.
std::string TypeScriptDeclarations::object_of(const std::vector<MemberType>& members)
{
    std::string keys;
    for (const MemberType& member : members)
        keys += (keys.empty() ? "" : ", ") + std::string(member.key);
    return keys.empty() ? "{}" : "{ " + keys + " }";
}

TypeScriptDeclarations& TypeScriptDeclarations::verbatim(std::string_view text)
{
    m_blocks.emplace_back(text);
    return *this;
}

void TypeScriptDeclarations::add_bound(const std::string& record, Bound bound)
{
    for (RecordBounds& each : m_bounds) {
        if (each.record == record) {
            each.members.push_back(std::move(bound));
            return;
        }
    }
    m_bounds.push_back({record, {std::move(bound)}});
}

// A repeated claim by the same type answers false, so the caller just refers to the name. Since
// record_type() claims before walking members, this also ends the recursion for a record that
// reaches itself.
bool TypeScriptDeclarations::claim(const std::string& type_name, const std::type_info& type)
{
    const auto [owner, inserted] = m_owners.emplace(type_name, std::type_index(type));
    if (!inserted && owner->second != std::type_index(type))
        throw Error("two types are named " + type_name + "; name one of them");
    return inserted;
}

std::string TypeScriptDeclarations::string_literal(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::string TypeScriptDeclarations::property_name(std::string_view key)
{
    return is_identifier(key) ? std::string(key) : string_literal(key);
}

// `first` is an earlier declaration_count(); if nothing was added since, the result is empty.
std::string TypeScriptDeclarations::declarations_from(std::size_t first) const
{
    std::string out;
    for (std::size_t i = first; i < m_blocks.size(); ++i)
        out += "\n" + m_blocks[i];
    return out;
}

std::string TypeScriptDeclarations::text(std::string_view header) const
{
    std::string out(header);
    for (const std::string& block : m_blocks)
        out += "\n" + block;
    if (!m_defaults.empty()) {
        out += "\n/** The back end's default value of these records. Shared objects: copy before changing. */\n"
               "export const defaults: {\n";
        for (const DefaultValue& each : m_defaults)
            out += "  readonly " + each.record + ": " + each.record + ";\n";
        out += "} = {\n";
        // The stored text was written at depth 1, so its members are indented four spaces and its
        // closing brace lines up with this key.
        for (const DefaultValue& each : m_defaults)
            out += "  " + each.record + ": " + each.json + ",\n";
        out += "};\n";
    }
    if (!m_bounds.empty()) {
        out += "\n/** The ranges the back end clamps these members to when it uses them. */\n"
               "export const bounds = {\n";
        for (const RecordBounds& record : m_bounds) {
            out += "  " + record.record + ": {\n";
            for (const Bound& each : record.members)
                out += "    " + property_name(each.key) + ": { min: " + format_f64(each.min) +
                    ", max: " + format_f64(each.max) + " },\n";
            out += "  },\n";
        }
        // "as const" keeps the limits as readonly literal types rather than plain numbers.
        out += "} as const;\n";
    }
    return out;
}

} // namespace folvyn
