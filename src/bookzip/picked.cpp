/*
 * Moves files between locations the user picked and the program: it reads plans and pictures,
 * copies assets into a folder, saves text, and vets save targets. A plain path is used in place,
 * while a URL is first copied under a new name into a folder the caller gives, and PickedFile's
 * temporary flag records which case applies. Size limits hold for the URL copy as it is made, and
 * the readers apply their limits again to the resulting path. Text saved to a URL takes the
 * reverse way, through a temporary file.
 */
#include "bookzip/picked.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "platform/book_paths.hpp"
#include "platform/slug.hpp"
#include "store/folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace folvyn::bookzip {

namespace fs = std::filesystem;

namespace {

// The length test comes before memcmp, so a head shorter than the signature is no match and
// nothing past its end is read.
bool starts_with(std::span<const std::uint8_t> head, std::string_view prefix, std::size_t at = 0)
{
    return head.size() >= at + prefix.size() && std::memcmp(head.data() + at, prefix.data(), prefix.size()) == 0;
}

// The code is a parameter because building the message could overwrite errno; callers pass errno
// straight after the failed call.
[[noreturn]] void fail_with_errno(const std::string& context, int code)
{
    throw_with_cause(context, system_error_text(std::error_code(code, std::generic_category())));
}

// Reads up to size bytes; fewer only at the end of the file.
std::size_t read_some(int fd, std::uint8_t* data, std::size_t size, const std::string& context)
{
    // One read may return less than asked for, so the loop goes on until the buffer is full or the
    // file ends. A read interrupted by a signal is retried.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail_with_errno(context, errno);
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

// Returns only when every byte is written: write may take just a part, so the pointer and the
// remaining size advance by what it took.
void write_all(int fd, const std::uint8_t* data, std::size_t size, const std::string& context)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            fail_with_errno(context, errno);
        data += put;
        size -= std::size_t(put);
    }
}

// Copies a regular file of at most max_bytes into the folder under a new
// name whose extension follows the file's first bytes, a chunk at a time so
// that a large archive never sits in memory. Never waits on a pipe and never
// reads a device: the type and size are checked on the opened descriptor
// before any byte is read. Nothing is left in the folder when it fails.
fs::path copy_regular_file(const fs::path& path, const fs::path& folder, std::uint64_t max_bytes)
{
    const std::string context = "cannot read " + path.string();
    RegularFile source = open_regular_file(path);
    if (source.error != 0)
        fail_with_errno(context, source.error);
    if (!source)
        throw_with_cause(context, "not a regular file");
    if (source.size > max_bytes)
        throw_with_cause(context, "the file is too large");

    // One byte more than the limit, capped at 1 MiB, so a small limit can be seen to be passed in
    // the first read. With a limit of 1000 the buffer holds 1001 bytes, and a file grown to 1001
    // is refused before the folder or copy is created.
    std::vector<std::uint8_t> chunk(std::size_t(std::min<std::uint64_t>(max_bytes + 1, 1u << 20)));
    std::size_t got = read_some(source.fd.get(), chunk.data(), chunk.size(), context);
    std::uint64_t total = got;
    if (total > max_bytes)
        throw_with_cause(context, "the file is too large");

    store::create_folder(folder);
    const fs::path copy = folder / (uuid_v4() + "." + std::string(extension_from_signature({chunk.data(), got})));
    const std::string write_context = "cannot write " + copy.string();
    // O_EXCL makes an existing file an error instead of overwriting it. The open stays outside the
    // try block, so a failure here does not delete a file this call did not create.
    UniqueFd target(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!target)
        fail_with_errno(write_context, errno);
    try {
        // Each chunk is counted against the limit before it is written, so the copy never grows
        // past max_bytes. An empty file skips the loop and gives an empty ".bin" copy.
        while (got > 0) {
            write_all(target.get(), chunk.data(), got, write_context);
            got = read_some(source.fd.get(), chunk.data(), chunk.size(), context);
            total += got;
            // Grown since the check: read on, within the limit.
            if (total > max_bytes)
                throw_with_cause(context, "the file is too large");
        }
        // Closed here, not by the owner: a failed close can mean lost data.
        if (::close(target.release()) != 0)
            fail_with_errno(write_context, errno);
    } catch (...) {
        remove_file_quiet(copy);
        throw;
    }
    return copy;
}

// The folder's identity, or nothing when it cannot be examined.
std::optional<std::pair<dev_t, ino_t>> folder_identity(const fs::path& folder)
{
    // stat follows links, so two spellings of one folder compare equal by device and inode. A
    // missing path or a file gives nothing.
    struct stat info { };
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

// Whether the path, relative to the projects folder, lies inside a book's
// "out" folder: "<book id>/out/<at least one more name>".
bool inside_out_folder(const fs::path& relative)
{
    // "<id>/out" alone has two names and does not count; "<id>/out/a.pdf" has three and does.
    std::vector<std::string> names;
    for (const fs::path& part : relative)
        names.push_back(part.string());
    return names.size() >= 3 && platform::is_valid_book_id(names[0]) && names[1] == "out";
}

} // namespace

