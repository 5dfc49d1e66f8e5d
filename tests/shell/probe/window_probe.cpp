// The real window, started as the program starts it, with a command handler
// in front of the dispatcher that lets a test under Xvfb see what the page
// did. Usage:
//   window_probe answer <command> [<picture.png>]
//     prints "<command> <reply envelope>" for the first answer of that
//     command and quits; with a picture path, the window is first saved
//     there as PNG once the page has had a moment to draw the answer.
//   window_probe busy
//     when the page's first list_projects arrives (a test holds the catalog
//     locked), the page calls another list_projects, a service and a task
//     command, and prints what answered while the catalog was still locked.
//   window_probe key <picture>
//     once the page has started, a page script replaces the globals the
//     bridge could call through, makes a call, and prints whether the
//     bridge's per-run key passed through any of them, the page's
//     background colour and the width of the picture loaded through the
//     asset protocol.
//   window_probe book <book id> <picture.png>
//     once the page has started, it opens the book as the remembered screen;
//     when the book's first page thumbnail has been answered, the window is
//     saved there as PNG and "page_preview <ok>" is printed.
//   window_probe close <book id>
//     opens the book as "book" does; once its thumbnail is answered, the
//     page types into the book's name and the window is asked to close at
//     once, well inside the autosave's delay; the window closes by itself.
//   window_probe unsaved <book id>
//     as "close", but every save is refused as a full disk refuses it. Once
//     the header says the book is not saved, it prints "header <its
//     reason>" and asks the window to close; the window must ask first: it
//     prints "asked <the question>", answers "no" and prints "kept open"
//     when the window stays. Then saves go through again and the window is
//     asked to close once more; it closes by itself.
//   window_probe size
//     once the page has started, prints "size <width>x<height>" of the
//     window and quits.
//   window_probe turn <book id>
//     once the page has started, it sends the book's assistant a message
//     (conversation "s1"). The model is a stand-in inside the probe: when the
//     turn's request comes, it prints "asked", sends the process SIGTERM, as
//     a desktop's log-out does, and never answers. The window ends by itself.
//   window_probe refused [term]
//     started while another copy holds the data folder: once the message box
//     shows, prints "box <its text>", has the page (while it lives) send a
//     burst of commands, waits for the page to have sent them, and presses
//     the box's OK. What the page did is written to standard error. With
//     "term", the process is sent SIGTERM once the box shows, as a desktop's
//     log-out does, and nothing is pressed.

#include "lib.hpp"

#include "ai/service.hpp"
#include "commands/dispatcher.hpp"
#include "shell/main_thread.hpp"
#include "shell_core/bridge.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "support/standin.hpp"

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>

using namespace folvyn;

namespace {

constexpr guint picture_delay_ms = 1500;

std::string g_picture;
std::string g_key_script;

WebKitWebView* find_view()
{
    GList* windows = gtk_window_list_toplevels();
    WebKitWebView* view = nullptr;
    for (GList* item = windows; item && !view; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child && WEBKIT_IS_WEB_VIEW(child))
            view = WEBKIT_WEB_VIEW(child);
    }
    g_list_free(windows);
    return view;
}

