#pragma once

// The book document and every record in it.
#include "model/cover.hpp"
#include "model/cover_text.hpp"
#include "json/enum_text.hpp"
#include "model/export.hpp"
#include "model/layout.hpp"
#include "model/lettering.hpp"
#include "model/mono.hpp"
#include "model/page.hpp"
#include "model/page_parts.hpp"
#include "model/setup.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::model {

// One book. The initialisers are the new-document default, which
// `default_project` returns; the member order is the order of the document's
// keys. `export_options` holds the key "export".
struct Project {
    std::string id;
    std::string name = "Untitled";
    std::string author;
    std::optional<std::string> author_id;
    std::string created_at;
    std::string updated_at;
    std::string subtitle;
    Listing listing;
    Settings publishing;
    Trim trim;
    Paper paper = Paper::white;
    ArtMode art_mode = ArtMode::line_art;
    std::optional<std::uint32_t> page_count_override;
    std::uint8_t ink_darkness = 100;
    std::string chat_project;
    PdfOptions pdf;
    BorderSpec border;
    StyleSpec style;
    std::vector<TextStyle> text_styles;
    MonoOptions mono;
    std::vector<Page> pages;
    std::vector<TrashedPage> trash;
    CoverSpec cover;
    ExportOptions export_options;
    std::optional<ExportRecord> last_interior;
    std::optional<ExportRecord> last_cover;

    bool operator==(const Project&) const = default;
};

// The new-document default: built from constants (no clock, no id).
Project default_project();

// The page with exactly this id: the first match in `pages`, else the
// blank-page replacement's page (enabled or not), else none.
const Page* find_page(const Project& project, std::string_view id);

// As find_page, but for changing, and the blank-page replacement's page is
// looked at first.
Page* find_page_mut(Project& project, std::string_view id);

// Leaves the text direction controls (base/unicode.hpp) out of the book's own
// texts (its name, its subtitle, the cover's title, author line and text
// layers) and its author's name, every other character as it was.
void keep_book_texts(Project& project);

// Calls `visit` with every page record the document holds: its listed pages,
// those in its trash, then the blank-page replacement's page.
template <class Book, class Visit>
void each_page_record(Book& book, Visit visit)
{
    for (auto& page : book.pages)
        visit(page);
    for (auto& entry : book.trash)
        visit(entry.page);
    visit(book.pdf.blank_replacement.page);
}

} // namespace folvyn::model
