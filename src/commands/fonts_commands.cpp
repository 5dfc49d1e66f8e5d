/*
 * Finds, fetches, saves and lists fonts for books, and answers four task commands with font
 * records or catalogue entries. Each command function takes the projects folder from the store and
 * passes it with its arguments to a blocking function that does the work. Saving a previewed font
 * writes the font and a JSON record to the font library, and the local listing starts from such
 * records. A cover font that fails to load is reported inside its own record, so the other fonts
 * are still answered.
 */
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "fonts/fonts.hpp"
#include "commands/typed_command.hpp"
#include "model/fields.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

// The fonts a book needs: its text styles and its cover's, each the book's
// own when absent.
struct EnsureFontsArgs {
    std::string id;
    std::optional<std::vector<model::TextStyle>> text_styles;
    std::optional<model::CoverSpec> cover;
    std::optional<bool> force; // false when absent
};

struct PreviewFontArgs {
    std::string id;
    std::string family;
    std::uint32_t weight = 0;
    std::optional<bool> save; // false when absent
};

struct SearchFontsArgs {
    std::string id;
    std::string query;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::EnsureFontsArgs> {
    using R = commands::EnsureFontsArgs;
    static constexpr std::string_view name = "EnsureFontsArgs";
    // The texts are the JSON keys a caller sends, so "textStyles" has to stay as it is even if the
    // member is renamed.
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("textStyles", &R::text_styles),
        field("cover", &R::cover),
        field("force", &R::force),
    };
};

template <>
struct RecordInfo<commands::PreviewFontArgs> {
    using R = commands::PreviewFontArgs;
    static constexpr std::string_view name = "PreviewFontArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("family", &R::family),
        field("weight", &R::weight),
        field("save", &R::save),
    };
};

