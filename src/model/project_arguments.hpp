#pragma once

// Command arguments that are document records: read out of a call's payload
// by key with the value readers, a failure refused in the command surface's
// words. Every reader throws folvyn::Error whose message is the whole answer:
//   "invalid args `KEY` for command `NAME`: REASON"
// with REASON one of
//   "command NAME missing required key KEY"   (no such member, or the
//                                              payload is not an object)
//   "command NAME expected a value for key KEY but the IPC call used a bytes payload"
//   the value reader's message.
// Optional readers take an absent member or null as unset (a payload that is
// not an object counts as absent); bytes are refused as above.

#include "json/json_text.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace folvyn::model {

// The arguments of one call as the command surface holds them: a JSON value
// or raw bytes.
using ArgumentPayload = std::variant<Json, std::vector<std::uint8_t>>;

[[noreturn]] void refuse_record_argument(std::string_view command, std::string_view key, std::string_view reason);

// The member's value; refuses a missing key or a bytes payload.
const Json& required_record_member(std::string_view command, std::string_view key, const ArgumentPayload& payload);
// The member's value, or nullptr when absent or null; refuses a bytes payload.
const Json* optional_record_member(std::string_view command, std::string_view key, const ArgumentPayload& payload);

// "project" of save_project, "document" of restore_document.
Project project_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload);
// "slot" of the cover commands (a panel: front or back); required, null refused.
CoverSide cover_side_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload);
// "kind" of insert_page.
PageKind page_kind_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload);
// "cover" of cover_text_defaults: required; null is read (and refused).
CoverSpec cover_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload);
// "cover" of ensure_fonts: absent or null means no cover.
std::optional<CoverSpec> optional_cover_argument(
    std::string_view command, std::string_view key, const ArgumentPayload& payload);
// "textStyles" of ensure_fonts: absent or null means no styles.
std::optional<std::vector<TextStyle>> optional_text_styles_argument(
    std::string_view command, std::string_view key, const ArgumentPayload& payload);
// "role", "slot" and "existing" of cover_text_preset (all required).
TextRole text_role_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload);
TextSlot text_slot_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload);
std::vector<CoverText> cover_texts_argument(
    std::string_view command, std::string_view key, const ArgumentPayload& payload);

} // namespace folvyn::model
