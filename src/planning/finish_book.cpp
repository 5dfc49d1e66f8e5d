/*
 * Turns a model's reply into a stored book. The reply is parsed into a plan, the plan's style name
 * is looked up in the user's library, and a copy of the idea carrying the settled style is
 * converted with the plan into a project. The project gets its id and creation time last, just
 * before save_new_book writes it and cleans up after a failed write.
 */
#include "planning/finish_book.hpp"

#include "base/ids.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "bookplan/convert.hpp"
#include "bookplan/reply.hpp"
#include "page_numbers/geometry.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "settings/styles.hpp"
#include "store/books.hpp"

namespace folvyn::planning {

using bookplan::BookPlan;
using bookplan::IdeaSpec;
using bookplan::ProjectWithWarnings;
using bookplan::clone_idea_spec;
using bookplan::parse_plan_reply;
using bookplan::plan_warnings;
using bookplan::project_from_plan;

namespace fs = std::filesystem;

void save_new_book(const fs::path& projects, model::Project& project, const std::optional<store::AuthorChoice>& author,
    std::mutex* edit_lock)
{
    store::check_book_document(project);
    const fs::path folder = platform::project_dir(projects, project.id);
    // Recorded before the save, so that the cleanup deletes a folder this call created and leaves
    // one that was already there.
    const bool existed = path_type(folder, Links::own) != PathType::missing;
    // Without a mutex this stays an empty lock. It is declared outside the try block, so a given
    // mutex is still held during the cleanup.
    std::unique_lock<std::mutex> lock;
    if (edit_lock)
        lock = std::unique_lock(*edit_lock);
    try {
        store::save_book(projects, project, author);
    } catch (...) {
        // save_book throws only before its commit: the catalog has no row for
        // the book, so whatever it wrote into the new folder goes too.
        if (!existed) {
            // The error code keeps a failed cleanup from throwing and hiding the save's own error.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        throw;
    }
}

ProjectWithWarnings finish_book_plan(const fs::path& projects, const fs::path& app_data, const IdeaSpec& idea,
    std::string_view reply, std::optional<std::string> style_id, std::mutex* edit_lock)
{
    BookPlan plan = parse_plan_reply(reply);
    std::vector<std::string> warnings = plan_warnings(plan, idea.blank_page_between);

    IdeaSpec settled = clone_idea_spec(idea);
    // Trimmed and lower-cased on both sides, so " Bold Lines " finds "bold lines"; the first match
    // wins. A blank name skips the lookup and leaves the caller's style id and the idea's style in
    // force.
    const std::string style_key = to_lower_full(trim_white_space(plan.style_name));
    if (!style_key.empty()) {
        std::optional<settings::Style> match;
        try {
            for (settings::Style& style : settings::load_styles(app_data)) {
                if (to_lower_full(trim_white_space(style.name)) == style_key) {
                    match = std::move(style);
                    break;
                }
            }
        } catch (const std::exception&) {
            // An unreadable library counts as one without the style.
        }
        if (match) {
            style_id = match->id;
            settled.style_prompt = match->prompt;
            settled.style_name = match->name;
            if (!plan.setup.art_mode)
                settled.art_mode = match->art_mode;
        } else {
            // The passed id belongs to a different style than the plan names, so it is dropped and
            // the name itself serves as the prompt.
            style_id.reset();
            settled.style_name = std::string(trim_white_space(plan.style_name));
            settled.style_prompt = settled.style_name;
        }
    }

    // Copied out here because the plan is moved into the conversion below.
    std::optional<store::AuthorChoice> author = plan.author;
    if (!author && idea.author_id)
        author = store::ExistingAuthor{*idea.author_id};

    model::Project project = project_from_plan(settled, std::move(plan), std::move(style_id));
    // A book at a trim no page can be printed at could never be exported.
    page_numbers::check_print_trim(project.trim.width, project.trim.height);
    project.id = uuid_v4();
    project.created_at = platform::now_timestamp();
    save_new_book(projects, project, author, edit_lock);
    return {std::move(project), std::move(warnings)};
}

} // namespace folvyn::planning
