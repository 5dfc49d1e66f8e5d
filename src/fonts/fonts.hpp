#pragma once

// The font engine: the built-in cover fonts, the rules that decide which
// family and weight each cover text asks for, the per-book font cache, the
// shared font library, the web-font download with its failure memory, and
// the loaded FreeType face that the page and cover renderers draw with.
//
// Every operation that touches files or the network blocks; callers run it
// on the blocking pool or a worker thread. Failures throw folvyn::Error with
// their causes (error_chain_text gives the one sentence).

#include "json/json_text.hpp"
#include "json/record.hpp"
#include "fontnames/fontnames.hpp"
#include "model/cover.hpp"
#include "model/setup.hpp"
#include "net/http.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;

namespace folvyn::fonts {

namespace fs = std::filesystem;
using fontnames::CuratedFont;
using fontnames::ResolvedFont;
using fontnames::typography_preset;
using fontnames::TypographyPreset;

// ---- Built-in fonts -------------------------------------------------------

struct BuiltinFont {
    std::string_view family;
    std::uint32_t weight = 0;
    std::string_view file; // name under assets/fonts/cover ("sigmar-400.ttf")
    std::span<const std::uint8_t> bytes;
};

// The families carried inside the program, in the interface's list order.
std::span<const BuiltinFont> builtin_fonts();
// The complete TrueType bytes of a built-in family at its one weight, or of
// the program's page faces (Lato at 400 and 700), or none. The family is
// compared exactly (the caller trims it first).
std::optional<std::span<const std::uint8_t>> builtin_font_data(std::string_view family, std::uint32_t weight);

// ---- Cover text fonts -----------------------------------------------------

// The text layers a cover is lettered with: none when the title is off or the
// artwork carries its own lettering; else the cover's layers, or those of its
// older lettering settings when it has none.
std::vector<model::CoverText> effective_cover_texts(const model::CoverSpec& cover);
// The display font of the cover's title, from which the other layers' default
// fonts follow.
const CuratedFont& main_cover_font(std::span<const model::CoverText> texts);
// The family and weight one layer asks for.
ResolvedFont cover_text_font(const model::CoverText& text, const CuratedFont& main);

// ---- Font files -----------------------------------------------------------

// Letters, digits, '-', '.' and '_' kept, anything else becomes '-'; leading
// and trailing '-' and '.' stripped; "untitled" when nothing is left; at most
// 80 characters.
std::string safe_file_name(std::string_view name);
// book folder/fonts/<safe family>-<weight>.ttf
fs::path font_cache_path(const fs::path& book_folder, std::string_view family, std::uint32_t weight);
// <projects folder>/.font-library/<safe family>-<weight>.ttf
fs::path font_library_dir(const fs::path& book_folder, std::string_view family, std::uint32_t weight);

// Writes bytes through write_file_atomic, creating the folder; when two
// writers place the same font, the last rename wins.
fs::path write_font_cache(const fs::path& target, std::span<const std::uint8_t> bytes);

// True when FreeType opens the bytes (or the file) as a TrueType/OpenType face.
bool is_loadable_font(std::span<const std::uint8_t> bytes);
bool is_loadable_font_file(const fs::path& path);

// The address of the font file a web-font style sheet names: the "latin"
// piece's, else the first "latin-ext" piece's, else the last https address.
std::optional<std::string> parse_font_css(std::string_view css);

// Where the web-font service is reached. Tests point it at a loopback
// stand-in; the program never changes it.
struct FontService {
    std::string css_url = "https://fonts.googleapis.com/css2";
    std::string metadata_url = "https://fonts.google.com/metadata/fonts";
    std::optional<std::string> ca_file;
};
FontService font_service();
void set_font_service(FontService service);

// A client for the web-font service (user agent "Wget/1.12 (linux-gnu)"); use
// font_request for the 30-second whole-request time-out.
net::HttpClient font_http_client();
net::Request font_request(std::string url);

// The book's copy of a font: the cache, else the built-in set, else the
// shared library, else a download. Never consults the failure memory.
fs::path fetch_font_file(const fs::path& book_folder, std::string_view family, std::uint32_t weight);
// fetch_font_file through the process-wide memory of failed downloads: a key
// that failed less than 120 s ago fails again at once with the same text.
fs::path load_font_data(const fs::path& book_folder, std::string_view family, std::uint32_t weight);
// Empties the failure memory (ensure_fonts with force).
void clear_font_failure_memory();
// Tests: moves every remembered failure this far into the past.
void age_font_failure_memory(std::chrono::seconds by);

// ---- Records --------------------------------------------------------------

// The result of fetching one family and weight.
struct FontFile {
    std::string family;
    std::uint32_t weight = 0;
    std::string file; // empty when fetching failed
    std::optional<std::string> error; // absent on success

