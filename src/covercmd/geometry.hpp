#pragma once

// The book's layout facts for the interface in one answer: the print report,
// the fitted title of every titled page and the typeset cover lettering.
// Reads the book and never changes it; fonts may be fetched into the book's
// font cache on the way.

#include "kdp/kdp.hpp"
#include "lettering/records.hpp"
#include "textout/textout.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::covercmd {

struct GeometryReport {
    std::map<std::string, textout::TitleLayout> title_layouts; // by page id
    std::optional<lettering::TypesetLettering> cover_texts;
    kdp::PrintReport report; // its warnings end with the titles' and the lettering's
};

inline constexpr std::string_view no_title_style_message =
    "Choose a page-title font on the Style tab before adding titles";

// Fails only when the book cannot be loaded or its folder resolved; a title
// or lettering failure becomes one warning each. Pages measured on the way
// are saved with the book under the edit lock.
GeometryReport geometry_blocking(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id);

// What an export reply adds of the book's preflight: the picture and
// lettering warnings about its pages, its cover panels, or both.
enum class PreflightPart { interior, cover, all };

// Appends those warnings of the saved book, as the geometry reply gives
// them, to `warnings` (a sentence already there is not repeated), and the
// same warnings whole, with what they concern, to `preflight`.
void add_preflight_warnings(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    PreflightPart part, std::vector<std::string>& warnings, std::vector<kdp::PreflightWarning>& preflight);

// The compact JSON: "titleLayouts", "coverTexts", then the print report's
// members; every number that is not finite as null.
std::string geometry_report_text(const GeometryReport& report);

} // namespace folvyn::covercmd
