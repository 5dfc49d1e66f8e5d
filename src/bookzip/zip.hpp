#pragma once

// Thin owning wrappers over libzip for the archive writers and readers. Every
// entry a ZipWriter adds carries the fixed date 1980-01-01 00:00:00 and the
// Unix mode 0o100644, so two archives of the same files are the same bytes.

#include "base/cptr.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;

namespace folvyn::bookzip {

enum class Storage { deflate, stored };

// Where a ZipWriter's bytes go: the target's AtomicFile (zip.cpp).
struct ZipOutput;

class ZipWriter {
public:
    // Starts the archive through an AtomicFile of the target: the target is
    // replaced only by finish(), and a writer dropped before then leaves the
    // target as it was and no temporary behind.
    explicit ZipWriter(const std::filesystem::path& target);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // An entry holding these bytes (kept by the writer until finish()).
    void add_bytes(std::string_view name, std::string bytes, Storage storage);
    // An entry holding the file's bytes. The file is read by finish(), so it
    // must stay in place until then.
    void add_file(std::string_view name, const std::filesystem::path& file, Storage storage);
    // Writes the entries and the central directory, then puts the archive
    // in place of the target. Throws the library's or the writer's error;
    // the writer is unusable afterwards.
    void finish();

private:
    void settle_entry(std::int64_t index, std::string_view name, Storage storage);
    [[noreturn]] void fail(std::string_view what);

    std::unique_ptr<ZipOutput> m_output; // outlives m_archive, which writes to it
    zip* m_archive = nullptr;
    std::vector<std::unique_ptr<std::string>> m_buffers;
};

// One entry of the central directory as the readers see it.
struct ZipEntryInfo {
    std::string name;
    std::uint64_t size = 0; // the declared uncompressed size
    std::uint64_t packed_size = 0; // the declared compressed size
    bool symlink = false; // a Unix mode whose type is a symbolic link
};

class ZipReader {
public:
    // Opens the archive and reads its directory; throws the library's error,
    // or "cannot open <path>: not a regular file" for a folder or a pipe.
    explicit ZipReader(const std::filesystem::path& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::uint64_t entry_count() const;
    ZipEntryInfo entry(std::uint64_t index) const;
    // Index of the entry with exactly this name, or -1.
    std::int64_t find(std::string_view name) const;

    // A stream of one entry's uncompressed bytes.
    class Stream {
    public:
        Stream(zip_file* file, zip* archive);
        ~Stream();
        Stream(Stream&& other) noexcept;
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        // Reads up to size bytes; 0 at the end. Throws the library's error.
        std::size_t read(char* buffer, std::size_t size);

    private:
        zip_file* m_file;
        zip* m_archive;
    };
    Stream open(std::uint64_t index) const;

private:
    zip* m_archive = nullptr;
};

// Copies an entry into a file (created or truncated), reading at most
// `limit` bytes; answers the number of bytes copied. Throws on read or write
// failures.
std::uint64_t copy_entry_to_file(ZipReader::Stream& stream, const std::filesystem::path& file, std::uint64_t limit);

// An entry's bytes in memory, at most `limit` of them. Throws the reader's
// failures.
std::string read_entry_bytes(ZipReader::Stream& stream, std::uint64_t limit);

} // namespace folvyn::bookzip
