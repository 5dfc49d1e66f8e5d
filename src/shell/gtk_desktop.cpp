/*
 * Shows GTK file choosers and message boxes, and passes addresses to the user's programs. The
 * dialog functions return as soon as the dialog is shown; the answer arrives later through a
 * response signal, whose connection owns the callback. Cancelling is an ordinary answer: an empty
 * list, an empty optional or false. Revealing a path works differently, with a blocking D-Bus call
 * first and the opener as its fallback.
 */
#include "shell/gtk_desktop.hpp"

#include "base/error.hpp"
#include "shell/gtk_handles.hpp"
#include "shell/user_launch.hpp"

#include <gio/gio.h>

#include <memory>

namespace folvyn::shell {

namespace fs = std::filesystem;
using shell_core::DialogFilter;

namespace {

// Turns each filter into glob patterns, one per extension. Filters without extensions are skipped,
// as they would match nothing.
void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters)
{
    for (const DialogFilter& spec : filters) {
        if (spec.extensions.empty())
            continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        // A filter without a name is shown under its first extension.
        gtk_file_filter_set_name(filter, spec.name.empty() ? spec.extensions.front().c_str() : spec.name.c_str());
        for (const std::string& ext : spec.extensions) {
            if (ext == "*") {
                gtk_file_filter_add_pattern(filter, "*");
                continue;
            }
            // Match the extension whatever its case ("*.[pP][nN][gG]").
            std::string pattern = "*.";
            // Other characters are copied as they are, so "tar.gz" becomes
            // "*.[tT][aA][rR].[gG][zZ]".
            for (unsigned char c : ext) {
                if (g_ascii_isalpha(c))
                    pattern += std::string("[") + char(g_ascii_tolower(c)) + char(g_ascii_toupper(c)) + "]";
                else
                    pattern += char(c);
            }
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter); // takes the floating reference
    }
}

// The caller of gtk_file_chooser_get_filenames owns both the list and its strings: each string is
// freed once copied, and g_slist_free then drops the nodes.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser)
{
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item; item = item->next) {
        GCharPtr name(static_cast<char*>(item->data));
        paths.emplace_back(name.get());
    }
    g_slist_free(files);
    return paths;
}

// Connects a signal to a trampoline that receives the callback as its user
// data; the connection owns the callback and frees it when it goes.
template <class Signature>
void connect_owned(gpointer instance, const char* signal, GCallback trampoline, std::function<Signature> callback)
{
    using Callback = std::function<Signature>;
    g_signal_connect_data(
        instance, signal, trampoline, std::make_unique<Callback>(std::move(callback)).release(),
        +[](gpointer data, GClosure*) { std::unique_ptr<Callback> owned(static_cast<Callback*>(data)); },
        GConnectFlags(0));
}

// Runs a native file chooser and hands its response to done; the chooser is
// released after the callback.
void run_chooser(GtkFileChooserNative* native, std::function<void(GtkFileChooser*, bool)> done)
{
    connect_owned(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* callback = static_cast<std::function<void(GtkFileChooser*, bool)>*>(data);
        // Takes over the reference from gtk_file_chooser_native_new. It has to last through the
        // callback, which still reads the chosen names from the chooser.
        GObjectPtr<GtkNativeDialog> chooser(dialog); // released after the callback
        (*callback)(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
    }),
        std::move(done));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// Points the chooser at default_path, which may be a folder or a file that need not exist. For
