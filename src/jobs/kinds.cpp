#include "jobs/kinds.hpp"

namespace folvyn::jobs {

std::string job_kinds_typescript()
{
    auto set_of = [](std::string_view name, bool page_drawings_only) {
        std::string out = "export const " + std::string(name) + ": ReadonlySet<string> = new Set([\n";
        for (const JobKind& kind : job_kinds) {
            if (!page_drawings_only || kind.draws_page)
                out += "  '" + std::string(kind.command) + "',\n";
        }
        return out + "]);\n";
    };
    return "// Written from the back end's table of job kinds (src/jobs/kinds.hpp) by the\n"
           "// `job_kinds_ts` build target; do not edit by hand.\n\n"
           "/** Every command that runs through the job queue. */\n" +
        set_of("queuedCommands", false) +
        "\n/** The job kinds that draw a page (counted in a book's drawing batch). */\n" +
        set_of("pageDrawingCommands", true) +
        "\n/** The short title of each kind, as a job's label holds it. */\n"
        "export const jobKindLabels: Readonly<Record<string, string>> = {\n" +
        [] {
            std::string out;
            for (const JobKind& kind : job_kinds)
                out += "  " + std::string(kind.command) + ": '" + std::string(kind.label) + "',\n";
            return out;
        }() +
        "};\n";
}

} // namespace folvyn::jobs