void quit(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

void save_picture_and_quit()
{
    g_timeout_add(
        picture_delay_ms,
        [](gpointer) -> gboolean {
            webkit_web_view_get_snapshot(
                find_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                [](GObject* view, GAsyncResult* result, gpointer) {
                    GError* error = nullptr;
                    cairo_surface_t* surface =
                        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
                    if (!surface) {
                        std::fprintf(stderr, "snapshot failed: %s\n", error ? error->message : "unknown");
                        quit(1);
                    }
                    cairo_surface_write_to_png(surface, g_picture.c_str());
                    cairo_surface_destroy(surface);
                    quit(0);
                },
                nullptr);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// Runs in the page while the catalog is locked: a second list_projects waits
// behind the first; meanwhile the opener refusal (main thread), the refusal
// of an unknown command and an event sent by the back end ("probe_emit", a
// command of this program) must reach the page.
constexpr const char* busy_script = R"JS(
  let listed = false;
  window.folvyn.invoke("list_projects", { page: 0, pageSize: 5 }).then(() => { listed = true; }, () => { listed = true; });
  const started = performance.now();
  const refusal = await window.folvyn.opener.openUrl("https://evil.test/").catch((e) => e);
  const serviceMs = Math.round(performance.now() - started);
  const unknown = await window.folvyn.invoke("no_such_command").catch((e) => e);
  const event = await new Promise((resolve) => {
    const stop = window.folvyn.listen("agent-step", (payload) => { stop(); resolve(payload); });
    window.folvyn.invoke("probe_emit");
  });
  const totalMs = Math.round(performance.now() - started);
  return JSON.stringify({ refusal, serviceMs, unknown, event, totalMs, listedMeanwhile: listed });
)JS";

// A page script that replaces every global the bridge could call through
// and records what passes them: the per-run key (64 hex digits) must not.
constexpr const char* key_script = R"JS(
  const seen = [];
  const record = (value) => { try { seen.push(String(value)); } catch (e) {} };
  const stringify = JSON.stringify;
  JSON.stringify = function (...args) { record(args[0] && args[0].key); const text = stringify(...args); record(text); return text; };
  Object.defineProperty(Object.prototype, "key", { set(value) { record(value); }, get() { return undefined; }, configurable: true });
  const slice = String.prototype.slice;
  String.prototype.slice = function (...args) { record(this); return slice.apply(this, args); };
  const apply = Reflect.apply;
  Reflect.apply = function (f, self, args) { record(args && args[0]); return apply(f, self, args); };
  const handler = window.webkit.messageHandlers.folvyn;
  const proto = Object.getPrototypeOf(handler);
  const post = proto.postMessage;
  try { proto.postMessage = function (text) { record(text); return post.call(this, text); }; } catch (e) {}
  try { handler.postMessage = function (text) { record(text); return post.call(this, text); }; } catch (e) {}
  const info = await window.folvyn.invoke("platform_info", { probe: true });
  const leaked = seen.some((text) => /[0-9a-f]{64}/.test(text));
  delete Object.prototype.key;
  // The interface's style sheet was taken ("nosniff" answers need their type).
  const background = getComputedStyle(document.body).backgroundColor;
  // A picture streamed by the asset protocol.
  const picture = new Image();
  picture.src = window.folvyn.assetUrl(PICTURE);
  const width = await picture.decode().then(() => picture.naturalWidth, () => 0);
  return stringify({ answered: info.os, leaked, background, width });
)JS";

// Opens a book the way a remembered screen does: stored, then the page reloads.
std::string g_open_book_script;

void run_script(const char* script, const char* label)
{
    static const char* s_label;
    s_label = label;
    webkit_web_view_call_async_javascript_function(
        find_view(), script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!value) {
                std::fprintf(stderr, "the page's script failed: %s\n", error ? error->message : "unknown");
                quit(1);
            }
            char* text = jsc_value_to_string(value);
            std::printf("%s %s\n", s_label, text);
            g_free(text);
            quit(0);
        },
        nullptr);
}

// Renames the open book as typing does, through the field's own input event.
constexpr const char* rename_script = R"JS(
  document.querySelector(".book-title").click();
  await new Promise((resolve) => setTimeout(resolve, 100));
  const input = document.querySelector(".book-title-input");
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  setValue.call(input, input.value + " Closed");
  input.dispatchEvent(new Event("input", { bubbles: true }));
  return "typed";
)JS";

GtkWindow* find_window()
{
    GtkWidget* view = GTK_WIDGET(find_view());
    return view ? GTK_WINDOW(gtk_widget_get_toplevel(view)) : nullptr;
}

