#pragma once

// The refusals by the program's own rules (a book without pages, a page still
// waiting for artwork, a cover without its front picture, a book ZIP whose
// book file is no book document...), as distinct from failures in the
// system's words. Each English sentence is made from one form, its figures
// filling the form's "{name}" places; the error text is that sentence and
// nothing else, as stored jobs and other callers read it. The forms are
// written into the interface's records, which reads a refusal's code and
// figures back from its sentence and says it in its own language.

#include "model/check.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::model {

enum class Refusal {
    no_pages,
    pages_undrawn,
    nothing_drawn,
    blank_art_missing,
    page_picture_missing,
    pages_picture_missing,
    archive_picture_missing,
    archive_pictures_missing,
    cover_picture_missing,
    archive_cover_missing,
    copy_picture_missing,
    copy_cover_missing,
    library_book_failed,
    backup_failed_more,
    backup_failed,
    not_a_zip,
    no_front_cover,
    ebook_no_pages,
    ebook_cover_font,
    ebook_cover_side,
    ebook_cover_bytes,
    trim_not_positive,
    trim_too_large,
    book_file_unreadable,
    import_no_space,
};

struct RefusalForm {
    Refusal refusal;
    std::string_view code;
    std::string_view form;
};

// In the order of `Refusal`.
inline constexpr std::array refusal_forms{
    RefusalForm{Refusal::no_pages, "no-pages", "this project has no pages yet"},
    RefusalForm{Refusal::pages_undrawn, "pages-undrawn",
        "{count} page(s) have no artwork yet: {pages}. Generate or import them, remove them, or export without "
        "them."},
    RefusalForm{Refusal::nothing_drawn, "nothing-drawn",
        "every page is still waiting for artwork, so there is nothing to export"},
    RefusalForm{Refusal::blank_art_missing, "blank-art-missing",
        "Choose or generate artwork for the global blank-page replacement, or turn it off before exporting."},
    RefusalForm{Refusal::page_picture_missing, "page-picture-missing",
        "The picture of page \"{page}\" is not in the book's folder. Put it back, or draw or import the page "
        "again, then export."},
    RefusalForm{Refusal::pages_picture_missing, "pages-picture-missing",
        "The pictures of {count} pages are not in the book's folder: {pages}. Put them back, or draw or import the "
        "pages again, then export."},
    RefusalForm{Refusal::archive_picture_missing, "archive-picture-missing",
        "A picture of page \"{page}\" is missing from the book's folder. Put it back, then try again."},
    RefusalForm{Refusal::archive_pictures_missing, "archive-pictures-missing",
        "Pictures of {count} pages are missing from the book's folder: {pages}. Put them back, then try again."},
    // `side`: "front" or "back".
    RefusalForm{Refusal::cover_picture_missing, "cover-picture-missing",
        "The {side} cover picture is not in the book's folder. Put it back, or choose or make it again on the "
        "Cover tab, then export."},
    RefusalForm{Refusal::archive_cover_missing, "archive-cover-missing",
        "A {side} cover picture is missing from the book's folder. Put it back, then try again."},
    RefusalForm{Refusal::copy_picture_missing, "copy-picture-missing",
        "The picture of page \"{page}\" is not in the book's folder, so it cannot be copied. Put it back, or draw "
        "or import the page again."},
    // `side`: "front" or "back".
    RefusalForm{Refusal::copy_cover_missing, "copy-cover-missing",
        "The {side} cover picture is not in the book's folder, so it cannot be copied. Put it back, or choose or "
        "make it again."},
    // A book that Export all books could not archive; `reason` may be a refusal.
    RefusalForm{Refusal::library_book_failed, "library-book-failed", "backing up \"{book}\": {reason}"},
    // Listed before the form of one failure: the interface tries the forms in
    // this order, and that one would read this one's sentence too.
    RefusalForm{Refusal::backup_failed_more, "backup-failed-more",
        "Backing up failed \u2014 {book}: {reason} (and {more} more book(s))"},
    RefusalForm{Refusal::backup_failed, "backup-failed", "Backing up failed \u2014 {book}: {reason}"},
    RefusalForm{Refusal::not_a_zip, "not-a-zip", "The file \"{file}\" is not a ZIP archive"},
    RefusalForm{Refusal::no_front_cover, "no-front-cover", "no front cover image selected"},
    RefusalForm{Refusal::ebook_no_pages, "ebook-no-pages", "Include at least one page in the ebook export."},
    RefusalForm{Refusal::ebook_cover_font, "ebook-cover-font",
        "The ebook cover's chosen font could not load. Choose an available font or turn off app cover lettering, "
        "then export again."},
    RefusalForm{Refusal::ebook_cover_side, "ebook-cover-side",
        "The ebook cover's aspect ratio exceeds KDP's 10,000-pixel limit. Choose a less extreme trim ratio."},
    RefusalForm{Refusal::ebook_cover_bytes, "ebook-cover-bytes",
        "The ebook cover exceeds KDP's 50 MB limit. Lower cover JPEG quality and export again."},
    RefusalForm{Refusal::trim_not_positive, "trim-not-positive",
        "The trim size must be positive: it is {width} x {height} inches"},
    RefusalForm{Refusal::trim_too_large, "trim-too-large",
        "The trim size {width} x {height} inches is too large to print (at most {max} inches a side)"},
    RefusalForm{Refusal::book_file_unreadable, "book-file-unreadable",
        "The book file {file} in this ZIP cannot be read: {reason}"},
    // In MB: what the import writes, what it leaves free beside it, and what is free.
    RefusalForm{Refusal::import_no_space, "import-no-space",
        "Not enough free disk space: the import needs {needed} MB, and {kept} MB kept free, but {free} MB are free"},
};

static_assert(
    [] {
        for (std::size_t i = 0; i < refusal_forms.size(); ++i) {
            if (refusal_forms[i].refusal != static_cast<Refusal>(i))
                return false;
        }
        return true;
    }(),
    "refusal_forms is in the order of Refusal");

constexpr std::string_view refusal_form(Refusal refusal)
{
    return refusal_forms[static_cast<std::size_t>(refusal)].form;
}

constexpr std::string_view refusal_code(Refusal refusal)
{
    return refusal_forms[static_cast<std::size_t>(refusal)].code;
}

// A refusal and the figures of its sentence, for a caller that lists it
// before it is met (the publishing sheet's blockers) as well as one that
// throws it.
struct Refused {
    Refusal refusal;
    std::vector<Figure> figures;
};

// The sentence of `refusal`: its form with each "{name}" place filled by the
// figure of that name. A place no figure fills stays as it is written.
std::string refusal_text(Refusal refusal, const std::vector<Figure>& figures = {});

} // namespace folvyn::model
