/*
 * Runs shell commands through popen and judges a PDF by qpdf's report, with the file's path quoted
 * so that the shell takes it as one word.
 */
#include "support/pdf_check.hpp"

#include <cstdio>
#include <memory>

namespace folvyn::test {

namespace {

std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
        // added and a new string opened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

std::string command_output(const std::string& command)
{
    std::string out;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return "exit -1: cannot start " + command;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

::testing::AssertionResult passes_qpdf_check(const std::filesystem::path& file)
{
    const std::string report = command_output("qpdf --check " + shell_quoted(file.string()));
    // qpdf also exits non-zero when it only warns, so the prefix catches warnings too.
    if (report.starts_with("exit ") || report.find("No syntax or stream encoding errors found") == std::string::npos)
        return ::testing::AssertionFailure() << "qpdf --check " << file << ":\n" << report;
    return ::testing::AssertionSuccess();
}

} // namespace folvyn::test
