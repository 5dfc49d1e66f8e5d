#pragma once

// Typed commands: every command is registered with what it takes and what it
// answers, so the interface's command table (ui/src/api/generated/commands.ts)
// is written from the registrations. A command is
//
//   - one argument record: a described record (json/record.hpp) of the
//     call's arguments; a std::optional member is an optional argument
//     (absent or null is none), every other member a required one. Several
//     commands may share one; a command without arguments takes NoArgs;
//   - one body, `Reply body(const Call& call, const Args& args)` or, for a
//     command that works on the store, `Reply body(const StoreCall& call,
//     const Args& args)`. Reply is any member type of a described record (a
//     record, a text, a number, a list or an optional of them), a
//     PairReply<First, Second> (read as [first, second]), Json or AnyJson (any value),
//     JsonText<T> (the JSON of a T, written ahead as text; the interface's
//     type is T's: a member type's, or for a type whose JSON is written by
//     hand the one bridge_types declares for it with `written`) or void
//     (answers null);
//   - its kind (Kind::synchronous or Kind::task), given at registration:
//       add_command(dispatcher, "name", Kind::synchronous, body);
//
// Before the body runs, a StoreCall takes the "store" state (refused as
// app::take_state does), then the arguments are read in declared order with
// the argument refusals of app/args.hpp ("invalid args `KEY` for command
// `NAME`: REASON"), the first refusal ending the call. Then the book that
// the arguments name, the text argument "id" or "bookId", is looked up, and
// an id without a book is answered as loading it would answer ("project ID
// not found"), so that no body writes anything for a book that is not
// there. A command whose id names something else, or which answers for a
// book that is gone itself, is registered with BookCheck::none. The reply
// is written compact, keys in declared order. Long commands
// (commands/long_command.hpp) register their direct arm the same way.

#include "app/args.hpp"
#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/replies.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_typescript.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace folvyn::commands {

// The argument record of a command that takes none.
struct NoArgs { };

// What a command's body works with besides its arguments.
struct Call {
    App& app;
    const CommandMessage& message;
};

// The same for a command that works on the store; `store` is never null.
struct StoreCall {
    App& app;
    const CommandMessage& message;
    std::shared_ptr<app::Store> store;
};

// Any JSON value as a member of an argument or reply record, kept as sent
// (null included; as a std::optional member, null is none). The interface's
// type of it is JsonValue.
struct AnyJson {
    Json value;
};

// A reply whose JSON text is written ahead: the JSON of a T.
template <class T>
struct JsonText {
    using Of = T;
    std::string text;
};

// Whether a command's "id" or "bookId" argument names a book that must
// exist (above).
enum class BookCheck {
    named_book,
    none,
};

template <class Args, class Reply>
using CommandBody = Reply (*)(const Call& call, const Args& args);

template <class Args, class Reply>
using StoreCommandBody = Reply (*)(const StoreCall& call, const Args& args);

