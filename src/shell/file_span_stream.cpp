/*
 * Serves a byte range of an open descriptor as a GObject input stream. The factory creates an
 * object with an empty span, then sets its three fields before handing it out. A successful read
 * moves next forward and remaining down by the same amount, so their sum stays the end of the
 * range. Closing and finalizing share one function.
 */
#include "shell/file_span_stream.hpp"

#include <cerrno>
#include <unistd.h>

// A minimal GInputStream subclass: GIO's default asynchronous read runs
// read_fn on its worker threads, so a slow disk never holds the main thread.

struct FolvynFileSpanStream {
    GInputStream parent;
    int fd;
    std::uint64_t next;
    std::uint64_t remaining;
};

struct FolvynFileSpanStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(FolvynFileSpanStream, folvyn_file_span_stream, G_TYPE_INPUT_STREAM)

namespace {

FolvynFileSpanStream* span_stream(GInputStream* stream) { return reinterpret_cast<FolvynFileSpanStream*>(stream); }

gssize read_span(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error)
{
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
        return -1;
    FolvynFileSpanStream* self = span_stream(stream);
    // With count 4096 and remaining 100 this asks for 100 bytes; at remaining 0 the read returns
    // 0, which GIO takes as end of stream.
    gsize wanted = gsize(std::min<std::uint64_t>(count, self->remaining));
    if (wanted == 0)
        return 0;
    for (;;) {
        // pread takes its own offset, so the descriptor's file position is neither used nor moved.
        ssize_t got = pread(self->fd, buffer, wanted, off_t(self->next));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, since the calls that build the error may change errno.
            int code = errno;
            g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
            return -1;
        }
        if (got == 0) { // the file became shorter while it was served
            // Returning 0 here would look like a normal end and hide the missing bytes.
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the file ended early");
            return -1;
        }
        self->next += std::uint64_t(got);
        self->remaining -= std::uint64_t(got);
        return got;
    }
}

gboolean close_span(GInputStream* stream, GCancellable*, GError**)
{
    FolvynFileSpanStream* self = span_stream(stream);
    if (self->fd >= 0)
        ::close(self->fd);
    // Makes a second call do nothing; finalize calls this again after an explicit close.
    self->fd = -1;
    return TRUE;
}

} // namespace

static void folvyn_file_span_stream_finalize(GObject* object)
{
    close_span(G_INPUT_STREAM(object), nullptr, nullptr);
    G_OBJECT_CLASS(folvyn_file_span_stream_parent_class)->finalize(object);
}

static void folvyn_file_span_stream_class_init(FolvynFileSpanStreamClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = folvyn_file_span_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = read_span;
    G_INPUT_STREAM_CLASS(klass)->close_fn = close_span;
}

static void folvyn_file_span_stream_init(FolvynFileSpanStream* self)
{
    // Zero is a valid descriptor, so "none" has to be -1.
    self->fd = -1;
    self->next = 0;
    self->remaining = 0;
}

namespace folvyn::shell {

GObjectPtr<GInputStream> file_span_stream(int fd, std::uint64_t first, std::uint64_t count)
{
    auto* stream = static_cast<FolvynFileSpanStream*>(g_object_new(folvyn_file_span_stream_get_type(), nullptr));
    stream->fd = fd;
    stream->next = first;
    stream->remaining = count;
    return GObjectPtr<GInputStream>(G_INPUT_STREAM(stream));
}

} // namespace folvyn::shell
