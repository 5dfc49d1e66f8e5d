/*
 * Puts text, a PNG picture and a file list on the clipboard in turn and checks what comes back,
 * the files through GTK's URI request instead of the service.
 */
#include "base/error.hpp"
#include "shell/gtk_clipboard.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

using namespace folvyn;

// Needs a display: CTest runs this program under Xvfb (shell_gtk_clipboard).
TEST(GtkClipboard, TextPicturesAndFiles)
{
    if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr))
        FAIL() << "no display";
    ASSERT_TRUE(g_main_context_acquire(nullptr)); // this thread plays the main thread
    shell::GtkClipboardService clipboard;

    clipboard.set_text("Coloring book — ٣ pages");
    EXPECT_EQ(clipboard.text(), "Coloring book — ٣ pages");

    // A 2x1 RGB picture made by GdkPixbuf, round-tripped as PNG.
    GdkPixbuf* source = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 1);
    // The colour is read as RGBA: 0xff800000 gives red 0xff and green 0x80, the two bytes checked
    // after the round trip. Without an alpha channel the last byte is ignored.
    gdk_pixbuf_fill(source, 0xff800000);
    gchar* buffer = nullptr;
    gsize size = 0;
    // The first nullptr is the error slot; the second ends the option list.
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(source, &buffer, &size, "png", nullptr, nullptr));
    clipboard.set_png(std::vector<std::uint8_t>(buffer, buffer + size));
    g_free(buffer);
    g_object_unref(source);
    auto png = clipboard.png();
    ASSERT_TRUE(png);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png->data(), png->size(), nullptr));
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    // The loader owns this pixbuf, so it must outlive the pixel reads below.
    GdkPixbuf* back = gdk_pixbuf_loader_get_pixbuf(loader);
    EXPECT_EQ(gdk_pixbuf_get_width(back), 2);
    EXPECT_EQ(gdk_pixbuf_get_pixels(back)[0], 0xff);
    EXPECT_EQ(gdk_pixbuf_get_pixels(back)[1], 0x80);
    g_object_unref(loader);

    EXPECT_THROW(clipboard.set_png({1, 2, 3}), Error);

    clipboard.set_files({"/tmp/a skill.md", "/tmp/schema.json"});
    gchar** uris = gtk_clipboard_wait_for_uris(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_TRUE(uris);
    EXPECT_STREQ(uris[0], "file:///tmp/a%20skill.md");
    EXPECT_STREQ(uris[1], "file:///tmp/schema.json");
    // The array is null-terminated, so this shows that exactly two URIs came back.
    EXPECT_EQ(uris[2], nullptr);
    g_strfreev(uris);
    g_main_context_release(nullptr);
}