// Throws only for a location inside the data or projects folder, apart from a book's "out" folder.
// Returning is no promise that the write will work: empty, unresolvable and non-file locations
// pass here and are left to the code that writes.
void check_save_location(std::string_view location, const fs::path& app_data)
{
    const std::string_view chosen = trim_white_space(location);
    if (chosen.empty())
        return;
    fs::path path;
    if (is_url_location(chosen)) {
        try {
            path = local_path_of_url(chosen);
        } catch (const std::exception&) {
            return; // not a file location: refused where it is written
        }
    } else {
        path = fs::path(std::string(chosen));
    }
    std::error_code error;
    fs::path resolved = fs::absolute(path, error);
    if (error)
        return;
    // Links of the part that exists are followed; the rest is made plain.
    fs::path canonical = fs::weakly_canonical(resolved, error);
    resolved = error ? resolved.lexically_normal() : canonical;

    const auto data = folder_identity(app_data);
    const auto projects = folder_identity(app_data / "projects");
    if (!data)
        return;
    // Climbs from the location to the root, comparing identities instead of path texts. Parts that
    // do not exist yet have no identity and are passed over, so a new file in a new folder is
    // still judged by its existing parents.
    for (fs::path folder = resolved;; folder = folder.parent_path()) {
        const auto identity = folder_identity(folder);
        // Must come before the refusal, which also matches the projects folder.
        // "projects/<id>/out/a.pdf" is let through here, while "projects/<id>/project.json" goes
        // on to be refused. Testing identity first matters because two empty optionals compare
        // equal.
        if (identity && identity == projects && inside_out_folder(resolved.lexically_relative(folder)))
            return;
        if (identity && (identity == data || identity == projects))
            throw Error("Choose a location outside Folvyn's data folder (" + app_data.string() +
                "): saving there could overwrite the program's own files");
        // The root is its own parent, so the climb ends here with no protected folder met.
        if (folder == folder.parent_path())
            return;
    }
}

// Tests run from top to bottom and the first match wins. Signatures holding a zero byte need the
// sv suffix: as a plain literal, "MM\x00\x2A" would end after "MM" and match far too much.
std::string_view extension_from_signature(std::span<const std::uint8_t> head)
{
    using namespace std::string_view_literals;
    if (starts_with(head, "\x89PNG\r\n\x1a\n"sv))
        return "png";
    if (starts_with(head, "\xFF\xD8\xFF"sv))
        return "jpg";
    if (starts_with(head, "GIF89a") || starts_with(head, "GIF87a"))
        return "gif";
    // Bytes 4 to 7 of a RIFF file hold its size, so the format name is looked for at offset 8.
    if (starts_with(head, "RIFF") && starts_with(head, "WEBP", 8))
        return "webp";
    if (starts_with(head, "MM\x00\x2A"sv) || starts_with(head, "II\x2A\x00"sv))
        return "tiff";
    if (starts_with(head, "DDS "))
        return "dds";
    if (starts_with(head, "BM"))
        return "bmp";
    if (starts_with(head, "\x00\x00\x01\x00"sv))
        return "ico";
    if (starts_with(head, "#?RADIANCE"))
        return "hdr";
    if (starts_with(head, "\x00\x00"sv) && starts_with(head, "ftypavif", 4))
        return "avif";
    if (starts_with(head, "\x76\x2F\x31\x01"sv))
        return "exr";
    if (starts_with(head, "qoif"))
        return "qoi";
    // "P1" to "P7" share one extension. A ZIP, which starts with "PK", fails this test and ends as
    // "bin".
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
        return "pbm";
    if (starts_with(head, "farbfeld"))
        return "ff";
    return "bin";
}

void drop_temp_path(const PickedFile& picked)
{
    // A path that is not temporary is the user's own file and must stay.
    if (picked.temporary)
        remove_file_quiet(picked.path);
}

// A plain path is returned unopened, so max_bytes is not applied to it and the caller has to check
// type and size itself. Only a URL yields a temporary copy, which the caller must drop.
PickedFile read_picked_file(std::string_view location, const fs::path& destination, std::uint64_t max_bytes)
{
    if (!is_url_location(location))
        return {fs::path(std::string(location)), false};
    try {
        return {copy_regular_file(local_path_of_url(location), destination, max_bytes), true};
    } catch (...) {
        rethrow_with_context("could not read the picked file (" + url_display_name(location) + ")");
    }
}

