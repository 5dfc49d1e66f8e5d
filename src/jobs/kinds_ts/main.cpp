// Writes the interface's list of job kinds from the back end's table:
// folvyn_job_kinds_ts <path of ui/src/api/jobKinds.ts>
#include "base/files.hpp"
#include "jobs/kinds.hpp"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: folvyn_job_kinds_ts <output file>\n");
        return 2;
    }
    try {
        folvyn::write_file_atomic(argv[1], folvyn::jobs::job_kinds_typescript());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
