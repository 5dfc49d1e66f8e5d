/*
 * Writes ZIP archives through an atomically replaced file and reads archives back, turning
 * libzip's errors into exceptions. Adding an entry only registers a source; finish() makes libzip
 * pull the sources and push the archive through output_command into the ZipOutput, and commits the
 * file last. A write failure inside that callback is parked in the ZipOutput until finish()
 * rethrows it. For reading, a stream opened by entry index can be handed to either copying
 * function, which stops at the caller's limit.
 */
#include "bookzip/zip.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "model/refusal.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace folvyn::bookzip {

namespace fs = std::filesystem;

namespace {

// 1980-01-01 00:00:00 in MS-DOS form (APPNOTE.TXT 4.4.6): date 0x0021, time 0.
constexpr zip_uint16_t fixed_dos_date = 0x0021;
constexpr zip_uint16_t fixed_dos_time = 0x0000;
constexpr zip_uint32_t regular_file_mode = 0100644;
constexpr zip_uint32_t file_type_mask = 0170000;
constexpr zip_uint32_t symlink_type = 0120000;
constexpr zip_uint32_t deflate_level = 6;

std::string open_error_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

struct ZipOutput {
    explicit ZipOutput(const fs::path& target)
        : file(target)
    {
        zip_error_init(&error);
    }
    ~ZipOutput() { zip_error_fini(&error); }
    ZipOutput(const ZipOutput&) = delete;
    ZipOutput& operator=(const ZipOutput&) = delete;

