/*
 * Moves text, PNG pictures and file lists between the program and the GTK clipboard. The methods
 * wrap their GTK calls in a lambda for on_main, which carries the result or exception back to the
 * calling thread. Reading yields an empty optional when the clipboard has nothing of the wanted
 * kind. File lists differ from the rest: they are handed over as callbacks plus data, which GTK
 * keeps until the clipboard contents are replaced.
 */
#include "shell/gtk_clipboard.hpp"

#include "base/error.hpp"
#include "shell/gtk_handles.hpp"
#include "shell/main_thread.hpp"
#include "shell_core/services.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace folvyn::shell {

namespace {

// Runs work on the main thread and returns its result (or rethrows its error).
template <class F>
auto on_main(F work) -> decltype(work())
{
    // Posting and then waiting on the main thread would block the very loop that has to run the
    // work.
    if (g_main_context_is_owner(g_main_context_default()))
        return work();
    using Result = decltype(work());
    // Shared because a promise cannot be copied, while the posted closure holds it as well as this
    // frame.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    post_to_main([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise->set_value();
            } else {
                promise->set_value(work());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    // Blocks until the work has run, so callers may capture their arguments by reference.
    return future.get();
}

GtkClipboard* system_clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// These values come back as info in the callback that supplies the data.
enum FileTarget : guint { uri_list, gnome_copied_files, plain_text };

struct FileList {
    std::string uris; // "file:///a\r\nfile:///b\r\n"
    std::string gnome; // "copy\nfile:///a\nfile:///b"
};

} // namespace

void GtkClipboardService::set_text(const std::string& text)
{
    on_main([&] { gtk_clipboard_set_text(system_clipboard(), text.c_str(), gint(text.size())); });
}

std::optional<std::string> GtkClipboardService::text()
{
    return on_main([]() -> std::optional<std::string> {
        // GTK runs the main loop while it waits for the owner of the clipboard, so other events
        // may be handled before this returns.
        GCharPtr text(gtk_clipboard_wait_for_text(system_clipboard()));
        if (!text)
            return std::nullopt;
        return std::string(text.get());
    });
}

void GtkClipboardService::set_png(const std::vector<std::uint8_t>& png)
{
    on_main([&] {
        GObjectPtr<GdkPixbuf> picture;
        try {
            picture = pixbuf_from_png(png);
        } catch (const Error& error) {
            throw Error(std::string("the picture cannot be put on the clipboard: ") + error.what());
        }
        gtk_clipboard_set_image(system_clipboard(), picture.get());
    });
}

std::optional<std::vector<std::uint8_t>> GtkClipboardService::png()
{
    return on_main([]() -> std::optional<std::vector<std::uint8_t>> {
        GObjectPtr<GdkPixbuf> picture(gtk_clipboard_wait_for_image(system_clipboard()));
        if (!picture)
            return std::nullopt;
        gchar* raw_buffer = nullptr;
        gsize size = 0;
        GError* raw_error = nullptr;
        const bool saved = gdk_pixbuf_save_to_buffer(picture.get(), &raw_buffer, &size, "png", &raw_error, nullptr);
        // Both results get owners before the check, so the throw below frees them too.
        GCharPtr buffer(raw_buffer);
        GErrorPtr error(raw_error);
        if (!saved)
            throw Error(std::string("the picture on the clipboard cannot be read: ") +
                (error ? error->message : "unknown error"));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.get());
        return std::vector<std::uint8_t>(bytes, bytes + size);
    });
}

void GtkClipboardService::set_files(const std::vector<std::filesystem::path>& files)
{
    auto list = std::make_shared<FileList>();
    // The first line names the operation; each address then brings its own leading newline, so the
    // text ends without one. The uri-list form ends every line with CRLF instead.
    list->gnome = "copy";
    for (const auto& file : files) {
        // Made absolute because a relative path would mean nothing to the program that pastes it.
        std::string uri = shell_core::file_uri(std::filesystem::absolute(file));
        list->uris += uri + "\r\n";
        list->gnome += "\n" + uri;
    }
    on_main([list] {
        auto copy = std::make_unique<FileList>(*list);
        static const GtkTargetEntry targets[] = {
            {const_cast<gchar*>("text/uri-list"), 0, uri_list},
            {const_cast<gchar*>("x-special/gnome-copied-files"), 0, gnome_copied_files},
            {const_cast<gchar*>("UTF8_STRING"), 0, plain_text},
        };
        bool owned = gtk_clipboard_set_with_data(
            system_clipboard(), targets, G_N_ELEMENTS(targets),
            [](GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
                const auto* list = static_cast<const FileList*>(data);
                // Plain text shares the uri-list form, so pasting into a text field gives one
                // address per line.
                const std::string& text = info == gnome_copied_files ? list->gnome : list->uris;
                // The 8 is the number of bits per unit: the data is a run of bytes.
                gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                    reinterpret_cast<const guchar*>(text.data()), gint(text.size()));
            },
            [](GtkClipboard*, gpointer data) { std::unique_ptr<FileList> owned(static_cast<FileList*>(data)); },
            copy.get());
        // On failure GTK ignores both callbacks, so copy still owns the list and frees it during
        // the throw.
        if (!owned)
            throw Error("another program is holding the clipboard");
        copy.release(); // the clear function frees it
    });
}

} // namespace folvyn::shell