// "/home/me/notes.txt" with no such folder, the chooser starts in /home/me, and a save dialog also
// proposes "notes.txt". A bare "notes.txt" sets just the name.
void set_start_folder(GtkFileChooser* chooser, const std::string& default_path, bool name_allowed)
{
    if (default_path.empty())
        return;
    fs::path path(default_path);
    std::error_code error;
    // The error_code overload does not throw on a path that cannot be examined; it counts as not
    // being a folder.
    if (fs::is_directory(path, error)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    if (path.has_parent_path() && fs::is_directory(path.parent_path(), error))
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    // Runs even when the parent folder was not found, so the proposed name is kept.
    if (name_allowed && path.has_filename())
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

} // namespace

void GtkDesktop::open_dialog(
    const shell_core::OpenDialogOptions& options, std::function<void(std::vector<std::string>)> done)
{
    GtkFileChooserAction action =
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title =
        options.title.empty() ? (options.directory ? "Choose a folder" : "Open") : options.title.c_str();
    // The null labels let GTK choose its default texts for the two buttons.
    GtkFileChooserNative* native = gtk_file_chooser_native_new(title, m_parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    if (!options.directory)
        add_filters(chooser, options.filters);
    // No name is passed on, because GTK accepts a proposed name only in choosers that save.
    set_start_folder(chooser, options.default_path, false);
    run_chooser(native, [done = std::move(done)](GtkFileChooser* chooser, bool accepted) {
        done(accepted ? chosen_paths(chooser) : std::vector<std::string>{});
    });
}

void GtkDesktop::save_dialog(
    const shell_core::SaveDialogOptions& options, std::function<void(std::optional<std::string>)> done)
{
    const char* title = options.title.empty() ? "Save" : options.title.c_str();
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title, m_parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    // GTK asks before an existing file is chosen, so done receives a name the user has agreed to
    // replace.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, options.filters);
    set_start_folder(chooser, options.default_path, true);
    run_chooser(native, [done = std::move(done)](GtkFileChooser* chooser, bool accepted) {
        std::vector<std::string> paths = accepted ? chosen_paths(chooser) : std::vector<std::string>{};
        // An accepted dialog can still yield no local path; that is reported like a cancel.
        done(paths.empty() ? std::nullopt : std::optional(paths.front()));
    });
}

void show_message_box(
    GtkWindow* parent, const shell_core::MessageOptions& options, bool question, std::function<void(bool)> done)
{
    GtkMessageType type = question                         ? GTK_MESSAGE_QUESTION
        : options.kind == shell_core::MessageKind::warning ? GTK_MESSAGE_WARNING
        : options.kind == shell_core::MessageKind::error   ? GTK_MESSAGE_ERROR
                                                           : GTK_MESSAGE_INFO;
    // A question marked as a warning shows the warning icon; one marked as an error keeps the
    // question icon.
    if (question && options.kind == shell_core::MessageKind::warning)
        type = GTK_MESSAGE_WARNING;
    // The text goes through "%s" so that a percent sign in it is shown and not read as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
            question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", options.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), options.title.empty() ? "Folvyn" : options.title.c_str());
    connect_owned(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        auto* callback = static_cast<std::function<void(bool)>*>(data);
        // Closing the box by its window frame or with Escape sends another response, which counts
        // as no.
        bool yes = response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK;
        // The box goes away before the callback runs, so a callback that opens another one does
        // not stack them. The running signal emission still holds the closure, which keeps
        // callback valid after the destroy.
        gtk_widget_destroy(GTK_WIDGET(dialog));
        (*callback)(yes);
    }),
        std::move(done));
    gtk_widget_show_all(dialog);
}

void GtkDesktop::message_dialog(const shell_core::MessageOptions& options, std::function<void()> done)
{
    // There is no choice to report, so the adapter drops the bool.
    show_message_box(m_parent, options, false, [done = std::move(done)](bool) { done(); });
}

void GtkDesktop::confirm_dialog(const shell_core::MessageOptions& options, std::function<void(bool)> done)
{
    show_message_box(m_parent, options, true, std::move(done));
}

void GtkDesktop::open_with_system(const std::string& uri)
{
    try {
        open_in_users_program(uri);
    } catch (const Error& error) {
        // Adds the address to the message, which the caller would otherwise have to do.
        throw Error("could not open " + uri + ": " + error.what());
    }
}

// Blocks the calling thread while it waits for the file manager, for up to the 5000 ms given to
// the call.
void GtkDesktop::reveal_in_folder(const fs::path& path)
{
    // The file manager's D-Bus interface selects the item; without one, the
    // folder that holds it is opened instead.
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    GError* raw = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr bus_error(raw);
    if (bus) {
        // The "^as" in the format below reads a C string array, which must end with a null
        // pointer.
        const gchar* uris[] = {uri.get(), nullptr};
        // GLib expects the error location to be null on entry.
        raw = nullptr;
        CPtr<GVariant, g_variant_unref> result(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1",
            "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
            g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
        GErrorPtr call_error(raw);
        // Any reply counts as success. A missing bus, an absent file manager or a timeout falls
        // through to opening the folder, and the error is freed without being reported.
        if (result)
            return;
    }
    // A folder is opened itself, while for "/a/b.txt" it is "/a" that opens, with nothing
    // selected.
    fs::path folder = fs::is_directory(path) ? path : path.parent_path();
    GObjectPtr<GFile> parent(g_file_new_for_path(folder.c_str()));
    GCharPtr parent_uri(g_file_get_uri(parent.get()));
    open_with_system(parent_uri.get());
}

} // namespace folvyn::shell
