#pragma once

// What the Cover and Export tabs ask about a book without changing it: the
// cover's size and colours, the panel layout guide, the cover picture
// history with the pictures in use, and whether the last exports are still
// there and still match the book.

#include "json/record.hpp"
#include "model/project.hpp"
#include "shell_core/clipboard.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::covercmd {

struct CoverInfo {
    std::string spine_color;
    std::string back_color;
    double width_in = 0;
    double height_in = 0;
    double spine_in = 0;
    std::uint32_t page_count = 0;
};

struct CoverVersionRow {
    std::string slot;
    std::string file;
    std::string at;
    std::string how;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::string> path;
    bool current = false;
};

struct ExportStatus {
    std::string path;
    bool exists = false;
    std::uint64_t bytes = 0;
    std::optional<std::string> at;
    std::optional<std::uint32_t> page_count;
    std::optional<double> width_in;
    std::optional<double> height_in;
    bool known = false;
    bool stale = false;
};

// Throws the loading errors and the front thumbnail's when the colours need it.
CoverInfo cover_info_blocking(const std::filesystem::path& projects, std::string_view id);

// The stored guide's path, or none when the side has nothing to mark. With a
// clipboard the guide is also put on it; a failure there fails the call,
// although the guide file stays.
std::optional<std::string> cover_layout_guide_blocking(const std::filesystem::path& projects, std::string_view id,
    model::CoverSide side, shell_core::Clipboard* clipboard);

std::vector<CoverVersionRow> cover_versions(const std::filesystem::path& projects, std::string_view id);

// The interior PDF's row, then the cover PDF's.
std::vector<ExportStatus> export_status(const std::filesystem::path& projects, std::string_view id);
ExportStatus export_status_of(const std::optional<model::ExportRecord>& record,
    const std::filesystem::path& default_path, const std::string& fingerprint);

// A path as text, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

} // namespace folvyn::covercmd

namespace folvyn {

template <>
struct RecordInfo<covercmd::CoverInfo> {
    using R = covercmd::CoverInfo;
    static constexpr std::string_view name = "CoverInfo";
    static constexpr auto fields = std::tuple{
        field("spineColor", &R::spine_color),
        field("backColor", &R::back_color),
        field("widthIn", &R::width_in).nullable_float(),
        field("heightIn", &R::height_in).nullable_float(),
        field("spineIn", &R::spine_in).nullable_float(),
        field("pageCount", &R::page_count),
    };
};

template <>
struct RecordInfo<covercmd::CoverVersionRow> {
    using R = covercmd::CoverVersionRow;
    static constexpr std::string_view name = "CoverVersionRow";
    static constexpr auto fields = std::tuple{
        field("slot", &R::slot),
        field("file", &R::file),
        field("at", &R::at),
        field("how", &R::how),
        field("width", &R::width),
        field("height", &R::height),
        field("path", &R::path),
        field("current", &R::current),
    };
};

template <>
struct RecordInfo<covercmd::ExportStatus> {
    using R = covercmd::ExportStatus;
    static constexpr std::string_view name = "ExportStatus";
    static constexpr auto fields = std::tuple{
        field("path", &R::path),
        field("exists", &R::exists),
        field("bytes", &R::bytes),
        field("at", &R::at),
        field("pageCount", &R::page_count),
        field("widthIn", &R::width_in),
        field("heightIn", &R::height_in),
        field("known", &R::known),
        field("stale", &R::stale),
    };
};

} // namespace folvyn
