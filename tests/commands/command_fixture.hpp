#pragma once

#include "app/state.hpp"
#include "commands/harness.hpp"
#include "json/json_parse.hpp"
#include "json/json_text.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace folvyn::test {

// Commands called through the real dispatcher, on a store whose data and
// books live in a fresh temporary folder.
class CommandTest : public testing::Test {
protected:
    CommandTest()
    {
        m_state->app_data = m_dir.path();
        m_state->projects = m_dir.path() / "projects";
        m_harness.app().manage(m_state);
    }

    // The reply of a command that must succeed (null when it did not).
    Json ok(const std::string& command, const Json& args = Json::object())
    {
        commands::Harness::Answer answer = m_harness.call(command, json_compact(args));
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? parse_json_value(answer.json) : Json();
    }

    // The error sentence of a command that must fail.
    std::string error(const std::string& command, const Json& args = Json::object())
    {
        commands::Harness::Answer answer = m_harness.call(command, json_compact(args));
        EXPECT_FALSE(answer.ok) << command << " succeeded: " << answer.json;
        return answer.error();
    }

    std::filesystem::path projects() const { return m_state->projects; }

    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    commands::Harness m_harness;
};

} // namespace folvyn::test