template <>
struct RecordInfo<commands::SearchFontsArgs> {
    using R = commands::SearchFontsArgs;
    static constexpr std::string_view name = "SearchFontsArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("query", &R::query)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

using fonts::FontFile;

// The font library is reached from the book folder of this id; the folder
// itself is never read or created.
constexpr std::string_view library_book_id = "library";

// Answers travel as JSON, which has to be valid UTF-8, while a path on Linux can hold other bytes.
std::string path_text(const fs::path& path) { return to_valid_utf8(path.string()); }

FontFile cover_font_record(const fs::path& book, const std::string& family, std::uint32_t weight)
{
    // Starts with neither a file nor an error; the load below then sets the file, or the catch
    // sets the error with its causes.
    FontFile record{family, weight, "", std::nullopt};
    try {
        record.file = path_text(fonts::load_font_data(book, family, weight));
    } catch (const std::exception& e) {
        record.error = error_chain_text(e);
    }
    return record;
}

// Styles and cover come by value because a missing one is filled in here. The stored book is
// loaded only when at least one is missing, so a caller that sends both gets the fonts for exactly
// what it sent.
std::vector<FontFile> ensure_fonts_blocking(const fs::path& projects, const std::string& id,
    std::optional<std::vector<model::TextStyle>> styles, std::optional<model::CoverSpec> cover, bool force)
{
    const fs::path book = platform::project_dir(projects, id);
    // Has to come before the lookups below, so that they no longer go by failures remembered from
    // earlier calls.
    if (force)
        fonts::clear_font_failure_memory();
    if (!styles || !cover) {
        model::Project project = store::load_book(projects, id);
        // What the caller sent wins over the stored book. An empty style list counts as sent and
        // is not replaced.
        if (!styles)
            styles = std::move(project.text_styles);
        if (!cover)
            cover = std::move(project.cover);
    }
    std::vector<FontFile> records = fonts::text_style_font_files(*styles, book);

    const std::vector<model::CoverText> layers = fonts::effective_cover_texts(*cover);
    // Worked out from all layers, hidden ones included, before the loop drops the hidden ones,
    // because each visible layer is resolved against it.
    const fonts::CuratedFont& title_font = fonts::main_cover_font(layers);
    std::vector<std::pair<std::string, std::uint32_t>> pairs;
    for (const model::CoverText& layer : layers) {
        if (!layer.visible)
            continue;
        fonts::ResolvedFont font = fonts::cover_text_font(layer, title_font);
        std::pair<std::string, std::uint32_t> pair{font.family, font.weight};
        // Keeps one entry per family and weight, in order of first use: layers that resolve to A
        // 400, A 700 and A 400 give two pairs. Only cover fonts are compared, so a font that a
        // text style also uses can appear twice in the answer.
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
            pairs.push_back(std::move(pair));
    }
    for (const auto& [family, weight] : pairs)
        records.push_back(cover_font_record(book, family, weight));
    return records;
}

std::vector<FontFile> local_fonts_blocking(const fs::path& projects)
{
    const fs::path library_book = platform::project_dir(projects, library_book_id);
    // The library lies beside the book folders, so the id serves only to reach their parent. No
    // such folder means an empty list, not an error.
    const fs::path folder = library_book.parent_path() / ".font-library";
    if (!path_exists(folder))
        return {};
    std::vector<FontFile> records;
    std::error_code code;
    fs::directory_iterator listing(folder, code);
    if (code)
        throw_with_cause("cannot list " + folder.string(), system_error_text(code));
    for (fs::directory_iterator end; listing != end; listing.increment(code)) {
        if (code)
            throw_with_cause("cannot list " + folder.string(), system_error_text(code));
        const fs::path& entry = listing->path();
        // The listing goes by record files, so a font without a ".json" record is not shown.
        if (entry.extension() != ".json")
            continue;
        std::optional<FontFile> record;
        try {
            record = fonts::font_file_from_text(read_file_text(entry, 1u << 20));
        } catch (const Error&) {
            continue; // an unreadable record file is skipped
        }
        // Text that could be read but gave no font record is skipped like an unreadable file.
        if (!record)
            continue;
        // The path is worked out again from family and weight, because the file named in a saved
        // record is the fetched one and not the library's copy.
        const fs::path font = fonts::font_library_dir(library_book, record->family, record->weight);
        // This may leave an error in code for a missing font. The loop's next increment sets code
        // afresh, so that error is not taken for a failed listing.
        if (!fs::is_regular_file(font, code))
            continue;
        records.push_back({record->family, record->weight, path_text(font), std::nullopt});
    }
    // A failed increment turns the iterator into the end iterator and so leaves the loop. Without
    // this check a partly read folder would pass as the full list.
    if (code)
        throw_with_cause("cannot list " + folder.string(), system_error_text(code));
    // A directory is listed in no fixed order, so sorting keeps the answer steady. Byte order puts
    // capitals first: "Zeta" comes before "alpha", and within a family 400 comes before 700.
    std::stable_sort(records.begin(), records.end(), [](const FontFile& a, const FontFile& b) {
        if (a.family != b.family)
            return a.family < b.family; // byte order
        return a.weight < b.weight;
    });
    return records;
}

// True for 100, 200 and so on up to 900. 450 fails on the remainder; 0 would pass that test, so
// the lower bound is what refuses it.
bool is_hundred_weight(std::uint32_t weight) { return weight >= 100 && weight <= 900 && weight % 100 == 0; }

// A view without a copy: the text has to outlive the span.
std::span<const std::uint8_t> text_bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

FontFile preview_font_blocking(
    const fs::path& projects, const std::string& id, const std::string& family, std::uint32_t weight, bool save)
{
    const fs::path book = platform::project_dir(projects, id);
    // Checked before the fetch, so a bad weight costs no file work.
    if (!is_hundred_weight(weight))
        throw Error("invalid font weight");
    const fs::path path = fonts::fetch_font_file(book, family, weight);
    FontFile record{std::string(trim_white_space(family)), weight, path_text(path), std::nullopt};
    if (save) {
        const fs::path library_font = fonts::font_library_dir(book, family, weight);
        // The font is written before its record, so a failure in between leaves a font that is not
        // listed rather than a record without a font.
        fonts::write_font_cache(library_font, read_file_bytes(path));
        fs::path record_file = library_font;
        // Puts the record beside the font with the extension the listing looks for: face.ttf gets
        // face.json.
        record_file.replace_extension("json");
        std::string json;
        fonts::serialize_font_file(record, json);
        fonts::write_font_cache(record_file, text_bytes(json));
    }
    return record;
}

std::vector<fonts::WebFontEntry> search_fonts_blocking(
    const fs::path& projects, const std::string& id, const std::string& query)
{
    return fonts::load_web_font_catalogue(platform::project_dir(projects, id), query);
}

std::vector<FontFile> ensure_fonts(const StoreCall& call, const EnsureFontsArgs& args)
{
    return ensure_fonts_blocking(
        call.store->projects, args.id, args.text_styles, args.cover, args.force.value_or(false));
}

std::vector<FontFile> local_fonts(const StoreCall& call, const NoArgs&)
{
    return local_fonts_blocking(call.store->projects);
}

FontFile preview_font(const StoreCall& call, const PreviewFontArgs& args)
{
    return preview_font_blocking(call.store->projects, args.id, args.family, args.weight, args.save.value_or(false));
}

std::vector<fonts::WebFontEntry> search_fonts(const StoreCall& call, const SearchFontsArgs& args)
{
    return search_fonts_blocking(call.store->projects, args.id, args.query);
}

} // namespace

void register_font_commands(Dispatcher& dispatcher)
{
    // All four bodies do blocking file work, so they are registered as tasks and not as
    // synchronous commands.
    add_command(dispatcher, "ensure_fonts", Kind::task, ensure_fonts);
    add_command(dispatcher, "local_fonts", Kind::task, local_fonts);
    add_command(dispatcher, "preview_font", Kind::task, preview_font);
    add_command(dispatcher, "search_fonts", Kind::task, search_fonts);
}

} // namespace folvyn::commands
