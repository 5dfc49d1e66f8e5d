#include "shell/shell.hpp"

#include "app/instance_lock.hpp"
#include "base/error.hpp"
#include "base/exit_tasks.hpp"
#include "shell/gtk_clipboard.hpp"
#include "app/serial_thread.hpp"
#include "shell/file_span_stream.hpp"
#include "shell/gtk_desktop.hpp"
#include "shell/gtk_file_editor.hpp"
#include "shell/gtk_handles.hpp"
#include "shell/main_thread.hpp"
#include "shell/web_window.hpp"
#include "shell_core/app_protocol.hpp"
#include "shell_core/asset_protocol.hpp"
#include "shell_core/bridge.hpp"
#include "shell_core/path_scope.hpp"
#include "shell_core/url_allow_list.hpp"
#include "shell_core/xdg.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace folvyn::shell {

namespace fs = std::filesystem;

std::filesystem::path app_data_dir(const shell_core::AppConfig& config)
{
    return shell_core::app_data_dir(config.identifier);
}

namespace {

using GBytesPtr = CPtr<GBytes, g_bytes_unref>;

// How long a closing window waits for the page's last saves.
constexpr guint close_wait_ms = 10000;

void finish_with_stream(
    WebKitURISchemeRequest* request, const shell_core::HttpAnswer& head, GInputStream* stream, gint64 length)
{
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, length));
    webkit_uri_scheme_response_set_status(response.get(), guint(head.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), head.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The type is in the headers too: WebKit checks a "nosniff" answer's
    // type against its "Content-Type" header.
    soup_message_headers_append(headers, "Content-Type", head.content_type.c_str());
    for (const auto& [name, value] : head.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_scheme_request(WebKitURISchemeRequest* request, shell_core::HttpAnswer answer)
{
    auto body = std::make_unique<std::vector<std::uint8_t>>(std::move(answer.body));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer p) {
            std::unique_ptr<std::vector<std::uint8_t>> owned(static_cast<std::vector<std::uint8_t>*>(p));
        },
        body.get()));
    body.release(); // the GBytes frees it
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    finish_with_stream(request, answer, stream.get(), gint64(g_bytes_get_size(bytes.get())));
}

// A file of the asset protocol, streamed from its open descriptor.
void finish_asset_request(WebKitURISchemeRequest* request, shell_core::AssetAnswer answer)
{
    if (!answer.file)
        return finish_scheme_request(request, std::move(answer.head));
    GObjectPtr<GInputStream> stream = file_span_stream(answer.file.release(), answer.first, answer.count);
    finish_with_stream(request, answer.head, stream.get(), gint64(answer.count));
}

// A request object shared by the tasks that answer it; released on the main thread.
std::shared_ptr<WebKitURISchemeRequest> share_request(WebKitURISchemeRequest* request)
{
    return std::shared_ptr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
        [](WebKitURISchemeRequest* held) { post_to_main([held] { g_object_unref(held); }); });
}

using ScriptMessageReplyPtr = CPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// A reply of the page's message, answered on the main thread; the WebKit
// objects are released there too, whichever thread drops the last owner.
struct PendingReply {
    ScriptMessageReplyPtr reply;
    GObjectPtr<JSCContext> context; // the context of the message; the reply value is made in it
    PendingReply(WebKitScriptMessageReply* r, JSCValue* message)
        : reply(webkit_script_message_reply_ref(r))
        , context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))))
    {
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply()
    {
        post_to_main([r = reply.release(), c = context.release()] {
            ScriptMessageReplyPtr reply(r);
            GObjectPtr<JSCContext> context(c);
        });
    }
};

