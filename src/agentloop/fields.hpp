#pragma once

// The descriptions of the shared agent records (json/record.hpp): every key
// is always written, in this order. A tool is listed for the window as
// "ToolInfo", its schema as it is offered to the model.

#include "agentloop/records.hpp"
#include "json/json_member.hpp"
#include "json/record.hpp"

#include <string_view>
#include <tuple>

namespace folvyn {

template <>
struct RecordInfo<agentloop::ToolDescriptor> {
    using T = agentloop::ToolDescriptor;
    static constexpr std::string_view name = "ToolInfo";
    static constexpr auto fields = std::tuple{
        field("name", &T::name),
        field("description", &T::description),
        field("parameters", &T::parameters),
        field("usesBrowser", &T::uses_browser),
        field("effect", &T::effect),
    };
};

template <>
struct RecordInfo<agentloop::Step> {
    using S = agentloop::Step;
    static constexpr std::string_view name = "Step";
    static constexpr auto fields = std::tuple{
        field("round", &S::round),
        field("thinking", &S::thinking),
        field("tool", &S::tool),
        field("args", &S::args),
        field("outcome", &S::outcome),
        field("ok", &S::ok),
    };
};

} // namespace folvyn