    bool operator==(const FontFile&) const = default;
};
// Appends the compact JSON form: {"family":…,"weight":…,"file":…,"error":…|null}.
void serialize_font_file(const FontFile& record, std::string& out);
std::string font_file_list_json(std::span<const FontFile> records);
// A record file's text as a FontFile, or none when it is not a valid record
// (missing or mistyped member, a key given twice, a weight outside u32).
std::optional<FontFile> font_file_from_text(std::string_view text);

// The weight a text style is fetched at: 0 means 700, else clamped to 100..900.
std::uint32_t text_style_weight(std::uint32_t weight);
// One record per style that names a family, fetched one after another.
std::vector<FontFile> text_style_font_files(std::span<const model::TextStyle> styles, const fs::path& book_folder);

// ---- Web-font catalogue ---------------------------------------------------

struct WebFontEntry {
    std::string family;
    std::string category;
    std::vector<std::string> weights; // decimal, ascending

    bool operator==(const WebFontEntry&) const = default;
};
std::string web_font_entries_json(const std::vector<WebFontEntry>& entries);

// The largest web-font catalogue read or fetched (the service's own is a
// few megabytes); a larger one is refused.
inline constexpr std::uintmax_t max_catalogue_bytes = 32ull << 20;

// Up to 20 families of the web-font catalogue whose name contains the query
// (case ignored), shortest names first; elements without a text "family"
// are passed over. Uses the book's cached copy while it is younger than a
// day, else downloads a new one (each at most max_catalogue_bytes). A
// catalogue is parsed once per change of its file into its families alone
// and shared by every search, also by searches running at the same time.
std::vector<WebFontEntry> load_web_font_catalogue(const fs::path& book_folder, std::string_view query);

// ---- Loaded faces ---------------------------------------------------------

// A parsed FreeType face with the bytes it reads from. The face is not safe
// to use from two threads at once; the bytes are shared and immutable.
struct LoadedFont {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::shared_ptr<FT_FaceRec_> face; // keeps its own FreeType library alive
    fs::path path; // the book's copy it was read from
};

enum class RememberFailures { no, yes };
// The font through load_font_data (yes) or fetch_font_file (no), read and
// parsed. Throws the fetch error, or "cannot load the font <path>" with
// FreeType's reason.
LoadedFont load_font(
    const fs::path& book_folder, std::string_view family, std::uint32_t weight, RememberFailures remember);
// Parses font bytes already in memory; `path` names them in the error.
LoadedFont load_font_bytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, fs::path path);

} // namespace folvyn::fonts

namespace folvyn {

template <>
struct RecordInfo<fonts::WebFontEntry> {
    static constexpr std::string_view name = "WebFontEntry";
    static constexpr auto fields = std::tuple{
        field("family", &fonts::WebFontEntry::family),
        field("category", &fonts::WebFontEntry::category),
        field("weights", &fonts::WebFontEntry::weights),
    };
};

template <>
struct RecordInfo<fonts::FontFile> {
    static constexpr std::string_view name = "FontFile";
    static constexpr bool has_default = false;
    static constexpr std::size_t required_keys = 3;
    static constexpr auto fields = std::tuple{
        field("family", &fonts::FontFile::family),
        field("weight", &fonts::FontFile::weight),
        field("file", &fonts::FontFile::file),
        field("error", &fonts::FontFile::error),
    };
};

} // namespace folvyn
