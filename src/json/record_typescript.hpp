#pragma once

// TypeScript declarations of described records (json/record.hpp), so the
// interface's types of what crosses the bridge come from the same
// descriptions as the back end's readers and writers.
//
// A record becomes an object type with its keys in declared order (a type
// alias, not an interface, so a record is also a plain JSON object to the
// type checker). A key that may be missing from the written form is optional
// ("?"): one left out when empty, and an optional member (whose none is
// written as null, so its type also admits null). A float written as null
// when it is not finite admits null. Lists become arrays; nested records are
// declared too, each once, by their description's name. An enumeration with
// texts is a union of string literals, inline unless it was given a name. A
// member type with forms of its own (a JsonCodec) has no description to
// walk: its TypeScript type is given with form(); reaching one without it is
// an error.
//
// Beside the types, a file may carry `defaults`, the record default of
// chosen records written by the record writer, and `bounds`, the ranges
// the back end clamps chosen members to, so the interface restates neither.

#include "json/enum_text.hpp"
#include "base/error.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"
#include "json/record_text_writer.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace folvyn {

class TypeScriptDeclarations {
public:
    // Names an enumeration (declared once as `export type <name> = ...`) or
    // a record (instead of its description's name). Name a type before any
    // declaration reaches it.
    template <class T>
    TypeScriptDeclarations& name(std::string_view type_name)
    {
        m_names.insert_or_assign(std::type_index(typeid(T)), std::string(type_name));
        return *this;
    }

    // The TypeScript type of a member type with forms of its own, declared
    // as `export type <name> = <type>;` when first reached.
    template <class T>
    TypeScriptDeclarations& form(std::string_view type_name, std::string_view type)
    {
        m_forms.insert_or_assign(std::type_index(typeid(T)), Form{std::string(type_name), std::string(type)});
        return *this;
    }

    // Declares a record or a named enumeration, and every type it reaches
    // that is not declared yet. `doc` becomes the declaration's comment.
    template <class T>
    TypeScriptDeclarations& declare(std::string_view doc = {})
    {
        const std::size_t first = m_blocks.size();
        const std::string declared = type_of<T>();
        if (m_blocks.size() == first)
            throw Error("nothing was declared for " + declared + ": it is declared already or has no name");
        if (!doc.empty())
            m_blocks[first] = "/** " + std::string(doc) + " */\n" + m_blocks[first];
        return *this;
    }

    // The TypeScript type of any member type (declaring the records and
    // named enumerations it reaches that are not declared yet).
    template <class T>
    std::string type_name()
    {
        return type_of<T>();
    }

    // A record's members as an inline object type, `{ key: T; ... }`, with
    // the same optional keys as its declaration; `Record<string, never>` for
    // a record without members.
    template <DescribedRecord R>
    std::string object_type()
    {
        std::string members;
        for_each_field<R>([&](const auto& field) {
            std::string line = member_line(field);
            line.erase(0, 2); // the declaration's indent
            line.pop_back(); // and its line break
            members += (members.empty() ? "" : " ") + line;
        });
        return members.empty() ? "Record<string, never>" : "{ " + members + " }";
    }

    // A record's members as a function's parameters in declared order,
    // `key: T, ...` (a member that may be missing is an optional parameter
    // when every member after it may be missing too), and the object those
    // parameters make, `{ key, ... }`. Throws for a key that is not a name.
    template <DescribedRecord R>
    std::pair<std::string, std::string> parameter_list()
    {
        std::vector<MemberType> members;
        for_each_field<R>([&](const auto& field) { members.push_back(member_type(field)); });
        return {parameters_of(members), object_of(members)};
    }

    // How many declarations there are so far, and the text of those from
    // `first` on (a file that imports the earlier ones declares only these).
    std::size_t declaration_count() const { return m_blocks.size(); }
    std::string declarations_from(std::size_t first) const;

    // TypeScript written by hand, placed after the declarations made so far.
    TypeScriptDeclarations& verbatim(std::string_view text);

    // The TypeScript type `type_name` of a C++ type whose JSON is written by
    // hand (no description gives it), declared by `text` (written by hand,
    // placed after the declarations made so far).
    template <class T>
    TypeScriptDeclarations& written(std::string_view type_name, std::string_view text)
    {
        m_written.insert_or_assign(std::type_index(typeid(T)), std::string(type_name));
        return verbatim(text);
    }

    // The name `written` gave T, if it gave one.
    template <class T>
    std::optional<std::string> written_name() const
    {
        const auto named = m_written.find(std::type_index(typeid(T)));
        if (named == m_written.end())
            return std::nullopt;
        return named->second;
    }

    // The record default of R (record_default<R>()) as `defaults.<name>`.
    template <DescribedRecord R>
    TypeScriptDeclarations& default_value()
    {
        std::string json;
        write_json_pretty(json, record_default<R>(), 1);
        m_defaults.push_back({type_of<R>(), std::move(json)});
        return *this;
    }

