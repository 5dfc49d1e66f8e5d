#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace folvyn::test {

// What the shell command prints (standard output and error), prefixed with
// "exit <status>: " when it does not succeed.
std::string command_output(const std::string& command);

// Success when `qpdf --check` finds the file sound and warns about nothing;
// otherwise the failure carries qpdf's report.
::testing::AssertionResult passes_qpdf_check(const std::filesystem::path& file);

} // namespace folvyn::test