    AtomicFile file;
    // The callback's last failure, which libzip fetches with ZIP_SOURCE_ERROR after it gets -1.
    zip_error_t error;
    std::exception_ptr write_failure; // the writer's own error, kept for finish()
};

namespace {

zip_int64_t output_error(ZipOutput& out, int code, int system_code)
{
    zip_error_set(&out.error, code, system_code);
    return -1;
}

// libzip's source protocol over the AtomicFile: the archive is written in
// order, with seeks back over local headers once an entry's sizes are known.
// A new archive has nothing to read, so the reading commands do nothing and
// the size query answers "no such file", which makes libzip start empty.
// Commit and rollback are finish()'s and the AtomicFile's to do.
zip_int64_t output_command(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    ZipOutput& out = *static_cast<ZipOutput*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        // The list is variadic and -1 ends it. The write commands must be in it, or libzip would
        // treat the source as read-only.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE,
            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT:
        return output_error(out, ZIP_ER_READ, ENOENT);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&out.error, data, length);
    case ZIP_SOURCE_WRITE:
        // An exception must not unwind through libzip's C frames, so it is caught here and libzip
        // sees only -1 with a general I/O error. The original, which says more, is kept for
        // finish().
        try {
            out.file.write(std::span(static_cast<const std::uint8_t*>(data), length));
        } catch (...) {
            out.write_failure = std::current_exception();
            return output_error(out, ZIP_ER_WRITE, EIO);
        }
        return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
        const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &out.error);
        if (!seek)
            return -1;
        if (::lseek(out.file.descriptor(), seek->offset, seek->whence) < 0)
            return output_error(out, ZIP_ER_SEEK, errno);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
        const off_t at = ::lseek(out.file.descriptor(), 0, SEEK_CUR);
        return at < 0 ? output_error(out, ZIP_ER_TELL, errno) : at;
    }
    case ZIP_SOURCE_REMOVE:
        // Asked only for an archive without entries, which is never written.
        return output_error(out, ZIP_ER_REMOVE, ENOTSUP);
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_FREE:
        return 0;
    default:
        return output_error(out, ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

ZipWriter::ZipWriter(const fs::path& target)
    : m_output(std::make_unique<ZipOutput>(target))
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(output_command, m_output.get(), &error);
    if (source)
        m_archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A source that could not be opened as an archive still belongs to this constructor, while an
    // opened one belongs to the archive. The reason is copied out before the error that owns its
    // text is released.
    if (!m_archive) {
        if (source)
            zip_source_free(source);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw_with_cause("cannot create " + target.string(), reason);
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter()
{
    // Discarding writes no archive. The pointer is null after a successful finish(), but a failed
    // zip_close leaves the archive open, and it is released here while the ZipOutput, the
    // callback's state, is still alive.
    if (m_archive)
        zip_discard(m_archive);
}

void ZipWriter::fail(std::string_view what) { throw Error(std::string(what) + ": " + zip_strerror(m_archive)); }

void ZipWriter::settle_entry(std::int64_t index, std::string_view name, Storage storage)
{
    if (index < 0)
        fail("cannot add " + std::string(name));
    auto at = static_cast<zip_uint64_t>(index);
    // The chain stops at the first failure, so fail() reports that call's error. The time comes
    // before the date in zip_file_set_dostime; without this call libzip would stamp a time of its
    // own, and equal inputs could give different archives. The mode goes in the upper 16 bits:
    // 0100644 is 0x81A4, stored as 0x81A40000.
    bool ok = zip_set_file_compression(m_archive, at, storage == Storage::stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                  storage == Storage::stored ? 0 : deflate_level) == 0 &&
        zip_file_set_dostime(m_archive, at, fixed_dos_time, fixed_dos_date, 0) == 0 &&
        zip_file_set_external_attributes(m_archive, at, 0, ZIP_OPSYS_UNIX, regular_file_mode << 16) == 0;
    if (!ok)
        fail("cannot add " + std::string(name));
}

void ZipWriter::add_bytes(std::string_view name, std::string bytes, Storage storage)
{
    // libzip keeps only the address of these bytes until zip_close, and the last argument 0 below
    // tells it not to free them. Each string has its own heap object because a growing vector
    // would move strings held directly, and a short string's characters move with it.
    m_buffers.push_back(std::make_unique<std::string>(std::move(bytes)));
    const std::string& kept = *m_buffers.back();
    zip_source_t* source = zip_source_buffer(m_archive, kept.data(), kept.size(), 0);
    if (!source)
        fail("cannot add " + std::string(name));
    std::string entry(name);
    // The archive owns the source once this succeeds; on -1 it stays with this method and must be
    // freed. A name already in the archive is an error, as the flags do not ask to overwrite.
    zip_int64_t index = zip_file_add(m_archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
        zip_source_free(source);
    settle_entry(index, name, storage);
}

void ZipWriter::add_file(std::string_view name, const fs::path& file, Storage storage)
{
    zip_source_t* source = zip_source_file(m_archive, file.c_str(), 0, -1);
    if (!source)
        fail("cannot add " + file.string());
    std::string entry(name);
    zip_int64_t index = zip_file_add(m_archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
        zip_source_free(source);
    settle_entry(index, name, storage);
}

void ZipWriter::finish()
{
    // zip_close frees the archive only when it succeeds, so after a failure m_archive is still
    // valid for fail() and for the destructor.
    if (zip_close(m_archive) != 0) {
        if (m_output->write_failure) {
            try {
                std::rethrow_exception(m_output->write_failure);
            } catch (...) {
                rethrow_with_context("cannot write the ZIP archive");
            }
        }
        fail("cannot write the ZIP archive");
    }
    // Cleared before commit(): should that throw, the destructor must not discard an archive
    // already freed. The buffers can go now that zip_close has read them, and the commit comes
    // last so that only a complete archive replaces the target.
    m_archive = nullptr;
    m_buffers.clear();
    m_output->file.commit();
}

ZipReader::ZipReader(const fs::path& path)
{
    // A folder or a pipe picked in place of an archive would only give the
    // library's "Operation not supported".
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!error && !fs::is_regular_file(status))
        throw_with_cause("cannot open " + path.string(), "not a regular file");
    int code = 0;
    m_archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    // A file picked by mistake (a picture, a PDF) is refused by its name
    // alone, in words the interface can say in its own language.
    if (!m_archive && code == ZIP_ER_NOZIP)
        throw Error(model::refusal_text(model::Refusal::not_a_zip, {{"file", to_valid_utf8(path.filename().string())}}));
    if (!m_archive)
        throw_with_cause("cannot open " + path.string(), open_error_text(code));
}

ZipReader::~ZipReader()
{
    if (m_archive)
        zip_discard(m_archive);
}

std::uint64_t ZipReader::entry_count() const
{
    zip_int64_t count = zip_get_num_entries(m_archive, 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

ZipEntryInfo ZipReader::entry(std::uint64_t index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, index, 0, &stat) != 0)
        throw Error(zip_strerror(m_archive));
    ZipEntryInfo info;
    info.name = stat.name ? stat.name : "";
    // A size that libzip does not mark as valid becomes 0, so a caller cannot tell an unknown size
    // from an empty entry.
    info.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    info.packed_size = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes) == 0) {
        zip_uint32_t mode = attributes >> 16;
        // The type bits decide: 0120777 masked with 0170000 gives 0120000, a link, while 0100644
        // gives 0100000. Attributes that cannot be read leave the flag false.
        info.symlink = mode != 0 && (mode & file_type_mask) == symlink_type;
    }
    return info;
}

std::int64_t ZipReader::find(std::string_view name) const
{
    std::string wanted(name);
    return zip_name_locate(m_archive, wanted.c_str(), ZIP_FL_ENC_GUESS);
}

ZipReader::Stream ZipReader::open(std::uint64_t index) const
{
    zip_file_t* file = zip_fopen_index(m_archive, index, 0);
    if (!file)
        throw Error(zip_strerror(m_archive));
    // The stream takes over the handle and reads through this reader's archive, so the reader must
    // outlive it.
    return Stream(file, m_archive);
}

ZipReader::Stream::Stream(zip_file* file, zip* archive)
    : m_file(file)
    , m_archive(archive)
{
}

ZipReader::Stream::Stream(Stream&& other) noexcept
    : m_file(other.m_file)
    , m_archive(other.m_archive)
{
    // Only the new stream may close the handle. The moved-from one can still be destroyed, but not
    // read.
    other.m_file = nullptr;
}

ZipReader::Stream::~Stream()
{
    if (m_file)
        zip_fclose(m_file);
}

std::size_t ZipReader::Stream::read(char* buffer, std::size_t size)
{
    zip_int64_t got = zip_fread(m_file, buffer, size);
    if (got < 0) {
        // The library checks the bytes it unpacked against the declared size.
        if (zip_error_code_zip(zip_file_get_error(m_file)) == ZIP_ER_INCONS)
            throw Error("Archive entry size mismatch");
        throw Error(zip_file_strerror(m_file));
    }
    return static_cast<std::size_t>(got);
}

std::uint64_t copy_entry_to_file(ZipReader::Stream& stream, const fs::path& file, std::uint64_t limit)
{
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd)
        throw_with_cause(
            "cannot create " + file.string(), system_error_text(std::error_code(errno, std::generic_category())));
    constexpr std::size_t buffer_size = 8 * 1024;
    char buffer[buffer_size];
    std::uint64_t copied = 0;
    while (copied < limit) {
        // With a limit of 10000 and full reads, the requests are 8192 and then 1808 bytes, so
        // nothing past the limit is taken from the stream. A result equal to the limit may
        // therefore stand for a longer entry that was cut.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_size, limit - copied));
        std::size_t got = stream.read(buffer, want);
        if (got == 0)
            break;
        std::size_t written = 0;
        // A write may take only part of the bytes, so the rest is sent from where it stopped.
        while (written < got) {
            ssize_t n = ::write(fd.get(), buffer + written, got - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw_with_cause("cannot write " + file.string(),
                    system_error_text(std::error_code(errno, std::generic_category())));
            written += static_cast<std::size_t>(n);
        }
        copied += got;
    }
    // Some write errors appear only at close, so its result is checked. release() gives up the
    // descriptor first, so that the guard does not close it again.
    if (::close(fd.release()) != 0)
        throw_with_cause(
            "cannot write " + file.string(), system_error_text(std::error_code(errno, std::generic_category())));
    return copied;
}

std::string read_entry_bytes(ZipReader::Stream& stream, std::uint64_t limit)
{
    std::string bytes;
    char buffer[8 * 1024];
    // The string grows by what was read, not by the declared size, so a false size in the archive
    // reserves no memory. A limit of 0 answers an empty string without reading.
    while (bytes.size() < limit) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        const std::size_t got = stream.read(buffer, want);
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

} // namespace folvyn::bookzip