// Fills the window and the web view with the interface's own colour, so
// the first frames are not the toolkit's grey.
void paint_background(GtkWidget* window, WebKitWebView* view, std::string_view colour)
{
    GdkRGBA rgba{};
    if (!gdk_rgba_parse(&rgba, std::string(colour).c_str()))
        return;
    webkit_web_view_set_background_color(view, &rgba);
    GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    std::string rule = "window { background-color: " + std::string(colour) + "; }";
    if (gtk_css_provider_load_from_data(css.get(), rule.c_str(), gssize(rule.size()), nullptr))
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

class GtkApp : public Application {
public:
    GtkApp(Context context, SetupHook setup, CommandHandler handler, CommandThreadChoice on_command_thread)
        : m_context(std::move(context))
        , m_setup(std::move(setup))
        , m_handler(std::move(handler))
        , m_on_command_thread(std::move(on_command_thread))
        , m_app(std::make_unique<app::App>())
        , m_handle(std::make_shared<ViewHandle>())
    {
        if (!m_handler) // a shell without commands still answers every call
            m_handler = [](app::App&, app::CommandMessage message) {
                app::respond_error(message, "command " + message.name + " not found");
            };
    }

    [[noreturn]] void run() override
    {
        create_window();
        close_on_signals();
        m_app->manage<shell_core::Clipboard>(std::make_shared<GtkClipboardService>());
        m_app->manage<shell_core::FileEditor>(std::make_shared<GtkFileEditor>());
        // The web process starts loading while the setup hook runs; the
        // page's messages are delivered only once the event loop runs,
        // after the hook (or in the message box of a refused start).
        webkit_web_view_load_uri(m_view, (std::string(shell_core::app_origin) + "/index.html").c_str());
        run_setup_hook();
        m_commands = std::make_unique<app::SerialThread>("commands");
        gtk_main();
        // The window is closed: the process ends with the event loop. Job
        // workers and the backup thread end with it, as a crash would end
        // them; an unfinished job is found "interrupted" at the next start.
        run_exit_tasks();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }

private:
    void run_setup_hook()
    {
        try {
            if (m_setup)
                m_setup(*m_app);
        } catch (const app::AlreadyRunning& refusal) {
            // Another copy works on the same data folder: tell the user in a
            // message box; the hook has touched nothing. The box runs a loop
            // of its own, which would deliver the loading page's messages to
            // a program that is not going to run: the page is ended first,
            // and what it sent before goes unanswered (on_bridge_message).
            webkit_web_view_terminate_web_process(m_view);
            gtk_widget_hide(m_window);
            GtkWidget* dialog = gtk_message_dialog_new(
                nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", refusal.what());
            gtk_window_set_title(GTK_WINDOW(dialog), "Folvyn");
            // The box stands for the window, which has nothing to save: a
            // log-out's SIGTERM or an interrupt dismisses it as its OK does,
            // and the window's own close is not asked for.
            m_closing = true;
            for (int signal : {SIGTERM, SIGINT}) {
                g_unix_signal_add(
                    signal,
                    [](gpointer box) -> gboolean {
                        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CLOSE);
                        return G_SOURCE_CONTINUE;
                    },
                    dialog);
            }
            gtk_dialog_run(GTK_DIALOG(dialog));
            std::fprintf(stderr, "Failed to setup app: %s\n", refusal.what());
            std::fflush(stderr);
            _exit(101);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Failed to setup app: %s\n", error.what());
            std::fflush(stderr);
            _exit(101);
        }
    }

    void create_window();
    void close_on_signals();
    void refresh_tooltip_after_click();
    void close_after_saving();
    void finish_closing(const std::string& unsaved = {});
    void set_window_icon();
    void register_schemes(WebKitWebContext* context);
    void answer_app_scheme(WebKitURISchemeRequest* request);
    void answer_asset_scheme(WebKitURISchemeRequest* request);
    void on_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply);
    gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean on_script_dialog(WebKitScriptDialog* dialog);
    std::vector<shell_core::PathRule> resolve_open_rules(const fs::path& app_data) const;
    void open_external(const std::string& url);

    Context m_context;
    SetupHook m_setup;
    CommandHandler m_handler;
    CommandThreadChoice m_on_command_thread;
    std::unique_ptr<app::App> m_app;
    std::shared_ptr<ViewHandle> m_handle;
    std::shared_ptr<WebViewEvents> m_events;
    std::unique_ptr<GtkDesktop> m_desktop;
    std::unique_ptr<shell_core::ShellServices> m_services;
    shell_core::BridgeGate m_gate;
    std::vector<shell_core::PathRule> m_asset_rules;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    bool m_closing = false;
    guint m_close_wait = 0;
    // Delivers command messages off the main thread, one at a time, so a
    // command that waits (for a busy catalog, say) never freezes the window.
    std::unique_ptr<app::SerialThread> m_commands;
};

