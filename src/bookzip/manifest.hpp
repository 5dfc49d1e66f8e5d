#pragma once

// The manifest "book.json" of a book archive and its description.

#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace folvyn::bookzip {

// The manifest's file at the archive's root, and the format and version
// every book archive declares.
inline constexpr std::string_view manifest_file_name = "book.json";
inline constexpr std::string_view archive_format = "vellora-book";
inline constexpr std::uint32_t archive_version = 1;
// The whole manifest of a backup archive of one book.
inline constexpr std::string_view backup_manifest_text = R"({"format":"vellora-book","version":1,"project":"project.json"})";

// A picture for one planned page.
struct PageImage {
    std::uint64_t page = 0; // counted from 1
    std::string file;
    bool operator==(const PageImage&) const = default;
};

struct Manifest {
    std::string format;
    std::uint32_t version = 0;
    std::optional<std::string> project;
    std::optional<std::string> plan;
    std::vector<PageImage> pages;
    std::optional<std::string> concept_board;
    bool complete = false;
    std::optional<std::string> front;
    std::optional<std::string> back;
    std::string author;
    bool operator==(const Manifest&) const = default;
};

// The manifest of a book archive read from its text; the JSON reader's
// message for malformed text, missing "format" or "version", a repeated key
// or a value of the wrong type.
Manifest read_manifest(std::string_view text);

} // namespace folvyn::bookzip

namespace folvyn {

template <>
struct RecordInfo<bookzip::PageImage> {
    static constexpr std::string_view name = "PageImage";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{
        field("page", &bookzip::PageImage::page),
        field("file", &bookzip::PageImage::file),
    };
};

template <>
struct RecordInfo<bookzip::Manifest> {
    static constexpr std::string_view name = "Manifest";
    static constexpr bool has_default = false;
    static constexpr std::size_t required_keys = 2;
    static constexpr auto fields = std::tuple{
        field("format", &bookzip::Manifest::format),
        field("version", &bookzip::Manifest::version),
        field("project", &bookzip::Manifest::project),
        field("plan", &bookzip::Manifest::plan),
        field("pages", &bookzip::Manifest::pages),
        field("conceptBoard", &bookzip::Manifest::concept_board),
        field("complete", &bookzip::Manifest::complete),
        field("front", &bookzip::Manifest::front),
        field("back", &bookzip::Manifest::back),
        field("author", &bookzip::Manifest::author),
    };
};

} // namespace folvyn