std::string read_picked_plan_text(std::string_view location, const fs::path& imports)
{
    PickedFileGuard picked(read_picked_file(location, imports, max_plan_text_bytes));
    std::error_code error;
    const fs::file_status status = fs::status(picked.path(), error);
    if (error)
        throw_with_cause("cannot read " + picked.path().string(), system_error_text(error));
    // A folder, pipe or device has no size to read ("Operation not supported").
    if (!fs::is_regular_file(status))
        throw_with_cause("cannot read " + picked.path().string(), "not a regular file");
    std::uintmax_t size = fs::file_size(picked.path(), error);
    if (error)
        throw_with_cause("cannot read " + picked.path().string(), system_error_text(error));
    if (size > max_plan_text_bytes)
        throw Error("That file is too large to be a book plan");
    std::string text;
    try {
        text = read_utf8_file_text(picked.path(), max_plan_text_bytes);
    } catch (const Error& e) {
        // Only the decoding failure is the user's "not text" case.
        std::string chain = error_chain_text(e);
        // Tells the cases apart by the wording of the error chain, so a changed message in
        // read_utf8_file_text would need the same change here.
        if (chain.find("valid UTF-8") == std::string::npos)
            throw;
        throw_with_cause("That file is not text — pick the .json file", "stream did not contain valid UTF-8");
    }
    std::string_view bom = "\xEF\xBB\xBF";
    std::size_t start = 0;
    // Removes every byte order mark at the start, not just one: two of them move start to 6. A
    // file holding nothing else gives an empty text.
    while (text.compare(start, bom.size(), bom) == 0)
        start += bom.size();
    return text.substr(start);
}

PickedBytes read_picked_file_bytes(std::string_view location, const fs::path& imports)
{
    PickedFile picked = read_picked_file(location, imports, max_picked_picture_bytes);
    PickedFileGuard guard(picked);
    PickedBytes result;
    try {
        result.bytes = read_file_bytes(picked.path, max_picked_picture_bytes);
    } catch (...) {
        rethrow_with_context("cannot read " + picked.path.string());
    }
    // A temporary copy has a generated name that means nothing to the user, so the URL itself is
    // reported instead.
    result.name = picked.temporary ? std::string(location) : lossy_utf8(picked.path.filename().string());
    return result;
}

std::string save_file_to_location(std::string_view location, std::string_view text)
{
    std::string_view chosen = trim_white_space(location);
    if (chosen.empty())
        throw Error("no location chosen");
    if (!is_url_location(chosen)) {
        fs::path path{std::string(chosen)};
        std::error_code error;
        // An error from creating the folders is not looked at, because the write below then fails
        // and reports it.
        if (path.has_parent_path())
            fs::create_directories(path.parent_path(), error);
        try {
            write_file_atomic(path, text);
        } catch (...) {
            rethrow_with_context("cannot write " + std::string(chosen));
        }
        return location_display_text(chosen);
    }
    // copy_to_chosen_location takes a finished file, so the text is written to a temporary one
    // first. That file is removed on success and on either failure.
    fs::path temporary = fs::temp_directory_path() / ("quelb-" + uuid_v4() + ".md");
    try {
        write_file_atomic(temporary, text);
    } catch (...) {
        remove_file_quiet(temporary);
        rethrow_with_context("writing the temporary file");
    }
    try {
        copy_to_chosen_location(temporary, chosen);
    } catch (...) {
        remove_file_quiet(temporary);
        // Rethrown as it is, since copy_to_chosen_location has already added its own context.
        throw;
    }
    remove_file_quiet(temporary);
    return location_display_text(chosen);
}

// Copies the source into the destination under a free name and returns that bare name, not a path.
// The preferred name, when given, replaces only the stem; the extension still comes from the
// source's name.
std::string import_asset_file(const fs::path& destination, const fs::path& source,
    const std::optional<std::string>& preferred, const artwork::TakenNames& taken)
{
    store::create_folder(destination);
    std::string file_name = source.filename().string();
    std::size_t dot = file_name.rfind('.');
    // A leading dot does not start an extension, so ".photo" has none and gets "png", as does
    // "photo." with nothing after its dot.
    std::string extension = (dot == std::string::npos || dot == 0) ? std::string() : file_name.substr(dot + 1);
    extension = to_lower_full(extension);
    if (extension.empty())
        extension = "png";
    std::string stem;
    if (preferred)
        stem = platform::slugify(*preferred);
    else if (!file_name.empty())
        stem = platform::slugify(dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot));
    else
        stem = "image";
    std::string name = stem + "." + extension;
    std::error_code error;
    // Both the caller's taken names and the files on disk block a name: if "cover.png" and
    // "cover-2.png" are in use, the result is "cover-3.png".
    for (unsigned n = 2; taken.contains(name) || fs::exists(destination / name, error); ++n)
        name = stem + "-" + std::to_string(n) + "." + extension;
    // With copy_options::none a file that appeared under this name after the check makes the copy
    // fail instead of being overwritten.
    fs::copy_file(source, destination / name, fs::copy_options::none, error);
    if (error)
        throw_with_cause("cannot import " + source.string(), system_error_text(error));
    return name;
}

} // namespace folvyn::bookzip