// An empty app_data (there is none) leaves its entry out; start-up then fails in the setup hook.
std::vector<shell_core::PathRule> GtkApp::resolve_open_rules(const fs::path& app_data) const
{
    shell_core::UserFolders folders;
    folders.app_data = app_data;
    auto special = [](GUserDirectory which) {
        const char* dir = g_get_user_special_dir(which);
        return dir ? fs::path(dir) : fs::path();
    };
    folders.desktop = special(G_USER_DIRECTORY_DESKTOP);
    folders.documents = special(G_USER_DIRECTORY_DOCUMENTS);
    folders.downloads = special(G_USER_DIRECTORY_DOWNLOAD);
    folders.home = g_get_home_dir();
    return shell_core::open_path_rules(folders);
}

void GtkApp::create_window()
{
    const shell_core::WindowConfig& config = m_context.config.window;
    g_set_prgname(std::string(m_context.config.package_name).c_str());
    g_set_application_name(std::string(m_context.config.product_name).c_str());
    if (config.dark_theme)
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

    fs::path app_data;
    try {
        app_data = app_data_dir(m_context.config);
        m_asset_rules = shell_core::asset_path_rules(app_data);
    } catch (const Error&) {
        // The setup hook reports the missing folder; the asset protocol then serves nothing.
    }

    // The web view's own storage (local storage, caches) lives beside the program's files.
    GObjectPtr<WebKitWebsiteDataManager> data_manager(app_data.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", (app_data / "webview").c_str(),
                  "base-cache-directory",
                  (fs::path(g_get_user_cache_dir()) / std::string(m_context.config.identifier) / "webview").c_str(),
                  nullptr));
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    register_schemes(context.get());

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    std::string bridge = shell_core::window_bridge_script(m_gate.key());
    WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
    g_signal_connect(content.get(), "script-message-with-reply-received::folvyn",
        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
            static_cast<GtkApp*>(self)->on_bridge_message(value, reply);
            return TRUE;
        }),
        this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "folvyn", nullptr);

    m_view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", content.get(), nullptr));
    m_handle->view = m_view;
    m_events = std::make_shared<WebViewEvents>(m_handle);
    m_app->add_window(m_events);

    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    g_signal_connect(m_view, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) {
            return static_cast<GtkApp*>(self)->on_decide_policy(decision, type);
        }),
        this);
    g_signal_connect(m_view, "script-dialog",
        G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
            return static_cast<GtkApp*>(self)->on_script_dialog(dialog);
        }),
        this);
    g_signal_connect(m_view, "button-release-event",
        G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
            static_cast<GtkApp*>(self)->refresh_tooltip_after_click();
            return FALSE; // the page gets the click as ever
        }),
        this);
    g_signal_connect(m_view, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer handle) { static_cast<ViewHandle*>(handle)->view = nullptr; }),
        m_handle.get());

    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), std::string(config.title).c_str());
    gtk_window_set_role(GTK_WINDOW(m_window), std::string(config.label).c_str());
    GdkRectangle area{};
    if (GdkDisplay* display = gdk_display_get_default()) {
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (monitor)
            gdk_monitor_get_workarea(monitor, &area);
    }
    shell_core::WindowSize size = shell_core::first_window_size(config, area.width, area.height);
    gtk_window_set_default_size(GTK_WINDOW(m_window), size.width, size.height);
    if (size.fills_area) // the frame is not part of the default size: only maximising fits it too
        gtk_window_maximize(GTK_WINDOW(m_window));
    gtk_widget_set_size_request(GTK_WIDGET(m_view), config.min_width, config.min_height);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    paint_background(m_window, m_view, config.background);
    g_signal_connect(m_window, "delete-event",
        G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
            static_cast<GtkApp*>(self)->close_after_saving();
            return TRUE;
        }),
        this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

    set_window_icon();
    m_desktop = std::make_unique<GtkDesktop>(GTK_WINDOW(m_window));
    m_services = std::make_unique<shell_core::ShellServices>(*m_desktop, resolve_open_rules(app_data));
    gtk_widget_show_all(m_window);
}

