/*
 * Keeps the content of a file that could not be read under a new name beside it, so that a later
 * save does not destroy it. A path that is no stored file is moved aside; a stored one is copied,
 * unless a scan of its folder finds an earlier copy with the same size and bytes. The original
 * stays in place after a copy, so without that scan each further failed read would add another
 * one.
 */
#include "settings/damaged_file.hpp"

#include "base/files.hpp"
#include "base/time.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace folvyn::settings {

namespace fs = std::filesystem;

namespace {

// Two files of the same size: whether their bytes are equal.
bool same_content(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    // Static keeps the two 64 KiB buffers off the stack, and thread_local keeps threads that
    // compare at the same time from overwriting each other's blocks.
    static thread_local char x[65536];
    static thread_local char y[65536];
    // A full block means more may follow, a short one is the end. Files of exactly 65536 bytes
    // take a second round that reads 0 bytes from both and ends as equal.
    do {
        first.read(x, sizeof x);
        second.read(y, sizeof y);
        if (first.gcount() != second.gcount() || !std::equal(x, x + first.gcount(), y))
            return false;
    } while (first.gcount() == static_cast<std::streamsize>(sizeof x));
    return true;
}

// Whether a copy of this file's content was already kept.
bool damaged_copy_exists(const fs::path& path, std::uintmax_t size)
{
    const std::string prefix = path.filename().string() + ".damaged-";
    std::error_code error;
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const fs::path& candidate = it->path();
        if (!candidate.filename().string().starts_with(prefix))
            continue;
        // Kept apart from the loop's own error code, so that an entry whose size cannot be read is
        // skipped and does not end the scan.
        std::error_code size_error;
        if (!it->is_regular_file(size_error) || it->file_size(size_error) != size || size_error)
            continue;
        if (same_content(candidate, path))
            return true;
    }
    return false;
}

// Turns the colons into hyphens, since some file systems do not accept them in names: 10:20:30
// becomes 10-20-30.
std::string file_stamp()
{
    std::string stamp = utc_now();
    for (char& c : stamp) {
        if (c == ':')
            c = '-';
    }
    return stamp;
}

} // namespace

void keep_damaged_file(const fs::path& path) noexcept
{
    try {
        const std::string name = path.filename().string();
        if (not_a_stored_file(path)) {
            // Nothing to copy, and nothing a save could replace: it goes aside.
            const fs::path aside = move_aside_as_damaged(path);
            std::fprintf(stderr, "%s could not be read; using the defaults. The damaged file is kept as %s\n",
                name.c_str(), aside.c_str());
            return;
        }
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (error || damaged_copy_exists(path, size))
            return;
        const std::string stamp = file_stamp();
        // The first try has the bare stamp, later ones end in -2, -3 and so on, for copies made
        // under the same stamp. Only a taken name leads to another try; other errors would meet
        // the next name too.
        for (int n = 1; n <= 1000; ++n) {
            fs::path aside = path;
            aside += ".damaged-" + stamp + (n == 1 ? std::string() : "-" + std::to_string(n));
            // Fails when the name is taken (it never overwrites).
            if (!fs::copy_file(path, aside, fs::copy_options::none, error)) {
                if (error == std::errc::file_exists)
                    continue;
                break;
            }
            // Replaces the copy's permissions with reading and writing for the owner alone. A
            // failure here does not undo the copy, which is still reported as kept.
            fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write, error);
            std::fprintf(stderr, "%s could not be read; using the defaults. The damaged file is kept as %s\n",
                name.c_str(), aside.c_str());
            return;
        }
        std::fprintf(stderr, "%s could not be read and could not be kept aside: %s\n", name.c_str(),
            error ? error.message().c_str() : "no free name");
    } catch (...) {
        // Only a report on standard error failed; the defaults are used all the same.
    }
}

} // namespace folvyn::settings
