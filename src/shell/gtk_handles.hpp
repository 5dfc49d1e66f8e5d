#pragma once

// Owning pointers for the GLib and GDK handles the shell holds, and the one
// PNG reader for pictures handed to GTK.

#include "base/cptr.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

namespace folvyn::shell {

using GErrorPtr = CPtr<GError, g_error_free>;
using GCharPtr = CPtr<gchar, g_free>;
template <class T>
using GObjectPtr = CPtr<T, g_object_unref>;

// A picture decoded from PNG bytes; throws folvyn::Error with the decoder's
// reason ("not a PNG picture" when it gives none).
GObjectPtr<GdkPixbuf> pixbuf_from_png(std::span<const std::uint8_t> png);

} // namespace folvyn::shell