// A log-out's SIGTERM and an interrupt close the window as its close button
// does, rather than ending the process at once: the page's last edits are
// saved and the turns that wait are ended and saved with their error. The
// handlers run in the event loop, which delivers a signal that came earlier
// once it runs.
void GtkApp::close_on_signals()
{
    for (int signal : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            signal,
            [](gpointer self) -> gboolean {
                static_cast<GtkApp*>(self)->close_after_saving();
                return G_SOURCE_CONTINUE;
            },
            this);
    }
}

// The web view updates its tooltip only when the pointer moves: a click
// that takes its button away (a sheet closes, the screen changes) would
// leave the button's tooltip over whatever came in its place. A moment
// after each click the view is told the pointer is where it is, so the
// tooltip follows what is under it now.
void GtkApp::refresh_tooltip_after_click()
{
    constexpr guint settle_ms = 300;
    g_timeout_add(
        settle_ms,
        [](gpointer self) -> gboolean {
            auto* app = static_cast<GtkApp*>(self);
            GtkWidget* view = app->m_handle->view ? GTK_WIDGET(app->m_handle->view) : nullptr;
            GdkWindow* window = view ? gtk_widget_get_window(view) : nullptr;
            GdkSeat* seat = window ? gdk_display_get_default_seat(gdk_window_get_display(window)) : nullptr;
            GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
            if (!pointer)
                return G_SOURCE_REMOVE;
            double x = 0, y = 0;
            GdkModifierType state{};
            gdk_window_get_device_position_double(window, pointer, &x, &y, &state);
            if (x < 0 || y < 0 || x >= gdk_window_get_width(window) || y >= gdk_window_get_height(window))
                return G_SOURCE_REMOVE;
            GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
            motion->motion.window = GDK_WINDOW(g_object_ref(window));
            motion->motion.send_event = TRUE;
            motion->motion.time = GDK_CURRENT_TIME;
            motion->motion.x = x;
            motion->motion.y = y;
            int root_x = 0, root_y = 0;
            gdk_window_get_root_coords(window, int(x), int(y), &root_x, &root_y);
            motion->motion.x_root = root_x;
            motion->motion.y_root = root_y;
            motion->motion.state = state;
            gdk_event_set_device(motion, pointer);
            gtk_widget_event(view, motion);
            gdk_event_free(motion);
            return G_SOURCE_REMOVE;
        },
        this);
}

// Asked to close, the window first lets the page send the edits that wait
// for their save (and those whose save failed) and waits for the back end's
// answers, so the last moment of typing is not lost; a page that does not
// answer in time does not keep the window open. Asking again while it waits
// changes nothing.
void GtkApp::close_after_saving()
{
    if (m_closing)
        return;
    m_closing = true;
    // Whichever comes first, the page's answer or the time-out, closes the
    // window; the process ends with it.
    m_close_wait = g_timeout_add(
        close_wait_ms,
        [](gpointer self) -> gboolean {
            auto* app = static_cast<GtkApp*>(self);
            app->m_close_wait = 0;
            app->finish_closing();
            return G_SOURCE_REMOVE;
        },
        this);
    // The page answers what it could not save, in its own language, with the
    // question to ask; an empty text when everything is saved.
    webkit_web_view_call_async_javascript_function(
        m_view, "return typeof window.__folvynFlush === 'function' ? await window.__folvynFlush() : '';", -1, nullptr,
        nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            std::string unsaved;
            if (JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
                if (jsc_value_is_string(value)) {
                    char* text = jsc_value_to_string(value);
                    unsaved = text ? text : "";
                    g_free(text);
                }
                g_object_unref(value);
            } else if (error) {
                std::fprintf(stderr, "the page could not save before closing: %s\n", error->message);
                g_error_free(error);
            }
            static_cast<GtkApp*>(self)->finish_closing(unsaved);
        },
        this);
}

