/*
 * Builds JSON input for reader tests and catches the errors that the readers throw. A C++ value
 * becomes JSON in as_value, through to_json and record_to_json, which call each other down through
 * nested records and pass one Form along, so that a whole document takes a single shape. The value
 * to expect back comes from as_stored, and error_of turns a thrown Error into text that a test can
 * compare.
 */
#pragma once

// Helpers of the value reader tests: a converter of records to every form
// the readers accept, and small pieces shared by the test files.

#include "model/fields.hpp"
#include "model/project_value_reader.hpp"
#include "model/write_rules.hpp"

#include "base/error.hpp"

#include <string>
#include <string_view>

namespace folvyn::model::value_reader_test {

// ---- A test-only converter to every accepted form -------------------------

enum class RecordForm { object, array };

struct Form {
    RecordForm records = RecordForm::object;
    // When set, the enumeration value `color` is written as {"color": null} instead of "color".
    bool enums_as_maps = false;
};

// Declared ahead because record_to_json and to_json call each other.
template <class T>
Json to_json(const T& v, const Form& form);

template <class R>
Json record_to_json(const R& record, const Form& form)
{
    Json out = form.records == RecordForm::object ? Json::object() : Json::array();
    // Array elements carry no keys, so the order in which for_each_field visits the members
    // becomes their position.
    for_each_field<R>([&](const auto& field) {
        Json member = to_json(record.*(field.member), form);
        if (form.records == RecordForm::object)
            out[std::string(field.key)] = std::move(member);
        else
            out.push_back(std::move(member));
    });
    return out;
}

template <class T>
Json to_json(const T& v, const Form& form)
{
    // bool has to be caught here: it counts as an unsigned type and would otherwise be written as
    // the number 0 or 1.
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, double>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, float>) {
        return Json(static_cast<double>(v));
    } else if constexpr (std::is_unsigned_v<T>) {
        return Json(static_cast<std::uint64_t>(v));
    } else if constexpr (std::is_integral_v<T>) {
        return Json(static_cast<std::int64_t>(v));
    } else if constexpr (record_rules::is_optional<T>) {
        return v ? to_json(*v, form) : Json(nullptr);
    } else if constexpr (record_rules::is_vector<T>) {
        Json out = Json::array();
        for (const auto& element : v)
            out.push_back(to_json(element, form));
        return out;
    } else if constexpr (TextEnum<T>) {
        std::string name(to_text(v));
        if (form.enums_as_maps)
            return Json::object({{name, nullptr}});
        return Json(name);
    } else if constexpr (std::is_same_v<T, TextSize>) {
        // The mode comes first as a tag: 14 points gives ["pt", 14] or {"mode": "pt", "pt": 14},
        // while a fitted size carries no number.
        if (form.records == RecordForm::array)
            return v.is_fit() ? Json::array({"fit"}) : Json::array({"pt", v.pt});
        return v.is_fit() ? Json::object({{"mode", "fit"}}) : Json::object({{"mode", "pt"}, {"pt", v.pt}});
    } else {
        return record_to_json(v, form);
    }
}

// Through text, so that numbers take the kinds the JSON parser gives them.
template <class T>
Json as_value(const T& v, const Form& form)
{
    return Json::parse(to_json(v, form).dump());
}

// What the document keeps of a book: the members without a key are not.
inline Project as_stored(Project book)
{
    book.pdf.no_margins = PdfOptions{}.no_margins;
    book.border.side_insets_in = BorderSpec{}.side_insets_in;
    return book;
}

inline Json parse(std::string_view text) { return Json::parse(text); }

template <class Read>
std::string error_of(Read&& read, const Json& value)
{
    try {
        read(value);
    } catch (const Error& e) {
        return e.what();
    }
    // Reached when nothing was thrown, so a comparison with an expected message fails readably.
    // Exceptions other than Error pass through to the test.
    return "no error";
}

// A record's array form with one element too many.
template <class R>
Json overlong(const R& record)
{
    Json array = as_value(record, {RecordForm::array});
    array.push_back(0);
    return array;
}

inline const std::string element_list =
    "one of `person`, `animal`, `plant`, `furniture`, `object`, `vehicle`, `building`, `fabric`, `food`, `scenery`, "
    "`pattern`";
inline const std::string anchor_list =
    "one of `top-left`, `top`, `top-right`, `left`, `center`, `right`, `bottom-left`, `bottom`, `bottom-right`";

inline const auto project_reader = [](const Json& v) { deserialize_project_ref(v); };
inline const auto cover_reader = [](const Json& v) { cover_spec_from_value(v); };
inline const auto layer_reader = [](const Json& v) { deserialize_cover_text_ref(v); };
inline const auto page_reader = [](const Json& v) { deserialize_page_ref(v); };

} // namespace folvyn::model::value_reader_test
