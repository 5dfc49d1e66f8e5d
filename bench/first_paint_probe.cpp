// Prints the wall-clock time (Unix epoch, milliseconds) of the first
// contentful paint of a window, then quits. bench/first_paint.sh compares
// the launch time with it. Usage:
//   first_paint_probe app       the program's own window, started as run() starts it
//   first_paint_probe minimal   a bare WebKitGTK window whose page loads one module script

#include "lib.hpp"

#include "commands/dispatcher.hpp"
#include "shell/main_thread.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace folvyn;

namespace {

// Resolves with the paint's time once the page has painted content.
constexpr const char* paint_time_script = R"JS(
  const entry = await new Promise((resolve) => {
    const found = performance.getEntriesByName("first-contentful-paint")[0];
    if (found) return resolve(found);
    new PerformanceObserver((list, observer) => {
      const paint = list.getEntriesByName("first-contentful-paint")[0];
      if (paint) { observer.disconnect(); resolve(paint); }
    }).observe({ type: "paint", buffered: true });
  });
  return Math.round(performance.timeOrigin + entry.startTime);
)JS";

// Walks the toplevel windows and stops at the first one whose direct child is a web view. A view
// nested deeper, for instance inside a box, is not found, and the result is null when no window
// matches.
WebKitWebView* find_view()
{
    GList* windows = gtk_window_list_toplevels();
    WebKitWebView* view = nullptr;
    for (GList* item = windows; item && !view; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child && WEBKIT_IS_WEB_VIEW(child))
            view = WEBKIT_WEB_VIEW(child);
    }
    // The caller owns the list but not the windows in it, so only the links are freed and the view
    // stays valid.
    g_list_free(windows);
    return view;
}

// Returns at once; the answer arrives later through the main loop, and the callback ends the
// process either way. It may be called before or after the paint, because the script first looks
// for a recorded entry and otherwise waits for one.
void print_paint_time_and_quit(WebKitWebView* view)
{
    webkit_web_view_call_async_javascript_function(
        view, paint_time_script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // The value is null when the script throws or its promise is rejected.
            if (!value) {
                std::fprintf(stderr, "no paint time: %s\n", error ? error->message : "unknown");
                _exit(1);
            }
            std::printf("%.0f\n", jsc_value_to_double(value));
            // _exit does not flush stdio buffers, so without this the number would be lost
            // whenever stdout is a pipe.
            std::fflush(stdout);
            _exit(0);
        },
        nullptr);
}

constexpr const char* minimal_page =
    "<!doctype html><html><head><script type=\"module\" src=\"/main.js\"></script></head><body></body></html>";
constexpr const char* minimal_script = "document.body.textContent = 'Hello';";

// Any path other than /main.js gets the page, which is how /index.html is answered.
void answer_minimal(WebKitURISchemeRequest* request, gpointer)
{
    std::string path = webkit_uri_scheme_request_get_path(request);
    bool script = path == "/main.js";
    const char* body = script ? minimal_script : minimal_page;
    // The stream reads the bytes in place and has no function to free them, which works because
    // both bodies are string literals that live as long as the program.
    GInputStream* stream = g_memory_input_stream_new_from_data(body, -1, nullptr);
    // The type matters: WebKit refuses a module script that is not served as JavaScript.
    webkit_uri_scheme_request_finish(request, stream, -1, script ? "text/javascript" : "text/html");
    g_object_unref(stream);
}

// Leaves only through _exit: the paint callback ends the process from inside gtk_main, and a main
// loop that ends without it gives status 1.
[[noreturn]] void run_minimal()
{
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_get_default();
    // The scheme has to be registered before the load below, which is answered through it.
    webkit_web_context_register_uri_scheme(context, "app", answer_minimal, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 940);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
        // The signal fires for several stages of a load; acting on the last one asks just once.
        if (event == WEBKIT_LOAD_FINISHED)
            print_paint_time_and_quit(v);
    }),
        nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
    gtk_main();
    _exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "minimal")
        run_minimal();
    if (mode != "app") {
        std::fprintf(stderr, "usage: first_paint_probe app|minimal\n");
        return 2;
    }
    // The page's first command shows its scripts run; the paint time is asked then.
    auto dispatcher = std::make_shared<const commands::Dispatcher>(commands::build_dispatcher());
    // Shared, so that copies of the handler see one flag, and atomic, so that one command wins
    // even if several arrive on different threads.
    auto asked = std::make_shared<std::atomic<bool>>(false);
    run(
        [dispatcher, asked](app::App& app, app::CommandMessage message) {
            // The first exchange returns false and posts the request; later ones return true and
            // skip it. GTK may only be used from the main thread, hence the post.
            if (!asked->exchange(true))
                shell::post_to_main([] { print_paint_time_and_quit(find_view()); });
            dispatcher->invoke(app, std::move(message));
        },
        [dispatcher](std::string_view name) { return dispatcher->is_synchronous(name); }, dispatcher->job_bodies());
}