// With changes the page could not save, the window asks before it closes:
// "yes" closes it anyway, "no" keeps it open, and a later close asks the
// page again.
void GtkApp::finish_closing(const std::string& unsaved)
{
    if (!m_window)
        return;
    if (!unsaved.empty()) {
        if (m_close_wait != 0)
            g_source_remove(std::exchange(m_close_wait, 0));
        shell_core::MessageOptions options{
            unsaved, std::string(m_context.config.product_name), shell_core::MessageKind::warning};
        show_message_box(GTK_WINDOW(m_window), options, true, [this](bool close_anyway) {
            if (close_anyway)
                finish_closing();
            else
                m_closing = false;
        });
        return;
    }
    if (m_close_wait != 0)
        g_source_remove(std::exchange(m_close_wait, 0));
    GtkWidget* window = std::exchange(m_window, nullptr);
    gtk_widget_destroy(window);
}

// The window's icon is the interface's own emblem, when the table has it.
void GtkApp::set_window_icon()
{
    std::optional<std::vector<std::uint8_t>> png = m_context.assets->read("/app-icon.png");
    if (!png)
        return;
    try {
        gtk_window_set_icon(GTK_WINDOW(m_window), pixbuf_from_png(*png).get());
    } catch (const Error&) {
        // A damaged emblem leaves the window with the desktop's default icon.
    }
}

void GtkApp::register_schemes(WebKitWebContext* context)
{
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    std::string app_scheme(shell_core::app_scheme);
    std::string asset_scheme(shell_core::asset_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, asset_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, asset_scheme.c_str());
    webkit_web_context_register_uri_scheme(
        context, app_scheme.c_str(),
        +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkApp*>(self)->answer_app_scheme(request); },
        this, nullptr);
    webkit_web_context_register_uri_scheme(
        context, asset_scheme.c_str(),
        +[](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<GtkApp*>(self)->answer_asset_scheme(request);
        },
        this, nullptr);
}

void GtkApp::answer_app_scheme(WebKitURISchemeRequest* request)
{
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<UrlParts> parts = parse_url(uri ? uri : "");
    if (!parts || parts->host != "localhost") {
        finish_scheme_request(request, shell_core::plain_answer(404, "Not Found"));
        return;
    }
    finish_scheme_request(request,
        shell_core::answer_app_request(*m_context.assets, parts->path, m_context.config.content_security_policy));
}

void GtkApp::answer_asset_scheme(WebKitURISchemeRequest* request)
{
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<UrlParts> parts = parse_url(uri ? uri : "");
    std::string range;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (const char* value = soup_message_headers_get_one(headers, "Range"))
            range = value;
    }
    if (!parts) {
        finish_scheme_request(request, shell_core::plain_answer(404, "Not Found"));
        return;
    }
    // The file is looked up and opened off the main thread; the answer is
    // sent from the main thread and the file streamed from there in pieces.
    auto held = share_request(request);
    auto look_up_and_answer = [this, held, path = parts->path, range = std::move(range)] {
        // A runtime task must not throw, and the request must be finished whatever happens.
        auto answer = std::make_shared<shell_core::AssetAnswer>();
        try {
            *answer = shell_core::answer_asset_request(path, range, m_asset_rules, shell_core::app_origin);
        } catch (const std::exception&) {
            *answer = shell_core::AssetAnswer{shell_core::plain_answer(500, "Internal Server Error")};
        }
        post_to_main([held, answer] { finish_asset_request(held.get(), std::move(*answer)); });
    };
    try {
        m_app->runtime().spawn(std::move(look_up_and_answer));
    } catch (const std::exception&) {
        // No thread could be started; the request is still finished.
        finish_scheme_request(request, shell_core::plain_answer(500, "Internal Server Error"));
    }
}

