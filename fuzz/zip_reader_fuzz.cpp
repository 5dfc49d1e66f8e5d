// libFuzzer target for the archive reader: the bytes as an archive file
// (an in-memory file, so nothing is written to disk), read the way the
// importers read one: the directory, each entry's name, size and link mode,
// the name check, each entry's bytes up to one more than its declared size,
// and the manifest "book.json". Every input must end in an Error or in
// nothing; reading stops at 1 MiB an entry so a deflate bomb costs the fuzzer
// no time (the importers stop at the declared size, itself limited).
#include "base/error.hpp"
#include "json/record_text_reader.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/zip.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace folvyn::bookzip;

constexpr std::uint64_t read_cap = 1u << 20;

std::string read_entry(const ZipReader& reader, std::uint64_t index, std::uint64_t declared)
{
    ZipReader::Stream stream = reader.open(index);
    const std::uint64_t limit = std::min(declared + 1, read_cap);
    std::string bytes;
    char buffer[16 * 1024];
    while (bytes.size() < limit) {
        const std::size_t got = stream.read(buffer, std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("archive.zip", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    try {
        const ZipReader reader(path);
        const std::uint64_t count = std::min(reader.entry_count(), max_archive_entries);
        for (std::uint64_t index = 0; index < count; ++index) {
            try {
                const ZipEntryInfo entry = reader.entry(index);
                try {
                    safe_archive_path(entry.name);
                } catch (const folvyn::Error&) {
                }
                read_entry(reader, index, entry.size);
            } catch (const folvyn::Error&) {
            }
        }
        const std::int64_t manifest = reader.find(manifest_file_name);
        if (manifest >= 0) {
            const auto at = std::uint64_t(manifest);
            folvyn::from_json_text<Manifest>(read_entry(reader, at, reader.entry(at).size));
        }
    } catch (const folvyn::Error&) {
    }
    return 0;
}
