/*
 * Decides which names may be used as archive entries or asset files, and turns location texts,
 * either plain paths or URLs, into local paths, display names and copy targets. Name checks throw
 * on a bad name, while the removal helpers and is_linked swallow errors, so they suit cleanup
 * paths. The URL functions share url_scheme and url_path, which only slice the text;
 * percent-decoding comes after the slicing, so encoded separators cannot change where a URL is
 * cut.
 */
#include "bookzip/paths.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "base/url.hpp"

#include <cctype>

namespace folvyn::bookzip {

namespace fs = std::filesystem;

namespace {

bool component_is_safe(std::string_view part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    char last = part.back();
    return last != ' ' && last != '.';
}

// The scheme of an absolute URL (RFC 3986 section 3.1), or empty.
std::string_view url_scheme(std::string_view text)
{
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(text[0]))
        return {};
    for (std::size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
    }
    return text.substr(0, colon);
}

// The path of a URL: after "scheme:" and an authority ("//host"), up to "?" or "#".
std::string_view url_path(std::string_view url)
{
    std::string_view rest = url.substr(url_scheme(url).size() + 1);
    if (rest.starts_with("//")) {
        std::size_t slash = rest.find_first_of("/?#", 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    std::size_t end = rest.find_first_of("?#");
    return rest.substr(0, end);
}

} // namespace

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string lossy_utf8(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as
        // a stray continuation byte.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; ok && k < length; ++k)
            ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (ok && length > 1) {
            std::uint32_t cp = c & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            // Smallest code point allowed for each length, which rejects overlong forms: C0 AF
            // decodes to 0x2F, below 0x80. Surrogates and values past 0x10FFFF fail as well.
            static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= minimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!ok) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid character right after a broken lead byte
            // survives. A truncated E2 82 at the end becomes two replacement characters.
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

const std::string& safe_archive_path(const std::string& name)
{
    bool safe = !name.empty() && name.find('\\') == std::string::npos && name.find(':') == std::string::npos &&
        name.front() != '/';
    if (safe) {
        // A folder entry such as "art/" is judged as "art", while "art//a.png" fails on its empty
        // middle component.
        std::string_view rest = without_trailing_slashes(name);
        safe = !rest.empty();
        while (safe) {
            std::size_t slash = rest.find('/');
            safe = component_is_safe(rest.substr(0, slash));
            if (slash == std::string_view::npos)
                break;
            rest.remove_prefix(slash + 1);
        }
    }
    if (!safe)
        throw Error("Unsafe archive path: " + name);
    // This is the caller's own string, trailing slashes included, so the reference lives no longer
    // than the argument.
    return name;
}

void check_asset_file_name(const std::string& name)
{
    if (name.empty() || is_archive_file_name(name))
        return;
    if (name.find('/') == std::string::npos)
        throw Error("Unsafe archive path: " + name);
    // Throws its own "Unsafe archive path" for names such as "../a.png"; the line below is reached
    // only by a well-formed path.
    safe_archive_path(name);
    throw Error("Expected an asset filename: " + name);
}

std::string_view without_trailing_slashes(std::string_view name)
{
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    return name;
}

bool is_linked(const fs::path& path)
{
    // symlink_status looks at the link itself instead of its target. A missing or unreadable path
    // counts as not linked.
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

void remove_temp_folder(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
}

void remove_file_quiet(const fs::path& file)
{
    std::error_code error;
    fs::remove(file, error);
}

// One letter before the colon is taken as a drive, so "C:\a" is a plain path.
bool is_url_location(std::string_view location) { return url_scheme(location).size() > 1; }

std::string url_display_name(std::string_view url)
{
    std::string_view path = url_path(url);
    if (path.starts_with('/')) {
        std::string name = lossy_utf8(percent_decode(path.substr(path.rfind('/') + 1)));
        if (!name.empty())
            return name;
    }
    return std::string(url);
}

std::string location_display_text(std::string_view location)
{
    return is_url_location(location) ? url_display_name(location) : std::string(location);
}

fs::path local_path_of_url(std::string_view url)
{
    std::string scheme(url_scheme(url));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The scheme was lowered first, so "FILE:" is accepted too.
    if (scheme != "file")
        throw Error("unsupported location: " + std::string(url));
    return fs::path(percent_decode(url_path(url)));
}

void copy_to_chosen_location(const fs::path& finished, std::string_view location)
{
    // For a plain path the caller has already written the finished file in its place.
    if (!is_url_location(location))
        return;
    const std::string opening = "could not open the chosen location for writing (" + url_display_name(location) + ")";
    std::string scheme(url_scheme(location));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "file")
        throw_with_cause(opening, "cannot use a URL to load files on desktop and iOS");
    fs::path target;
    try {
        target = local_path_of_url(location);
    } catch (...) {
        rethrow_with_context(opening);
    }
    if (target.empty() || !target.has_filename())
        throw_with_cause(opening, "invalid file URL");
    std::error_code same_error;
    // When both names lead to the same file there is nothing to copy. An error here, as for a
    // target that does not exist yet, is ignored and the copy goes ahead.
    if (fs::equivalent(finished, target, same_error))
        return;
    // A failed copy never leaves a partial file at the chosen location.
    try {
        copy_file_atomic(finished, target);
    } catch (...) {
        rethrow_with_context("copying the file to the chosen location");
    }
}

} // namespace folvyn::bookzip