void GtkApp::on_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply)
{
    // Before the commands' thread exists only a start that is refused is
    // running (its message box's loop delivers messages): nothing answers.
    if (!m_commands)
        return;
    auto pending = std::make_shared<PendingReply>(reply, value);
    auto answer = [pending](app::Reply result) {
        std::string envelope = shell_core::reply_envelope(result);
        post_to_main([pending, envelope = std::move(envelope)] {
            GObjectPtr<JSCValue> text(jsc_value_new_string(pending->context.get(), envelope.c_str()));
            webkit_script_message_reply_return_value(pending->reply.get(), text.get());
        });
    };

    GCharPtr raw(jsc_value_to_string(value));
    std::string_view text = raw ? std::string_view(raw.get()) : std::string_view();
    const char* page = webkit_web_view_get_uri(m_view);
    if (text.size() > shell_core::max_call_bytes)
        return answer(shell_core::error_reply(shell_core::oversized_call_text));
    shell_core::BridgeMessage message;
    try {
        message = shell_core::parse_bridge_message(text);
    } catch (const Error&) {
        return answer(shell_core::error_reply(shell_core::malformed_message_text));
    }
    if (!m_gate.admits(page ? page : "", message.key))
        return answer(shell_core::error_reply("the bridge accepts calls from the app's own page only"));

    // Services show dialogs and talk to the desktop: they stay on the main thread.
    if (auto* service = std::get_if<shell_core::ServiceRequest>(&message.request)) {
        m_services->call(service->service, service->operation, service->args, answer);
        return;
    }
    auto& invoke = std::get<shell_core::InvokeRequest>(message.request);
    app::CommandMessage command{
        std::move(invoke.name), std::move(invoke.payload), std::make_shared<app::ReplyChannel>(answer), m_events};
    if (m_on_command_thread && !m_on_command_thread(command.name))
        return m_handler(*m_app, std::move(command));
    auto held = std::make_shared<app::CommandMessage>(std::move(command));
    m_commands->post([this, held] { m_handler(*m_app, std::move(*held)); });
}

void GtkApp::open_external(const std::string& url)
{
    try {
        m_desktop->open_with_system(url);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

gboolean GtkApp::on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    guint modifiers = webkit_navigation_action_get_modifiers(action);
    shell_core::NavigationRequest asked;
    asked.url = uri ? uri : "";
    asked.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    asked.ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
    asked.alt = (modifiers & GDK_MOD1_MASK) != 0;
    asked.user_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    switch (shell_core::decide_navigation(asked)) {
    case shell_core::LinkAction::load:
        webkit_policy_decision_use(decision);
        return TRUE;
    case shell_core::LinkAction::open_external:
        open_external(std::string(asked.url));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case shell_core::LinkAction::ignore:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean GtkApp::on_script_dialog(WebKitScriptDialog* dialog)
{
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)
        return FALSE;
    bool question = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    shell_core::MessageOptions options{
        webkit_script_dialog_get_message(dialog), std::string(m_context.config.product_name)};
    webkit_script_dialog_ref(dialog);
    show_message_box(GTK_WINDOW(m_window), options, question, [dialog, question](bool yes) {
        if (question)
            webkit_script_dialog_confirm_set_confirmed(dialog, yes);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    });
    return TRUE;
}

// Without a GPU the web process's DMA-BUF renderer only adds set-up before
// the first frame (about half a second under Xvfb), so it is turned off
// there; with a render node, or when the user chose, it is left alone. Read
// by the web process, so it is set before the first web view exists.
void choose_renderer()
{
    std::error_code error;
    bool has_render_node = false;
    for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD"))
            has_render_node = true;
    }
    if (!has_render_node)
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

} // namespace

Builder& Builder::setup(SetupHook hook)
{
    m_setup = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler, CommandThreadChoice on_command_thread)
{
    m_handler = std::move(handler);
    m_on_command_thread = std::move(on_command_thread);
    return *this;
}

std::unique_ptr<Application> Builder::build(Context context)
{
    if (!context.assets)
        throw Error("the application has no embedded interface");
    choose_renderer();
    if (!gtk_init_check(nullptr, nullptr))
        throw Error("cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
    return std::make_unique<GtkApp>(
        std::move(context), std::move(m_setup), std::move(m_handler), std::move(m_on_command_thread));
}

} // namespace folvyn::shell
