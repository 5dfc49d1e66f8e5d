/*
 * Checks the advice given on a plan that is valid but likely to disappoint in print or on sale.
 * `warnings_of` builds a plan from a few members, runs the shape check and hands the result to
 * `plan_warnings`. The table compares complete lists, so an extra warning, a missing one or a
 * different order fails a case, and an empty list shows where a check must stay silent.
 */
#include "bookplan/check.hpp"
#include "bookplan/warnings.hpp"

#include "support/books.hpp"
#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::bookplan;

namespace {

using test::plan_prompts;
using test::plan_with;

// `members` holds just what a case is about; `plan_with` supplies the rest, including the 24 pages
// that keep the length warning out of cases without `pages`. `blank_page_between` matters when the
// plan's own setup does not decide it.
std::vector<std::string> warnings_of(const Json& members, bool blank_page_between = false)
{
    return plan_warnings(plan_shape_check(plan_with(members)), blank_page_between);
}

} // namespace

TEST(PlanWarnings, EachCheckWithItsText)
{
    struct Case {
        Json members;
        std::vector<std::string> warnings;
        bool blank_page_between = false;
    };
    Json texts_on_page = plan_prompts(24);
    // The inner braces make one name and value, the next pair the object around it, so this is a
    // list of three texts.
    texts_on_page[1]["texts"] = {{{"style", "body"}}, {{"style", "nope"}}, {{"style", ""}}};
    texts_on_page[1]["complexity"] = "extreme";
    // Accepted despite the capital letter, so the expected list has no entry for this page.
    texts_on_page[2]["complexity"] = "Simple";
    Json elements = plan_prompts(24);
    // The repeated "gizmo" is named once, the blank is skipped and "dragon" is recognised. With
    // the six from page 3 that makes seven unknown elements, of which the warning names six and
    // leaves out "thing6".
    elements[0]["elements"] = {"gizmo", "gizmo", "dragon", " "};
    elements[3]["elements"] = {"thing1", "thing2", "thing3", "thing4", "thing5", "thing6"};
    const std::string keyword60(60, 'k');
    // A setup value beats the parameter: 11 designs with blanks print to 22 pages although the
    // parameter is false, and 23 without blanks stay 23 although it is true. With no setup value
    // the parameter counts, so 20 designs give 40 pages and no warning. Five categories are
    // reported only in the case that also has keywords. The quoted title is caught in double
    // quotes with exact case, not in single quotes or lower case. Font names are compared without
    // regard to case, and a blank font is passed over.
    const std::vector<Case> cases{
        {{{"textStyles", {{{"id", "body"}}, {{"id", " "}}, {{"id", "body"}}}}, {"pages", texts_on_page}},
            {"textStyles[1].id: empty or duplicate style id; the app ignores this style.",
                "textStyles[2].id: empty or duplicate style id; the app ignores this style.",
                "pages[1].texts[1].style: unknown text style \"nope\"; this text will not print.",
                "pages[1].texts[2].style: unknown text style \"\"; this text will not print.",
                "pages[1].complexity: unknown value \"extreme\"; use simple, medium or rich."}},
        {{{"cover", {{"samples", {{"pages", {0, 3, 3, 99}}, {"rows", 0}}}}}},
            {"cover.samples.pages[0]: page 0 does not exist; page positions run from 1 to 24. The app ignores it.",
                "cover.samples.pages[2]: duplicate page 3; the app shows it once.",
                "cover.samples.pages[3]: page 99 does not exist; page positions run from 1 to 24. The app ignores it.",
                "cover.samples.rows: use 1 or 2; the app clamps this value."}},
        {{{"cover", {{"samples", {{"pages", {1, 2, 3, 4, 5, 6, 7, 8}}, {"rows", 2}}}}}},
            {"cover.samples.pages: at most 6 samples can be shown."}},
        {{{"cover", {{"samples", {{"rows", 3}}}}}}, {"cover.samples.rows: use 1 or 2; the app clamps this value."}},
        {{{"pages", plan_prompts(20)}}, {}, true},
        {{{"pages", plan_prompts(11)}, {"setup", {{"blankPageBetween", true}}}},
            {"This plan prints to 22 pages (11 designed, each followed by a blank) — KDP paperbacks need at least 24. "
             "Ask the chat for more designs before drawing; the app can pad with blanks at export, but a padded short "
             "book is not what a buyer paid for."}},
        {{{"pages", plan_prompts(23)}, {"setup", {{"blankPageBetween", false}}}},
            {"This plan prints to 23 pages (23 designed) — KDP paperbacks need at least 24. Ask the chat for more "
             "designs before drawing; the app can pad with blanks at export, but a padded short book is not what a "
             "buyer paid for."},
            true},
        {{{"listing", {{"description", ""}, {"categories", {"a", "b", "c", "d", "e"}}}}}, {}},
        {{{"listing", {{"keywords", {keyword60, keyword60 + "x"}}, {"categories", {"a", "b", "c", "d", "e"}}}}},
            {"The listing has 2 keywords; KDP gives exactly 7 slots.",
                "Keyword \"" + keyword60 + "\" is over 50 characters and will be cut by KDP.",
                "The listing names 5 categories; KDP allows 3."}},
        {{{"cover",
             {{"frontPrompt", "A reef with a BLANK BOX for the title and an ISBN Barcode"},
                 {"backPrompt", "Calm sea, \"Ocean Friends\" in the sky"}}}},
            {"The front cover prompt mentions a barcode — a model told about one paints one; describe scenery there "
             "instead.",
                "The front cover prompt asks for a blank area or placeholder — ask for calm scenery where the words "
                "go instead.",
                "The back cover prompt quotes the title — the app sets the title itself, so it would be drawn twice."}},
        {{{"cover", {{"backPrompt", "'Ocean Friends' and \"ocean friends\""}}}}, {}},
        {{{"coverTexts",
             {{{"font", " pacifico "}}, {{"font", "Comic Sans"}}, {{"font", "Sigmar One"}}, {{"font", "lexend"}},
                 {{"family", "Comic Sans"}}, {{"font", " "}}}}},
            {"Cover font \"pacifico\" is one of the faces every KDP cover already uses.",
                "Cover font \"Comic Sans\" is not on the app's list; the app will set that layer in a fallback.",
                "Cover font \"Sigmar One\" is not on the app's list; the app will set that layer in a fallback."}},
        {{{"setup", {{"artMode", "line-art"}}}, {"style", "Soft PASTEL tones, watercolor wash"}},
            {"The interior style says \"pastel\" but the book is not a colour book — that leaks colour into every "
             "page."}},
        {{{"setup", {{"artMode", "color"}}}, {"style", "pastel"}}, {}},
        {{{"pages", elements}},
            {"The app does not recognise these page elements, so it adds no drawing guidance for them: gizmo, "
             "thing1, thing2, thing3, thing4, thing5."}},
        {{{"mood", 1}},
            {"mood: unknown key; the app ignores it. Check the plan contract if you intended this setting."}},
    };
    // The members are printed on failure because the cases have no names.
    for (const Case& c : cases)
        EXPECT_EQ(warnings_of(c.members, c.blank_page_between), c.warnings) << c.members.dump();
    // No art mode in the plan: the colour words are checked whatever the book becomes.
    EXPECT_EQ(warnings_of({{"style", "colorful"}}).size(), 1u);
}
