#include "shell/gtk_handles.hpp"

#include "base/error.hpp"

#include <string>

namespace folvyn::shell {

GObjectPtr<GdkPixbuf> pixbuf_from_png(std::span<const std::uint8_t> png)
{
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    GError* raw = nullptr;
    const bool written = loader && gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw);
    // A loader must be closed before it goes, whether or not the data was read.
    const bool closed = loader && gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr);
    GErrorPtr error(raw);
    GdkPixbuf* picture = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!picture)
        throw Error(error ? std::string(error->message) : std::string("not a PNG picture"));
    return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(picture)));
}

} // namespace folvyn::shell
