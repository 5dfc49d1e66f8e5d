/*
 * Defines what the book tools accept as arguments. The structs hold the values, and the RecordInfo
 * specialisations tie JSON keys and positions to their members. read_tool_args turns a call's JSON
 * into one of these records, with the wrapper types AnyValue, NewPageList and PageUpdateList read
 * through JsonCodec specialisations of their own. The keys have to stay equal to the parameter
 * names in the catalogue's schemas, because an unknown key is skipped and its value would be lost.
 */
#pragma once

// The argument records of the assistant's tools. Each is read from the
// model's JSON as an object (unknown keys skipped, values read in key order)
// or as a positional list, with the record layer's messages; a failure
// becomes "<tool> arguments: <message>". The readers check only the shape:
// page references are resolved by the arms (assistant::resolve_page_ref).

#include "assistant/edits.hpp"
#include "base/error.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_value_reader.hpp"
#include "model/cover.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant_tools {

// Any JSON value, kept as sent (null included).
struct AnyValue {
    Json value;
};
// Lists read by the book assistant's own entry readers.
struct NewPageList {
    std::vector<assistant::NewPage> items;
};
struct PageUpdateList {
    std::vector<assistant::PageUpdate> items;
};

struct PageArg {
    std::string page;
};
struct QueryArg {
    std::string query;
};
struct SettingsArg {
    AnyValue settings;
};
struct AddPagesArg {
    NewPageList pages;
    // Left out is not the same as 0: the optional stays empty, which the schema tells the model
    // means append. A given position counts from 1.
    std::optional<std::uint64_t> at;
};
struct UpdatePagesArg {
    PageUpdateList updates;
};
struct PageListArg {
    std::vector<std::string> pages;
};
struct OrderArg {
    std::vector<std::string> order;
};
struct RestoreArg {
    std::string page;
    std::string file;
};
struct StyleArg {
    std::string style_id;
};
struct LookArg {
    std::vector<std::string> pages;
    std::string question;
};
struct RefineArg {
    std::string page;
    std::string instruction;
};
struct CoverArg {
    // The front is only the struct's starting value. The record has no defaults, so a call without
    // a slot is refused and not taken as the front.
    model::CoverSide slot = model::CoverSide::front;
};
struct DrawArg {
    // Three cases stay apart: no key leaves the optional empty, [] gives a list without pages, and
    // ["7"] gives a list of one.
    std::optional<std::vector<std::string>> pages; // an empty list is a list
    std::optional<std::uint64_t> limit;
};

// The record R from the call's arguments; throws "<tool> arguments: <why>".
template <class R>
R read_tool_args(std::string_view tool, Json&& arguments)
{
    // Only Error gets the tool's name put in front; another exception type passes through
    // unchanged. A message "x" from add_pages becomes "add_pages arguments: x".
    try {
        // The arguments are given away here, so the caller must not count on its Json afterwards,
        // even when the read throws.
        return from_json_value<R>(std::move(arguments));
    } catch (const Error& error) {
        throw Error(std::string(tool) + " arguments: " + error.what());
    }
}

} // namespace folvyn::assistant_tools

namespace folvyn {

template <>
struct JsonCodec<assistant_tools::AnyValue> {
    // Copies the value without looking at it, so checking its shape is left to the code that uses
    // it.
    static assistant_tools::AnyValue read_value(const Json& value) { return {value}; }
};

// Has to be declared before any code reads an AddPagesArg, or the general template would be picked
// for the list.
template <>
struct JsonCodec<assistant_tools::NewPageList> {
    static assistant_tools::NewPageList read_value(const Json& value);
};

template <>
struct JsonCodec<assistant_tools::PageUpdateList> {
    static assistant_tools::PageUpdateList read_value(const Json& value);
};

// The records whose every field is required refuse short lists and missing
// keys; the others fill what is missing with their defaults.
template <>
struct RecordInfo<assistant_tools::PageArg> {
    static constexpr std::string_view name = "PageArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{field("page", &assistant_tools::PageArg::page)};
};

template <>
struct RecordInfo<assistant_tools::QueryArg> {
    // There is no has_default line here, so {} is accepted and leaves the query empty, a case the
    // schema offers the model.
    static constexpr std::string_view name = "QueryArg";
    static constexpr auto fields = std::tuple{field("query", &assistant_tools::QueryArg::query)};
};

template <>
struct RecordInfo<assistant_tools::SettingsArg> {
    static constexpr std::string_view name = "SettingsArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{field("settings", &assistant_tools::SettingsArg::settings)};
};

template <>
struct RecordInfo<assistant_tools::AddPagesArg> {
    static constexpr std::string_view name = "AddPagesArg";
    // A mixed record: "at" may be missing, while required() still makes "pages" a must.
    static constexpr auto fields = std::tuple{
        field("pages", &assistant_tools::AddPagesArg::pages).required(),
        field("at", &assistant_tools::AddPagesArg::at),
    };
};

template <>
struct RecordInfo<assistant_tools::UpdatePagesArg> {
    static constexpr std::string_view name = "UpdatePagesArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{field("updates", &assistant_tools::UpdatePagesArg::updates)};
};

template <>
struct RecordInfo<assistant_tools::PageListArg> {
    static constexpr std::string_view name = "PageListArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{field("pages", &assistant_tools::PageListArg::pages)};
};

template <>
struct RecordInfo<assistant_tools::OrderArg> {
    static constexpr std::string_view name = "OrderArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{field("order", &assistant_tools::OrderArg::order)};
};

template <>
struct RecordInfo<assistant_tools::RestoreArg> {
    static constexpr std::string_view name = "RestoreArg";
    static constexpr bool has_default = false;
    // This order is also the positional one: ["7", "a.png"] is page, then file. Both are strings,
    // so swapping the entries would exchange them without a type error.
    static constexpr auto fields = std::tuple{
        field("page", &assistant_tools::RestoreArg::page),
        field("file", &assistant_tools::RestoreArg::file),
    };
};

template <>
struct RecordInfo<assistant_tools::StyleArg> {
    static constexpr std::string_view name = "StyleArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{field("styleId", &assistant_tools::StyleArg::style_id)};
};

template <>
struct RecordInfo<assistant_tools::LookArg> {
    static constexpr std::string_view name = "LookArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{
        field("pages", &assistant_tools::LookArg::pages),
        field("question", &assistant_tools::LookArg::question),
    };
};

template <>
struct RecordInfo<assistant_tools::RefineArg> {
    static constexpr std::string_view name = "RefineArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{
        field("page", &assistant_tools::RefineArg::page),
        field("instruction", &assistant_tools::RefineArg::instruction),
    };
};

template <>
struct RecordInfo<assistant_tools::CoverArg> {
    static constexpr std::string_view name = "CoverArg";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{field("slot", &assistant_tools::CoverArg::slot)};
};

template <>
struct RecordInfo<assistant_tools::DrawArg> {
    static constexpr std::string_view name = "DrawArg";
    // Neither field is required, so {} is a complete call.
    static constexpr auto fields = std::tuple{
        field("pages", &assistant_tools::DrawArg::pages),
        field("limit", &assistant_tools::DrawArg::limit),
    };
};

} // namespace folvyn
