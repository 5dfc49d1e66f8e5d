#pragma once

// What the relay sends and what the status command answers, described once
// for the record layer (json/record.hpp). The readers skip keys they do not
// know and refuse a key given twice.

#include "json/record.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::cindral {

struct CindralJobImage {
    std::optional<std::string> download_url; // absolute, or relative to the relay address
    std::string path; // where the relay saved it; used without a download URL
};

struct CindralJobResult {
    std::string text;
    std::vector<CindralJobImage> images;
};

struct CindralJob {
    std::string id;
    std::string status; // "queued", "running", "done", "cancelled"; anything else failed
    std::optional<CindralJobResult> result;
    std::optional<std::string> error;
};

// The body of a relay reply with a status outside 200 to 299.
struct CindralError {
    std::string error;
};

// The body of a picture download: the bytes in standard base64.
struct CindralDownload {
    std::string data;
};

// The reply of "/api/health".
struct CindralPing {
    bool ok = false;
    std::optional<std::string> config_error;
};

// The answer of the status command.
struct CindralStatus {
    bool ok = false;
    std::string detail;
    std::vector<std::string> providers;
};

} // namespace folvyn::cindral

namespace folvyn {

template <>
struct RecordInfo<cindral::CindralJobImage> {
    using R = cindral::CindralJobImage;
    static constexpr std::string_view name = "CindralJobImage";
    static constexpr auto fields = std::tuple{
        field("downloadUrl", &R::download_url),
        field("path", &R::path),
    };
};

template <>
struct RecordInfo<cindral::CindralJobResult> {
    using R = cindral::CindralJobResult;
    static constexpr std::string_view name = "CindralJobResult";
    static constexpr auto fields = std::tuple{
        field("text", &R::text),
        field("images", &R::images),
    };
};

template <>
struct RecordInfo<cindral::CindralJob> {
    using R = cindral::CindralJob;
    static constexpr std::string_view name = "CindralJob";
    static constexpr auto fields = std::tuple{
        field("id", &R::id).required(),
        field("status", &R::status).required(),
        field("result", &R::result),
        field("error", &R::error),
    };
};

template <>
struct RecordInfo<cindral::CindralError> {
    using R = cindral::CindralError;
    static constexpr std::string_view name = "CindralError";
    static constexpr auto fields = std::tuple{field("error", &R::error).required()};
};

template <>
struct RecordInfo<cindral::CindralDownload> {
    using R = cindral::CindralDownload;
    static constexpr std::string_view name = "CindralDownload";
    static constexpr auto fields = std::tuple{field("data", &R::data).required()};
};

template <>
struct RecordInfo<cindral::CindralPing> {
    using R = cindral::CindralPing;
    static constexpr std::string_view name = "CindralPing";
    static constexpr auto fields = std::tuple{
        field("ok", &R::ok),
        field("configError", &R::config_error),
    };
};

template <>
struct RecordInfo<cindral::CindralStatus> {
    using R = cindral::CindralStatus;
    static constexpr std::string_view name = "CindralStatus";
    static constexpr auto fields = std::tuple{
        field("ok", &R::ok),
        field("detail", &R::detail),
        field("providers", &R::providers),
    };
};

} // namespace folvyn
