/*
 * Answers the window's dialog and opener requests. ShellServices::call matches the service and
 * operation, reads the JSON arguments into typed values and passes the work to the Desktop. Dialog
 * results are sent from callbacks, which may run after call() has returned, while opener
 * operations reply before it returns. Optional arguments fall back to defaults when missing or of
 * the wrong type; a missing required one throws, and call() turns that into an error reply.
 */
#include "shell_core/services.hpp"

#include "base/error.hpp"
#include "shell_core/bridge.hpp"
#include "shell_core/url_allow_list.hpp"

namespace folvyn::shell_core {

namespace fs = std::filesystem;

namespace {

std::string optional_text(const Json& args, const char* key)
{
    auto it = args.find(key);
    // A value of another type counts as missing, so a number under "title" gives an empty title
    // rather than an error.
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool optional_flag(const Json& args, const char* key)
{
    auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

std::string required_text(const Json& args, const char* key, std::string_view service)
{
    auto it = args.is_object() ? args.find(key) : args.end();
    // An empty string passes this test; callers that need more must check for it themselves.
    if (!args.is_object() || it == args.end() || !it->is_string())
        throw Error(std::string(service) + " needs the text argument " + key);
    return it->get<std::string>();
}

std::vector<DialogFilter> read_filters(const Json& args)
{
    std::vector<DialogFilter> filters;
    auto it = args.find("filters");
    if (it == args.end() || !it->is_array())
        return filters;
    for (const Json& item : *it) {
        // Malformed entries are dropped one by one, so a bad filter does not cost the valid ones.
        if (!item.is_object())
            continue;
        DialogFilter filter{optional_text(item, "name"), {}};
        if (auto ext = item.find("extensions"); ext != item.end() && ext->is_array()) {
            for (const Json& e : *ext) {
                if (e.is_string() && !e.get<std::string>().empty())
                    filter.extensions.push_back(e.get<std::string>());
            }
        }
        // A filter is kept even when no usable extension was found, so its extensions list can be
        // empty.
        filters.push_back(std::move(filter));
    }
    return filters;
}

void reply_value(const std::function<void(app::Reply)>& done, const Json& value) { done({true, json_compact(value)}); }

void reply_error(const std::function<void(app::Reply)>& done, std::string_view text) { done(error_reply(text)); }

} // namespace

OpenDialogOptions read_open_options(const Json& args)
{
    // Arguments that are not an object, such as null, give the default options, so a dialog can be
    // opened without any.
    if (!args.is_object())
        return {};
    return {optional_text(args, "title"), optional_flag(args, "multiple"), optional_flag(args, "directory"),
        optional_text(args, "defaultPath"), read_filters(args)};
}

SaveDialogOptions read_save_options(const Json& args)
{
    if (!args.is_object())
        return {};
    return {optional_text(args, "title"), optional_text(args, "defaultPath"), read_filters(args)};
}

MessageOptions read_message_options(const Json& args)
{
    if (!args.is_object())
        return {};
    // A missing or unknown kind falls through to info in the choice below.
    std::string kind = optional_text(args, "kind");
    return {optional_text(args, "text"), optional_text(args, "title"),
        kind == "warning"     ? MessageKind::warning
            : kind == "error" ? MessageKind::error
                              : MessageKind::info};
}

std::string file_uri(const fs::path& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.native()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return uri;
}

void ShellServices::call(
    std::string_view service, std::string_view operation, const Json& args, std::function<void(app::Reply)> done)
{
    try {
        if (service == "dialog" && operation == "open") {
            OpenDialogOptions options = read_open_options(args);
            // Copied out because the callback may run after options has gone out of scope; done is
            // captured by value for the same reason.
            bool multiple = options.multiple;
            m_desktop.open_dialog(options, [done, multiple](std::vector<std::string> paths) {
                // Cancelling replies null. Otherwise the reply's shape follows the request, not
                // the number of paths: one chosen file is a one-element array with multiple set
                // and a plain string without it.
                if (paths.empty())
                    return reply_value(done, nullptr);
                if (multiple)
                    return reply_value(done, Json(paths));
                reply_value(done, paths.front());
            });
            // Each handled operation must return here, or control would reach the refusal at the
            // end and reply a second time.
            return;
        }
        if (service == "dialog" && operation == "save") {
            m_desktop.save_dialog(read_save_options(args),
                [done](std::optional<std::string> path) { reply_value(done, path ? Json(*path) : Json(nullptr)); });
            return;
        }
        if (service == "dialog" && operation == "message") {
            m_desktop.message_dialog(read_message_options(args), [done] { reply_value(done, nullptr); });
            return;
        }
        if (service == "dialog" && operation == "confirm") {
            m_desktop.confirm_dialog(read_message_options(args), [done](bool yes) { reply_value(done, yes); });
            return;
        }
        if (service == "opener" && operation == "open_url") {
            std::string url = required_text(args, "url", "opener.open_url");
            if (!url_allowed(url))
                return reply_error(done, "the address is not allowed: " + url);
            // If this throws, the success reply is skipped and the catch block answers instead, so
            // the caller still gets a single reply.
            m_desktop.open_with_system(url);
            return reply_value(done, nullptr);
        }
        if (service == "opener" && operation == "open_path") {
            std::string path = required_text(args, "path", "opener.open_path");
            std::optional<fs::path> allowed = path_in_scope(fs::path(path), m_open_rules);
            if (!allowed)
                return reply_error(done, "the path is not allowed: " + path);
            std::error_code error;
            // With the error_code overload, a failed lookup does not throw and is reported as a
            // path that does not exist.
            if (!fs::exists(*allowed, error))
                return reply_error(done, "the path does not exist: " + path);
            // The URI is built from the canonical path that matched a rule, not from the text the
            // page sent.
            m_desktop.open_with_system(file_uri(*allowed));
            return reply_value(done, nullptr);
        }
        if (service == "opener" && operation == "reveal_item_in_dir") {
            std::string path = required_text(args, "path", "opener.reveal_item_in_dir");
            std::error_code error;
            // Empty and relative paths get the same reply as missing ones; the absolute test keeps
            // the result from depending on the working directory.
            if (path.empty() || !fs::path(path).is_absolute() || !fs::exists(fs::path(path), error))
                return reply_error(done, "the path does not exist: " + path);
            m_desktop.reveal_in_folder(fs::path(path));
            return reply_value(done, nullptr);
        }
        // Reached when no pair above matched, so a new operation stays refused until it gets its
        // own branch.
        reply_error(done, std::string(service) + "." + std::string(operation) + " is not allowed");
    } catch (const std::exception& error) {
        // Covers argument errors and failures thrown while call() is running. A dialog callback
        // that runs later is outside this try block.
        reply_error(done, error_chain_text(error));
    }
}

} // namespace folvyn::shell_core
