#pragma once

// The one table of job kinds: every long command, which can run as a
// background job, with the label its jobs start with. The enqueue checks, the
// executor (which takes bodies only for these names), the commands' direct
// arms of the same names (commands/long_command.hpp registers both from one
// body) and the interface's list ("ui/src/api/jobKinds.ts", written from this
// table by job_kinds_typescript) all come from it. Adding a long command is
// one row here, one argument record and one body.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::jobs {

struct JobKind {
    std::string_view command;
    std::string_view label;
    bool draws_page = false; // a page drawing: counted in a book's drawing batch
    // The "kind" its progress is announced under in "export-progress" events
    // (to the asking window, or to every window for a job); empty: a job's
    // progress goes to its row only.
    std::string_view progress_kind = {};
};

inline constexpr std::array<JobKind, 17> job_kinds{{
    {"generate_page_image", "Draw page", true},
    {"generate_page_via_chat", "Draw page", true},
    {"refine_page_image", "Refine page", true},
    {"generate_cover_image", "Draw cover"},
    {"process_monochrome_page", "Trace page"},
    {"export_interior", "Export interior PDF", false, "interior"},
    {"export_cover", "Export cover PDF"},
    {"export_cover_png", "Export cover PNG"},
    {"export_ebook_pdf", "Export ebook PDF", false, "ebook"},
    {"export_ebook_cover", "Export ebook cover JPEG"},
    {"copy_book_grayscale", "Create grayscale copy"},
    {"import_book_zip", "Import book ZIP"},
    {"export_book_zip", "Export book ZIP"},
    {"prepare_kdp_bundle", "Prepare KDP publishing bundle", false, "publishing"},
    {"fix_kdp_categories", "Fix KDP categories"},
    {"generate_book_plan", "Plan book"},
    {"plan_book_via_chat", "Plan book"},
}};

// The kind with exactly this command name, or none.
constexpr std::optional<JobKind> find_job_kind(std::string_view command)
{
    for (const JobKind& kind : job_kinds) {
        if (kind.command == command)
            return kind;
    }
    return std::nullopt;
}

// The text of "ui/src/api/jobKinds.ts": the interface's sets of queued
// commands and page-drawing commands.
std::string job_kinds_typescript();

} // namespace folvyn::jobs
