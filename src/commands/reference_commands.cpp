/*
 * Stores reference pictures for the planner in the app's data folder and composes the planner's
 * prompt. One command takes picked paths and another takes pasted base64 text. Both reduce their
 * input to raw bytes plus a proposed extension and pass these to the same storing step, which
 * checks that the bytes decode before it touches the disk. They answer with the paths of the
 * stored copies as UTF-8 text. The prompt command stores nothing here and hands the loaded
 * projects and the given spec to the composer.
 */
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/replies.hpp"
#include "commands/typed_command.hpp"
#include "imgops/decode.hpp"
#include "bookplan/idea.hpp"
#include "bookplan/prompt.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct PathsArgs {
    std::vector<std::string> paths;
};

// A pasted picture: its bytes in base64 and its media type.
struct PastedPictureArgs {
    std::string data;
    std::string mime;
};

struct SpecArgs {
    bookplan::IdeaSpec spec;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

// A specialisation must be declared in a namespace that encloses its template, so folvyn::commands
// is closed above and reopened below. It also has to come before the code that first uses the
// description.
template <>
struct RecordInfo<commands::PathsArgs> {
    using R = commands::PathsArgs;
    static constexpr std::string_view name = "PathsArgs";
    static constexpr auto fields = std::tuple{field("paths", &R::paths)};
};

template <>
struct RecordInfo<commands::PastedPictureArgs> {
    using R = commands::PastedPictureArgs;
    static constexpr std::string_view name = "PastedPictureArgs";
    static constexpr auto fields = std::tuple{field("data", &R::data), field("mime", &R::mime)};
};

template <>
struct RecordInfo<commands::SpecArgs> {
    using R = commands::SpecArgs;
    static constexpr std::string_view name = "SpecArgs";
    static constexpr auto fields = std::tuple{field("spec", &R::spec)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// Limits one import call, not the folder: with 10 paths, indexes 0 to 7 are imported and the last
// two are passed over without an error.
constexpr std::size_t max_reference_pictures = 8;

// Reference pictures the user brings to the planner live here, where the
// asset protocol can show them.
std::filesystem::path picked_reference_dir(const std::filesystem::path& app_data)
{
    return app_data / "inspiration" / "picked";
}

// Shifts only A to Z, by 32, so 'A' (65) becomes 'a' (97). The bytes of multi-byte UTF-8
// characters are above 127 and stay as they are, whatever the locale.
std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// Saves the bytes unchanged under a fresh name once they decode as a picture.
// The name's extension is the one chosen from the file name or media type
// when that names the picture's real type, else the real type's own: the
// file is later attached to requests by its name.
std::filesystem::path store_reference_picture(const std::filesystem::path& app_data,
    std::span<const std::uint8_t> bytes, std::string_view extension, const std::string& name)
{
    // The decoded picture is thrown away; the call serves as a check. It runs before the folder is
    // made, so rejected bytes leave nothing on disk.
    try {
        imgops::decode_image_limited(bytes, imgops::Color{255, 255, 255});
    } catch (const std::exception&) {
        rethrow_with_context(name + " is not an image the app can read");
    }
    const std::filesystem::path folder = picked_reference_dir(app_data);
    // Makes missing parent folders too and accepts a folder that already exists, so the first
    // import needs no setup.
    std::filesystem::create_directories(folder);
    // The fresh name keeps equal file names apart, and importing one picture twice gives two
    // files. PNG bytes that arrive as "cat.jpg" are stored with the extension for PNG.
    const std::filesystem::path path = folder / (uuid_v4() + "." + imgops::extension_for_picture(bytes, extension));
    try {
        write_file_atomic(path, bytes);
    } catch (const std::exception&) {
        rethrow_with_context("could not save " + name);
    }
    return path;
}

// " Image/JPEG " is trimmed and lower-cased and gives "jpg". An empty or unlisted type gives
// "png", which does no harm: the result is a proposal that store_reference_picture checks against
// the bytes.
std::string extension_of_media_type(std::string_view mime)
{
    const std::string type = ascii_lower(trim_white_space(mime));
    if (type == "image/jpeg" || type == "image/jpg")
        return "jpg";
    if (type == "image/webp")
        return "webp";
    if (type == "image/gif")
        return "gif";
    if (type == "image/bmp")
        return "bmp";
    if (type == "image/tiff")
        return "tif";
    return "png";
}

// The lower-cased text after the last "." of the file name; "png" without one.
std::string extension_of_path(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // "cat.JPG" passes and yields "jpg". ".png" (dot at 0), "cat." (nothing after the dot) and
    // names that are not valid UTF-8 take the fallback.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || !is_valid_utf8(name))
        return "png";
    return ascii_lower(std::string_view(name).substr(dot + 1));
}

std::vector<std::string> import_references(const StoreCall& call, const PathsArgs& args)
{
    const std::filesystem::path imports = call.store->app_data / "imports";
    std::vector<std::string> saved;
    for (std::size_t i = 0; i < std::min(args.paths.size(), max_reference_pictures); ++i) {
        // The guard lives until the end of this turn of the loop, so the file is read and stored
        // while the guard still holds it.
        bookzip::PickedFileGuard picked(
            bookzip::read_picked_file(args.paths[i], imports, bookzip::max_picked_picture_bytes));
        // This name is used for error messages alone. The replacement "picture" keeps a name with
        // broken UTF-8 out of the message text.
        const std::string file_name = picked.path().filename().string();
        const std::string name = is_valid_utf8(file_name) ? file_name : "picture";
        std::vector<std::uint8_t> bytes;
        try {
            bytes = read_file_bytes(picked.path());
        } catch (const std::exception&) {
            rethrow_with_context("could not read " + name);
        }
        const std::filesystem::path path =
            store_reference_picture(call.store->app_data, bytes, extension_of_path(picked.path()), name);
        saved.push_back(to_valid_utf8(path.string()));
    }
    return saved;
}

std::string import_pasted_reference(const StoreCall& call, const PastedPictureArgs& args)
{
    // White space around the pasted text is cut off first. Bad base64 shows up as an empty
    // optional, not as an exception, hence the test below.
    const std::optional<std::vector<std::uint8_t>> bytes = base64_decode(trim_white_space(args.data));
    if (!bytes)
        throw Error("the pasted picture could not be decoded");
    const std::filesystem::path path =
        store_reference_picture(call.store->app_data, *bytes, extension_of_media_type(args.mime), "the pasted picture");
    return to_valid_utf8(path.string());
}

std::string book_prompt(const StoreCall& call, const SpecArgs& args)
{
    return bookplan::compose_plan_prompt(call.store->projects, args.spec);
}

} // namespace

void register_reference_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "import_references", Kind::synchronous, import_references);
    add_command(dispatcher, "import_pasted_reference", Kind::synchronous, import_pasted_reference);
    add_command(dispatcher, "book_prompt", Kind::synchronous, book_prompt);
}

} // namespace folvyn::commands
