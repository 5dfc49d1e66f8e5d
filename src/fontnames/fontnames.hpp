#pragma once

// The curated cover display fonts, the eight typography presets and the rules
// that map any font name a user, a plan or a model wrote onto them. Constant
// data and pure functions: nothing here reads files, keeps state or fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace folvyn::fontnames {

// One row of the curated display-font list.
struct CuratedFont {
    std::string_view family;
    std::string_view group; // the key of the typography preset it belongs to
    std::string_view use_for;
    std::string_view why;
    std::uint32_t weight = 400; // the one weight the family is used (and built in) at
    bool caps_only = false;
    bool thin_at_thumb = false;

    bool operator==(const CuratedFont&) const = default;
};

// A display family for cover titles paired with a text family for the
// smaller cover lines.
struct TypographyPreset {
    std::string_view key;
    std::string_view label;
    std::string_view display_family;
    std::string_view text_family;
    std::uint32_t text_weight = 0;

    bool operator==(const TypographyPreset&) const = default;
};

// Why a font name was not taken as it is: the curated family it begins
// with was taken instead, or it is not on the curated list at all and the
// default stands in.
enum class FontSubstitution : std::uint8_t { none, prefix, unlisted };

// A family and weight a cover text asks for; note is set when the requested
// font was replaced, and `substitution` says how.
struct ResolvedFont {
    std::string family;
    std::uint32_t weight = 400;
    bool caps_only = false;
    std::optional<std::string> note;
    FontSubstitution substitution = FontSubstitution::none;

    bool operator==(const ResolvedFont&) const = default;
};

// The 44 curated display fonts in their fixed order (order matters to the
// prefix rule of builtin_font_for_name).
std::span<const CuratedFont> curated_fonts();
// The default row, "Sigmar".
const CuratedFont& default_curated_font();

// The eight presets in their fixed order; "bold" is the default.
std::span<const TypographyPreset> typography_presets();
// The row whose key equals the text exactly, else the "bold" row.
const TypographyPreset& typography_preset(std::string_view key);

// The comparison key of a font name: its Unicode letters and digits only,
// lower-cased ("Sour-Gummy" gives "sourgummy").
std::string font_name_key(std::string_view name);

// The curated row whose family is exactly this text, or nullptr.
const CuratedFont* builtin_font_entry(std::string_view family);

struct CuratedChoice {
    const CuratedFont* font = nullptr; // never null
    std::optional<std::string> note;
    FontSubstitution substitution = FontSubstitution::none;
};
// The curated display font for any name: exact key match, else the first
// family (key longer than 4) the name's key begins with (noted), else the
// display font of a preset named by key or label, else the default (noted).
CuratedChoice builtin_font_for_name(std::string_view name);

struct PresetTextFont {
    std::string_view family;
    std::uint32_t weight = 0;
};
// The text family of the first preset whose text family has the name's key.
std::optional<PresetTextFont> preset_text_font(std::string_view name);

// The 36 families every KDP cover already uses, which cover prompts and the
// assistant tell the model never to pick.
std::span<const std::string_view> overused_fonts();

// One line per preset, in preset order: "    - <label> (small lines in
// <text family>): " and the preset's curated families with what each suits,
// joined by "; ". Lines joined by a line break, none after the last.
std::string typeface_guide();

// A preset text family at its preset's weight, else the curated choice with
// its weight, caps flag and note.
ResolvedFont resolve_font(std::string_view name);

} // namespace folvyn::fontnames