// Types into the book's name, then asks the window to close as its close button does
// (with `closing` false, it only types).
void rename_and_close(bool closing = true)
{
    static bool s_closing;
    s_closing = closing;
    webkit_web_view_call_async_javascript_function(
        find_view(), rename_script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!value) {
                std::fprintf(stderr, "the page's script failed: %s\n", error ? error->message : "unknown");
                quit(1);
            }
            g_object_unref(value);
            std::printf("typed\n");
            std::fflush(stdout);
            if (s_closing)
                gtk_window_close(find_window());
        },
        nullptr);
}

std::atomic<bool> g_refuse_saves{false};

// The window's message box, when one is shown.
GtkWidget* find_message_box()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* box = nullptr;
    for (GList* item = windows; item && !box; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            box = GTK_WIDGET(item->data);
    }
    g_list_free(windows);
    return box;
}

// Waits for the header's note that the book is not saved and answers its reason.
constexpr const char* header_script = R"JS(
  for (let i = 0; i < 200; i++) {
    const note = document.querySelector(".not-saved");
    if (note) return note.title;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return "none";
)JS";

std::string one_line(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Answers "no" to the window's question, then lets saves through and closes again.
void keep_open_then_close()
{
    static int s_waited = 0;
    s_waited = 0;
    g_timeout_add(
        100,
        [](gpointer) -> gboolean {
            GtkWidget* box = find_message_box();
            if (!box) {
                if (++s_waited < 150)
                    return G_SOURCE_CONTINUE;
                std::printf("closed without asking\n");
                quit(1);
            }
            char* text = nullptr;
            g_object_get(box, "text", &text, nullptr);
            std::printf("asked %s\n", one_line(text ? text : "").c_str());
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
            g_timeout_add(
                500,
                [](gpointer) -> gboolean {
                    if (!find_window()) {
                        std::printf("closed after no\n");
                        quit(1);
                    }
                    std::printf("kept open\n");
                    std::fflush(stdout);
                    g_refuse_saves = false;
                    gtk_window_close(find_window());
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// Once the page says the book is not saved, asks the window to close.
void close_when_not_saved()
{
    webkit_web_view_call_async_javascript_function(
        find_view(), header_script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!value) {
                std::fprintf(stderr, "the page's script failed: %s\n", error ? error->message : "unknown");
                quit(1);
            }
            char* text = jsc_value_to_string(value);
            std::printf("header %s\n", text);
            std::fflush(stdout);
            g_free(text);
            g_object_unref(value);
            gtk_window_close(find_window());
            keep_open_then_close();
        },
        nullptr);
}

// The page asks the book's assistant, as its Send does.
std::string g_turn_script;

// A model whose reply never comes: its request is the moment a turn waits,
// and the process is then told to end.
std::unique_ptr<test::StandIn> signalling_model()
{
    auto model = std::make_unique<test::StandIn>();
    model->post(".*", [](const httplib::Request&, httplib::Response&) {
        std::printf("asked\n");
        std::fflush(stdout);
        ::kill(::getpid(), SIGTERM);
        std::promise<void>().get_future().wait();
    });
    model->start();
    ai::AiService service = ai::ai_service();
    service.openai_url = model->url();
    ai::set_ai_service(service);
    return model;
}

// Sends commands of both kinds (the catalog's, run on the commands' thread,
// and platform_info) as soon as the page's bridge is there.
constexpr const char* burst_script = R"JS(
  if (!window.folvyn) return "loading";
  for (let i = 0; i < 20; i++) window.folvyn.invoke("list_projects", { page: 0, pageSize: 5 }).catch(() => {});
  window.folvyn.invoke("platform_info").catch(() => {});
  return "sent";
)JS";

// How long the box waits for a page that never sends.
constexpr gint64 refused_wait_us = 4 * G_USEC_PER_SEC;

struct RefusedStart {
    GtkWidget* box = nullptr;
    gint64 deadline = 0;
    bool asking = false; // a script of the page is running
    bool done = false;
};

RefusedStart g_refused;
bool g_refused_term = false;

// Presses the box's OK as a click does.
void press_ok(const char* page)
{
    if (g_refused.done)
        return;
    g_refused.done = true;
    std::fprintf(stderr, "the page: %s\n", page);
    std::fflush(stderr);
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(g_refused.box), GTK_RESPONSE_OK);
    if (ok)
        gtk_button_clicked(GTK_BUTTON(ok));
    else
        gtk_dialog_response(GTK_DIALOG(g_refused.box), GTK_RESPONSE_OK);
}

void ask_page(const char* script, void (*then)(const char* answer))
{
    g_refused.asking = true;
    webkit_web_view_call_async_javascript_function(find_view(), script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer then) {
            g_refused.asking = false;
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            std::string answer = "ended";
            if (value) {
                char* text = jsc_value_to_string(value);
                answer = text ? text : "";
                g_free(text);
                g_object_unref(value);
            } else if (error) {
                g_error_free(error);
            }
            reinterpret_cast<void (*)(const char*)>(then)(answer.c_str());
        },
        reinterpret_cast<gpointer>(then));
}

// Runs in whichever loop turns: the message box's own.
gboolean watch_refused_start(gpointer)
{
    if (g_refused.done)
        return G_SOURCE_REMOVE;
    if (!g_refused.box) {
        g_refused.box = find_message_box();
        if (!g_refused.box)
            return G_SOURCE_CONTINUE;
        char* text = nullptr;
        g_object_get(g_refused.box, "text", &text, nullptr);
        std::printf("box %s\n", text ? text : "");
        std::fflush(stdout);
        g_free(text);
        g_refused.deadline = g_get_monotonic_time() + refused_wait_us;
        if (g_refused_term) {
            g_refused.done = true;
            ::kill(::getpid(), SIGTERM);
            return G_SOURCE_REMOVE;
        }
    }
    if (g_get_monotonic_time() > g_refused.deadline) {
        press_ok("never sent");
        return G_SOURCE_REMOVE;
    }
    if (g_refused.asking || !find_view())
        return G_SOURCE_CONTINUE;
    ask_page(burst_script, [](const char* answer) {
        if (std::strcmp(answer, "sent") != 0) {
            if (std::strcmp(answer, "loading") != 0)
                press_ok(answer);
            return;
        }
        // The page's messages reach the program before the answer of a later script.
        ask_page("return 'sent';", [](const char* answer) { press_ok(answer); });
    });
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "answer" && argc >= 3) && mode != "busy" && mode != "key" && !(mode == "book" && argc >= 4) &&
        !(mode == "close" && argc >= 3) && !(mode == "unsaved" && argc >= 3) && mode != "size" &&
        !(mode == "turn" && argc >= 3) && mode != "refused") {
        std::fprintf(stderr,
            "usage: window_probe answer <command> [<picture.png>] | window_probe busy | window_probe key "
            "<picture> | window_probe book <id> <picture.png> | window_probe close <id> | window_probe unsaved <id> | "
            "window_probe size | "
            "window_probe turn <id> | window_probe refused\n");
        return 2;
    }
    std::unique_ptr<test::StandIn> model;
    if (mode == "turn") {
        model = signalling_model();
        std::string id;
        append_json_string(id, argv[2]);
        g_turn_script = "window.folvyn.invoke(\"book_agent_chat\", { id: " + id +
            ", sessionId: \"s1\", message: \"How many pages?\", powers: { look: false, draw: false, browse: false }, "
            "turnId: \"t1\" }).catch(() => {});";
    }
    std::string watched = mode == "answer" ? argv[2] : mode == "busy" ? "list_projects" : "platform_info";
    bool opens_book = mode == "book" || mode == "close" || mode == "unsaved";
    g_refuse_saves = mode == "unsaved";
    if (opens_book) {
        std::string screen = "{\"kind\":\"project\",\"id\":" +
            [&] {
                std::string quoted;
                append_json_string(quoted, argv[2]);
                return quoted;
            }() +
            "}";
        std::string stored;
        append_json_string(stored, screen);
        g_open_book_script = "window.localStorage.setItem(\"quelb.screen\", " + stored + "); window.location.reload();";
        if (mode == "book")
            g_picture = argv[3];
    }
    auto opened = std::make_shared<std::atomic<bool>>(false);
    if (mode == "answer" && argc > 3)
        g_picture = argv[3];
    if (mode == "key") {
        // The picture the page loads through the asset protocol: a file in
        // the run's "projects" folder.
        std::string path = argc > 2 ? argv[2] : "";
        std::string quoted;
        append_json_string(quoted, path);
        g_key_script = "const PICTURE = " + quoted + ";\n" + key_script;
    }

    if (mode == "refused") {
        g_refused_term = argc > 2 && std::string_view(argv[2]) == "term";
        g_timeout_add(100, watch_refused_start, nullptr);
    }

    auto dispatcher = std::make_shared<const commands::Dispatcher>(commands::build_dispatcher());
    auto seen = std::make_shared<std::atomic<bool>>(false);
    auto on_command_thread = [dispatcher](std::string_view name) { return dispatcher->is_synchronous(name); };
    run(
        [dispatcher, watched, mode, opens_book, seen, opened](app::App& app, app::CommandMessage message) {
            if (message.name == "save_project" && g_refuse_saves) {
                static std::atomic<bool> s_refused{false};
                app::respond_error(message, "Database or disk is full");
                if (!s_refused.exchange(true))
                    shell::post_to_main([] { close_when_not_saved(); });
                return;
            }
            if (message.name == "probe_emit") {
                app.emit("agent-step", "{\"probe\":true}");
                app::respond_ok(message, "null");
                return;
            }
            if (opens_book && message.name == "platform_info" && !opened->exchange(true)) {
                shell::post_to_main([] {
                    webkit_web_view_evaluate_javascript(
                        find_view(), g_open_book_script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
                });
            } else if (opens_book && message.name == "page_preview" && !seen->exchange(true)) {
                auto reply = message.reply;
                message.reply = std::make_shared<app::ReplyChannel>([reply, mode](app::Reply answer) {
                    std::printf("page_preview %s\n", answer.ok ? "ok" : "failed");
                    std::fflush(stdout);
                    reply->send(answer);
                    if (mode == "close" || mode == "unsaved")
                        shell::post_to_main([mode] { rename_and_close(mode == "close"); });
                    else
                        shell::post_to_main([] { save_picture_and_quit(); });
                });
            } else if (mode == "turn" && message.name == watched && !seen->exchange(true)) {
                shell::post_to_main([] {
                    webkit_web_view_evaluate_javascript(
                        find_view(), g_turn_script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
                });
            } else if (mode == "size" && message.name == watched && !seen->exchange(true)) {
                shell::post_to_main([] {
                    int width = 0, height = 0;
                    gtk_window_get_size(find_window(), &width, &height);
                    std::printf("size %dx%d\n", width, height);
                    quit(0);
                });
            } else if (!opens_book && message.name == watched && !seen->exchange(true)) {
                if (mode == "busy") {
                    shell::post_to_main([] { run_script(busy_script, "busy"); });
                } else if (mode == "key") {
                    shell::post_to_main([] { run_script(g_key_script.c_str(), "key"); });
                } else {
                    auto reply = message.reply;
                    message.reply = std::make_shared<app::ReplyChannel>([reply, watched](app::Reply answer) {
                        std::printf("%s %s\n", watched.c_str(), shell_core::reply_envelope(answer).c_str());
                        std::fflush(stdout);
                        reply->send(answer);
                        shell::post_to_main([] { g_picture.empty() ? quit(0) : save_picture_and_quit(); });
                    });
                }
            }
            dispatcher->invoke(app, std::move(message));
        },
        on_command_thread, dispatcher->job_bodies());
}
