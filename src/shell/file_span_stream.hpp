#pragma once

#include "shell/gtk_handles.hpp"

#include <gio/gio.h>

#include <cstdint>

namespace folvyn::shell {

// An input stream over count bytes of an open file from offset first, read
// in the reader's own pieces (WebKit asks for a few KiB at a time), so a
// file of any size is served without holding it in memory. Takes ownership
// of fd, which is closed with the stream.
GObjectPtr<GInputStream> file_span_stream(int fd, std::uint64_t first, std::uint64_t count);

} // namespace folvyn::shell
