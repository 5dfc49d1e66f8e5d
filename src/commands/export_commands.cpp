/*
 * Runs the two long commands that write a book's interior and its ebook PDF. Each body first has
 * the save location checked, then hands the work to a blocking exporter together with the run's
 * progress callback. Registering them under their command names makes both available as direct
 * calls and as background jobs.
 */
#include "app/args.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "bookzip/picked.hpp"
#include "json/json_text.hpp"
#include "json/record_value_writer.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "covercmd/geometry.hpp"
#include "exports/interior.hpp"

namespace folvyn::commands {

namespace {

// Progress goes out as "export-progress" of kind "interior" (the table's row).
exports::ExportResult export_interior(const LongRun& run, const InteriorExportArgs& args)
{
    // A throw here ends the command before the exporter starts. An absent path is checked as empty
    // text, while the exporter gets the optional itself.
    bookzip::check_save_location(args.out_path.value_or(""), run.context.app_data);
    exports::ExportResult result = exports::export_interior_blocking(run.context.projects, run.context.edit_lock,
        args.id, args.out_path, args.skip_undrawn.value_or(false), run.context.progress);
    // Works on the finished result's warnings and preflight, so it has to stay between the export
    // and the return.
    covercmd::add_preflight_warnings(run.context.projects, *run.context.edit_lock, args.id,
        covercmd::PreflightPart::interior, result.warnings, result.preflight);
    return result;
}

// Progress goes out as "export-progress" of kind "ebook".
exports::ExportResult export_ebook_pdf(const LongRun& run, const ExportArgs& args)
{
    bookzip::check_save_location(args.out_path.value_or(""), run.context.app_data);
    return exports::export_ebook_pdf_blocking(run.context.projects, args.id, args.out_path, run.context.progress);
}

} // namespace

void register_export_commands(Dispatcher& dispatcher)
{
    add_long_command(dispatcher, "export_interior", export_interior);
    add_long_command(dispatcher, "export_ebook_pdf", export_ebook_pdf);
}

} // namespace folvyn::commands
