#pragma once

// The fixed values the program and the browser helper (extension/) must
// state alike for a hand-off: the session's format, the endpoint's paths and
// signature texts, and the answers the helper accepts in a preparation. The
// helper's copies are written from these tables into marked parts of its
// modules by the bridge types program (bridge_types/helper_copies.hpp),
// and its test fails while they differ.

#include <array>
#include <string_view>

namespace folvyn::publishing {

// The session the endpoint serves: {format, preparation, projectId,
// sessionId, version}.
inline constexpr std::string_view handoff_format = "vellora-app-handoff";
inline constexpr int handoff_version = 1;

// The hand-off page's path and the routes below it.
inline constexpr std::string_view handoff_page_path = "/vellora-helper/";
inline constexpr std::string_view session_target = "/vellora-helper/session";
inline constexpr std::string_view bundle_target = "/vellora-helper/bundle";
inline constexpr std::string_view receipt_target = "/vellora-helper/received";

// The header that carries a request's or an answer's signature, and the
// first line of the text each signature covers.
inline constexpr std::string_view signature_header = "X-Vellora-Signature";
inline constexpr std::string_view request_signature_tag = "vellora-request";
inline constexpr std::string_view response_signature_tag = "vellora-response";

// The header of a refusal that says why, and its value for a request that
// carried this hand-off's token but not the signature of this program's key:
// the helper was paired by another copy of the program.
inline constexpr std::string_view refusal_header = "X-Vellora-Refusal";
inline constexpr std::string_view other_pairing_refusal = "other-pairing";

// The store's AI-disclosure extents, as its lists offer them; the program
// writes the named ones, the helper accepts any of the list.
inline constexpr std::string_view ai_extent_none = "None";
inline constexpr std::string_view ai_text_some_sections = "Some sections, with minimal or no editing";
inline constexpr std::string_view ai_images_few = "One or a few AI-generated images, with minimal or no editing";
inline constexpr std::string_view ai_images_many = "Many AI-generated images, with minimal or no editing";
inline constexpr std::array<std::string_view, 5> ai_text_extents{
    ai_extent_none,
    ai_text_some_sections,
    "Some sections, with extensive editing",
    "Entire work, with minimal or no editing",
    "Entire work, with extensive editing",
};
inline constexpr std::array<std::string_view, 5> ai_image_extents{
    ai_extent_none,
    ai_images_few,
    "One or a few AI-generated images, with extensive editing",
    ai_images_many,
    "Many AI-generated images, with extensive editing",
};

// The choices of a preparation's answers.
inline constexpr std::string_view rights_owned = "owned";
inline constexpr std::array<std::string_view, 2> rights_choices{rights_owned, "public-domain"};
inline constexpr std::string_view isbn_free = "free";
inline constexpr std::string_view isbn_own = "own";
inline constexpr std::string_view isbn_none = "none";
inline constexpr std::array<std::string_view, 3> isbn_choices{isbn_free, isbn_own, isbn_none};
inline constexpr std::array<std::string_view, 2> cover_finishes{"matte", "glossy"};
inline constexpr std::string_view stop_at_pricing = "stop-at-pricing";
inline constexpr std::string_view publish_directly = "publish-directly";
inline constexpr std::array<std::string_view, 2> completions{stop_at_pricing, publish_directly};

} // namespace folvyn::publishing
