#pragma once

// The answers of the chat commands, described once for the record layer
// (json/record.hpp).

#include "chatapp/selectors.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <string>
#include <tuple>

namespace folvyn::chatapp {

// What chat_ask answers: the pictures themselves are not kept.
struct ChatAnswer {
    std::string app;
    std::string text;
    std::uint32_t image_count = 0;
    std::uint64_t ms = 0;
};

// One browser profile as chat_profiles finds it.
struct ChatProfile {
    std::uint8_t index = 0;
    std::uint16_t port = 0;
    std::string folder;
    bool running = false;
    bool signed_in = false;
    std::string problem; // "" when the check ran
};

} // namespace folvyn::chatapp

namespace folvyn {

template <>
struct RecordInfo<chatapp::ChatAnswer> {
    using R = chatapp::ChatAnswer;
    static constexpr std::string_view name = "ChatAnswer";
    static constexpr auto fields = std::tuple{
        field("app", &R::app),
        field("text", &R::text),
        field("imageCount", &R::image_count),
        field("ms", &R::ms),
    };
};

template <>
struct RecordInfo<chatapp::ChatProfile> {
    using R = chatapp::ChatProfile;
    static constexpr std::string_view name = "ChatProfile";
    static constexpr auto fields = std::tuple{
        field("index", &R::index),
        field("port", &R::port),
        field("folder", &R::folder),
        field("running", &R::running),
        field("signedIn", &R::signed_in),
        field("problem", &R::problem),
    };
};

template <>
struct RecordInfo<chatapp::LearnedRow> {
    using R = chatapp::LearnedRow;
    static constexpr std::string_view name = "LearnedRow";
    static constexpr auto fields = std::tuple{
        field("host", &R::host),
        field("learnedAt", &R::learned_at),
        field("composer", &R::composer),
        field("send", &R::send),
        field("image", &R::image),
    };
};

} // namespace folvyn