namespace typed_command_detail {

template <class T>
struct IsPair : std::false_type {
};
template <class First, class Second>
struct IsPair<PairReply<First, Second>> : std::true_type {
};

template <class T>
struct IsJsonText : std::false_type {
};
template <class T>
struct IsJsonText<JsonText<T>> : std::true_type {
};

// A type that is no member type of a record: a plain struct that its module
// writes by hand.
template <class T>
constexpr bool no_member_type = !DescribedRecord<T> && !TextEnum<T> && !HasJsonCodec<T> &&
    !record_rules::is_vector<T> && !record_rules::is_optional<T> && std::is_class_v<T> && !std::is_same_v<T, std::string>;

// The interface's type of the JSON of a T written ahead: the one declared for
// it by hand when there is one (a type whose JSON its module writes itself),
// else the member type's.
template <class T>
std::string written_type(TypeScriptDeclarations& ts)
{
    if (std::optional<std::string> written = ts.written_name<T>())
        return *written;
    if constexpr (no_member_type<T>)
        throw Error(std::string("no TypeScript type was written for ") + typeid(T).name());
    else
        return ts.type_name<T>();
}

template <class Reply>
std::string reply_type(TypeScriptDeclarations& ts)
{
    if constexpr (std::is_void_v<Reply>) {
        return "null";
    } else if constexpr (IsPair<Reply>::value) {
        return "[" + reply_type<decltype(Reply::first)>(ts) + ", " + reply_type<decltype(Reply::second)>(ts) + "]";
    } else if constexpr (std::is_same_v<Reply, Json>) {
        return "JsonValue";
    } else if constexpr (IsJsonText<Reply>::value) {
        return written_type<typename Reply::Of>(ts);
    } else {
        return ts.type_name<Reply>();
    }
}

template <class Args>
std::string args_type(TypeScriptDeclarations& ts)
{
    return ts.object_type<Args>();
}

template <class Args>
std::pair<std::string, std::string> args_parameters(TypeScriptDeclarations& ts)
{
    return ts.parameter_list<Args>();
}

template <class Args, class Reply>
constexpr CommandTypes types_of()
{
    return {&args_type<Args>, &reply_type<Reply>, &args_parameters<Args>};
}

template <class Reply>
std::string reply_text(const Reply& reply)
{
    if constexpr (std::is_same_v<Reply, Json>)
        return json_compact(reply);
    else if constexpr (IsJsonText<Reply>::value)
        return reply.text;
    else
        return to_json_compact(reply);
}

// The text argument "id" or "bookId" of the record, when it has one.
template <class Args>
const std::string* book_argument(const Args& args)
{
    const std::string* id = nullptr;
    for_each_field<Args>([&](const auto& each) {
        if constexpr (std::is_same_v<typename std::decay_t<decltype(each)>::Type, std::string>) {
            if (each.key == "id" || each.key == "bookId")
                id = &(args.*(each.member));
        }
    });
    return id;
}

template <class Args>
void check_book(BookCheck check, App& app, const CommandMessage& message, const Args& args)
{
    if (check == BookCheck::none)
        return;
    if (const std::string* id = book_argument(args))
        store::check_book_exists(app::store_state(app, message)->projects, *id);
}

// Runs the body with the arguments read and their book checked, answering
// its reply's text.
template <class CallT, class Args, class Reply>
std::string answer(Reply (*body)(const CallT&, const Args&), const CallT& call, BookCheck check)
{
    const Args args = app::args_record<Args>(call.message);
    check_book(check, call.app, call.message, args);
    if constexpr (std::is_void_v<Reply>) {
        body(call, args);
        return "null";
    } else {
        return reply_text(body(call, args));
    }
}

} // namespace typed_command_detail

template <DescribedRecord Args, class Reply>
void add_command(Dispatcher& dispatcher, std::string_view name, Kind kind, CommandBody<Args, Reply> body,
    BookCheck check = BookCheck::named_book)
{
    dispatcher.add(
        std::string(name), kind,
        [body, check](App& app, const CommandMessage& message) {
            return typed_command_detail::answer(body, Call{app, message}, check);
        },
        typed_command_detail::types_of<Args, Reply>());
}

template <DescribedRecord Args, class Reply>
void add_command(Dispatcher& dispatcher, std::string_view name, Kind kind, StoreCommandBody<Args, Reply> body,
    BookCheck check = BookCheck::named_book)
{
    dispatcher.add(
        std::string(name), kind,
        [body, check](App& app, const CommandMessage& message) {
            return typed_command_detail::answer(
                body, StoreCall{app, message, app::store_state(app, message)}, check);
        },
        typed_command_detail::types_of<Args, Reply>());
}

} // namespace folvyn::commands

namespace folvyn {

template <>
struct JsonCodec<commands::AnyJson> {
    template <class Writer>
    static void write(Writer& writer, const commands::AnyJson& any)
    {
        writer.raw(json_compact(any.value));
    }
    static Json to_value(const commands::AnyJson& any) { return any.value; }
    static commands::AnyJson read_value(const Json& value) { return {value}; }
};

template <>
struct RecordInfo<commands::NoArgs> {
    static constexpr std::string_view name = "NoArgs";
    static constexpr auto fields = std::tuple{};
};

} // namespace folvyn
