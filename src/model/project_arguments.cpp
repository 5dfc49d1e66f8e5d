/*
 * Reads typed document records out of a command's payload. Each typed function looks up its member
 * by key, hands the value to a reader from the value reader module and returns the result. Lookup
 * failures and a reader's Error end in refuse_record_argument, which builds the one message form
 * and throws. The two member functions return a reference or pointer into the payload, so the
 * payload must outlive its use.
 */
#include "model/project_arguments.hpp"

#include "base/error.hpp"
#include "model/project_value_reader.hpp"

#include <string>

namespace folvyn::model {

namespace {

// Bytes are refused even for optional arguments, since find_member calls this before it looks for
// the key.
[[noreturn]] void refuse_bytes(std::string_view command, std::string_view key)
{
    refuse_record_argument(command, key,
        "command " + std::string(command) + " expected a value for key " + std::string(key) +
            " but the IPC call used a bytes payload");
}

const Json* find_member(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    const Json* arguments = std::get_if<Json>(&payload);
    if (!arguments)
        refuse_bytes(command, key);
    // A payload such as [1] or null counts as having no members, so required readers report a
    // missing key and optional ones report unset.
    if (!arguments->is_object())
        return nullptr;
    auto it = arguments->find(key);
    return it == arguments->end() ? nullptr : &*it;
}

// Runs reader(value); its error becomes the refusal with the reader's
// message as the reason.
template <class Reader>
auto read_member(std::string_view command, std::string_view key, const Json& value, Reader&& reader)
    -> decltype(reader(value))
{
    // Only Error and types derived from it are reworded; other exceptions pass through as thrown.
    // The catch needs no return because refuse_record_argument is noreturn.
    try {
        return reader(value);
    } catch (const Error& e) {
        refuse_record_argument(command, key, e.what());
    }
}

template <class Reader>
auto read_required(std::string_view command, std::string_view key, const ArgumentPayload& payload, Reader&& reader)
{
    // The lookup runs as an argument, before read_member enters its try block, so a missing-key
    // refusal is not caught and wrapped a second time.
    return read_member(command, key, required_record_member(command, key, payload), reader);
}

} // namespace

void refuse_record_argument(std::string_view command, std::string_view key, std::string_view reason)
{
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += reason;
    throw Error(text);
}

const Json& required_record_member(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    // A null member is found and returned like any other value; what to make of it is left to the
    // reader.
    const Json* value = find_member(command, key, payload);
    if (!value)
        refuse_record_argument(
            command, key, "command " + std::string(command) + " missing required key " + std::string(key));
    return *value;
}

const Json* optional_record_member(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    const Json* value = find_member(command, key, payload);
    // JSON null and an absent key become the same nullptr here.
    return value && !value->is_null() ? value : nullptr;
}

Project project_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    return read_required(command, key, payload, deserialize_project_ref);
}

CoverSide cover_side_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    return read_required(command, key, payload, deserialize_cover_side_ref);
}

PageKind page_kind_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    return read_required(command, key, payload, deserialize_page_kind);
}

CoverSpec cover_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    return read_required(command, key, payload, cover_spec_from_value);
}

std::optional<CoverSpec> optional_cover_argument(
    std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    const Json* value = optional_record_member(command, key, payload);
    // Absent and null stop here, so the reader sees only a real value; one it rejects is still
    // refused, not treated as unset.
    if (!value)
        return std::nullopt;
    return read_member(command, key, *value, cover_spec_from_value);
}

std::optional<std::vector<TextStyle>> optional_text_styles_argument(
    std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    const Json* value = optional_record_member(command, key, payload);
    if (!value)
        return std::nullopt;
    return read_member(command, key, *value, text_style_from_value);
}

TextRole text_role_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    return read_required(command, key, payload, cover_text_role_from_value);
}

TextSlot text_slot_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    return read_required(command, key, payload, cover_slot_from_value);
}

std::vector<CoverText> cover_texts_argument(
    std::string_view command, std::string_view key, const ArgumentPayload& payload)
{
    return read_required(command, key, payload, cover_texts_from_value);
}

} // namespace folvyn::model
