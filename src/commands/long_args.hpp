#pragma once

// The argument records of the long commands (commands/long_command.hpp), one
// described record per shape of arguments; several commands may share one.
// A std::optional member is an optional argument (absent or null is none).

#include "json/record.hpp"
#include "jobs/records.hpp"
#include "model/cover.hpp"
#include "bookplan/idea.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

// copy_book_grayscale, fix_kdp_categories.
struct BookArgs {
    std::string id;
};

// generate_page_via_chat, process_monochrome_page.
struct PageArgs {
    std::string id;
    std::string page_id;
};

// generate_page_image: drawn through the relay with this chat service when
// one is named, else through the settings' image source.
struct DrawPageArgs {
    std::string id;
    std::string page_id;
    std::optional<jobs::CindralProvider> cindral_provider;
};

// refine_page_image; no context pages when absent.
struct RefinePageArgs {
    std::string id;
    std::string page_id;
    std::string instruction;
    std::optional<std::vector<std::string>> context_pages;
};

// generate_cover_image.
struct CoverPanelArgs {
    std::string id;
    model::CoverSide slot = model::CoverSide::front;
};

// export_cover, export_cover_png, export_ebook_pdf, export_ebook_cover: the
// book's "out" folder when outPath is absent.
struct ExportArgs {
    std::string id;
    std::optional<std::string> out_path;
};

// export_interior.
struct InteriorExportArgs {
    std::string id;
    std::optional<std::string> out_path;
    std::optional<bool> skip_undrawn; // false when absent
};

// export_book_zip: the book and the location to write.
struct BookZipArgs {
    std::string id;
    std::string path;
};

// import_book_zip.
struct PathArgs {
    std::string path;
};

// generate_book_plan, plan_book_via_chat.
struct PlanArgs {
    bookplan::IdeaSpec spec;
    std::optional<std::string> style_id;
};

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::BookArgs> {
    using R = commands::BookArgs;
    static constexpr std::string_view name = "BookArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id)};
};

template <>
struct RecordInfo<commands::PageArgs> {
    using R = commands::PageArgs;
    static constexpr std::string_view name = "PageArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("pageId", &R::page_id)};
};

template <>
struct RecordInfo<commands::DrawPageArgs> {
    using R = commands::DrawPageArgs;
    static constexpr std::string_view name = "DrawPageArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("pageId", &R::page_id),
        field("cindralProvider", &R::cindral_provider),
    };
};

template <>
struct RecordInfo<commands::RefinePageArgs> {
    using R = commands::RefinePageArgs;
    static constexpr std::string_view name = "RefinePageArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("pageId", &R::page_id),
        field("instruction", &R::instruction),
        field("contextPages", &R::context_pages),
    };
};

template <>
struct RecordInfo<commands::CoverPanelArgs> {
    using R = commands::CoverPanelArgs;
    static constexpr std::string_view name = "CoverPanelArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("slot", &R::slot)};
};

template <>
struct RecordInfo<commands::ExportArgs> {
    using R = commands::ExportArgs;
    static constexpr std::string_view name = "ExportArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("outPath", &R::out_path)};
};

template <>
struct RecordInfo<commands::InteriorExportArgs> {
    using R = commands::InteriorExportArgs;
    static constexpr std::string_view name = "InteriorExportArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("outPath", &R::out_path),
        field("skipUndrawn", &R::skip_undrawn),
    };
};

template <>
struct RecordInfo<commands::BookZipArgs> {
    using R = commands::BookZipArgs;
    static constexpr std::string_view name = "BookZipArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("path", &R::path)};
};

template <>
struct RecordInfo<commands::PathArgs> {
    using R = commands::PathArgs;
    static constexpr std::string_view name = "PathArgs";
    static constexpr auto fields = std::tuple{field("path", &R::path)};
};

template <>
struct RecordInfo<commands::PlanArgs> {
    using R = commands::PlanArgs;
    static constexpr std::string_view name = "PlanArgs";
    static constexpr auto fields = std::tuple{field("spec", &R::spec), field("styleId", &R::style_id)};
};

} // namespace folvyn
