#include "assistant_tools/catalogue.hpp"

#include <gtest/gtest.h>

namespace folvyn::assistant_tools {
namespace {

TEST(Catalogue, Builds) { EXPECT_EQ(book_tool_definitions({}).size(), 19u); }

} // namespace
} // namespace folvyn::assistant_tools
