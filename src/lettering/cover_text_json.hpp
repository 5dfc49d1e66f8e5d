#pragma once

// The compact JSON of a cover text layer that export stamps compare and the
// cover-text replies carry: its 31 members in declaration order, no white
// space, numbers in the program's shortest form with ".0" on whole values,
// any number that is not finite as null (so two layers that differ only in
// such a value write the same text), unset optionals as null, the size as
// {"mode":"fit"} or {"mode":"pt","pt":number}. Writing into a string cannot
// fail.

#include "model/cover_text.hpp"
#include "model/writers.hpp"

#include <string>
#include <string_view>

namespace folvyn::lettering {

void serialize_cover_text(std::string& out, const model::CoverText& text);
std::string cover_text_json(const model::CoverText& text);

// One member of an object being written: "," unless it is the first, the key
// and the value's text. The "align" member is model::serialize_align_entry.
// The model's document writers have functions of the same names for their
// own forms: call these qualified.
void serialize_slot_entry(model::ObjectOut& object, model::TextSlot slot);
void serialize_role_entry(model::ObjectOut& object, model::TextRole role);
void serialize_effect_entry(model::ObjectOut& object, model::TextEffect effect);
void serialize_shape_entry(model::ObjectOut& object, std::string_view key, model::TextShape shape);

} // namespace folvyn::lettering