    // The range the back end clamps a member to, as
    // `bounds.<record>.<key>` = { min, max }.
    template <DescribedRecord R, class M>
    TypeScriptDeclarations& bounds(M R::*member, double min, double max)
    {
        std::string_view key;
        for_each_field<R>([&](const auto& field) {
            if constexpr (std::is_same_v<decltype(field.member), M R::*>) {
                if (field.member == member)
                    key = field.key;
            }
        });
        if (key.empty())
            throw Error("the bounded member of " + std::string(RecordInfo<R>::name) + " is not described");
        add_bound(type_of<R>(), Bound{std::string(key), min, max});
        return *this;
    }

    // The declarations, then `defaults` and `bounds` when there are any;
    // `header` (comment lines) goes first.
    std::string text(std::string_view header) const;

private:
    struct Form {
        std::string name;
        std::string type;
    };
    struct DefaultValue {
        std::string record;
        std::string json;
    };
    struct Bound {
        std::string key;
        double min = 0;
        double max = 0;
    };
    struct RecordBounds {
        std::string record;
        std::vector<Bound> members;
    };

    template <class T>
    std::string type_of();

    template <TextEnum E>
    std::string enum_type()
    {
        std::string union_text;
        for (std::string_view text : variant_names<E>()) {
            if (!union_text.empty())
                union_text += " | ";
            union_text += string_literal(text);
        }
        const auto named = m_names.find(std::type_index(typeid(E)));
        if (named == m_names.end())
            return union_text;
        if (claim(named->second, typeid(E)))
            m_blocks.push_back("export type " + named->second + " = " + union_text + ";\n");
        return named->second;
    }

    template <DescribedRecord R>
    std::string record_type()
    {
        const auto named = m_names.find(std::type_index(typeid(R)));
        const std::string record_name = named == m_names.end() ? std::string(RecordInfo<R>::name) : named->second;
        if (!claim(record_name, typeid(R)))
            return record_name;
        // The slot is taken before the members are walked, so a record comes
        // before the records it reaches.
        const std::size_t slot = m_blocks.size();
        m_blocks.emplace_back();
        std::string body = "export type " + record_name + " = {\n";
        for_each_field<R>([&](const auto& field) { body += member_line(field); });
        m_blocks[slot] = body + "};\n";
        return record_name;
    }

    template <class T>
    std::string codec_type()
    {
        const auto form = m_forms.find(std::type_index(typeid(T)));
        if (form == m_forms.end())
            throw Error(std::string("no TypeScript form was given for the member type ") + typeid(T).name());
        if (claim(form->second.name, typeid(T)))
            m_blocks.push_back("export type " + form->second.name + " = " + form->second.type + ";\n");
        return form->second.name;
    }

    struct MemberType {
        std::string_view key;
        std::string type;
        bool may_be_missing = false;
    };

    template <class R, class T>
    MemberType member_type(const Field<R, T>& field)
    {
        std::string type = type_of<T>();
        if constexpr (record_rules::is_float<T>) {
            if (field.null_when_not_finite)
                type += " | null";
        }
        return {field.key, std::move(type), field.omit == Omit::when_empty || record_rules::is_optional<T>};
    }

    template <class R, class T>
    std::string member_line(const Field<R, T>& field)
    {
        const MemberType member = member_type(field);
        return "  " + property_name(member.key) + (member.may_be_missing ? "?: " : ": ") + member.type + ";\n";
    }

    // Parameter text of members in declared order (see parameter_list).
    static std::string parameters_of(const std::vector<MemberType>& members);
    static std::string object_of(const std::vector<MemberType>& members);

    // Whether `type_name` is newly taken for `type`; throws when another type holds it.
    bool claim(const std::string& type_name, const std::type_info& type);

    void add_bound(const std::string& record, Bound bound);

    static std::string string_literal(std::string_view text);
    static std::string property_name(std::string_view key);

    std::map<std::type_index, std::string> m_names;

    std::map<std::type_index, std::string> m_written;
    std::map<std::type_index, Form> m_forms;
    std::map<std::string, std::type_index> m_owners;
    std::vector<std::string> m_blocks;
    std::vector<DefaultValue> m_defaults;
    std::vector<RecordBounds> m_bounds;
};

template <class T>
std::string TypeScriptDeclarations::type_of()
{
    if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "boolean";
    } else if constexpr (std::is_arithmetic_v<T>) {
        return "number";
    } else if constexpr (TextEnum<T>) {
        return enum_type<T>();
    } else if constexpr (record_rules::is_optional<T>) {
        return type_of<typename T::value_type>() + " | null";
    } else if constexpr (record_rules::is_vector<T>) {
        const std::string element = type_of<typename T::value_type>();
        return (element.find('|') == std::string::npos ? element : "(" + element + ")") + "[]";
    } else if constexpr (HasJsonCodec<T>) {
        return codec_type<T>();
    } else {
        static_assert(DescribedRecord<T>, "not a member type of a described record");
        return record_type<T>();
    }
}

} // namespace folvyn
