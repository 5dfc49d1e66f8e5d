/*
 * Checks how cover texts become drawable layers: grouping them into stacks, finding a text's area
 * and box, naming it in messages, choosing colours, drawing shapes and writing JSON. Small
 * functions get literal inputs and exact expected results, so pixels, path strings and messages
 * are part of the contract. The StackLayers tests go through LayersCase instead, which places a
 * fixture stack with place_and_check and hands the placement and collected issues to
 * build_stack_layers.
 */
#include "lettering/colours.hpp"
#include "lettering/cover_text_json.hpp"
#include "lettering/layers.hpp"

#include "fixture.hpp"
#include "support/errors.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace folvyn::lettering {
namespace {

using model::CoverText;
using model::TextRole;
using model::TextSlot;

CoverText text(std::string id, TextRole role, TextSlot slot = TextSlot::front, std::optional<std::string> after = {},
    std::int32_t order = 0)
{
    CoverText t;
    t.id = std::move(id);
    t.role = role;
    t.slot = slot;
    t.text = "words";
    t.stack_after = std::move(after);
    t.order = order;
    return t;
}

// A group is the host's index followed by its members' indexes. Chains flatten: C hangs under B
// and B under A, so A at 0 gets {1, 2}. A link that leads to another slot, runs in a loop or lies
// on the spine is dropped, and both texts then head groups of their own.
TEST(StackGroups, Chains)
{
    struct Case {
        const char* name;
        std::vector<CoverText> texts;
        // In the last case a has order 2 while b and c share order 1, which gives {4, 5, 3}: ties
        // keep the order of the list.
        std::vector<StackGroup> groups;
    };
    for (const Case& c :
        std::initializer_list<Case>{
            {"chain hangs under the last",
                {text("A", TextRole::title), text("B", TextRole::subtitle, TextSlot::front, "A"),
                    text("C", TextRole::author, TextSlot::front, "B")},
                {{0, {1, 2}}}},
            {"other slot",
                {text("A", TextRole::title, TextSlot::back), text("B", TextRole::subtitle, TextSlot::front, "A")},
                {{0, {}}, {1, {}}}},
            {"spine never stacks",
                {text("A", TextRole::title, TextSlot::spine), text("B", TextRole::author, TextSlot::spine, "A")},
                {{0, {}}, {1, {}}}},
            {"loop",
                {text("A", TextRole::title, TextSlot::front, "B"), text("B", TextRole::subtitle, TextSlot::front, "A")},
                {{0, {}}, {1, {}}}},
            {"member first", {text("B", TextRole::subtitle, TextSlot::front, "A"), text("A", TextRole::title)},
                {{1, {0}}}},
            {"members by order",
                {text("H", TextRole::title), text("x", TextRole::title), text("y", TextRole::title),
                    text("a", TextRole::author, TextSlot::front, "H", 2),
                    text("b", TextRole::subtitle, TextSlot::front, "H", 1),
                    text("c", TextRole::subtitle, TextSlot::front, "H", 1)},
                {{0, {4, 5, 3}}, {1, {}}, {2, {}}}},
        }) {
        SCOPED_TRACE(c.name);
        // Grouping judges blankness by this parallel list, not by CoverText::text, so it needs one
        // entry per text in the same order.
        const std::vector<std::string> words(c.texts.size(), "words");
        EXPECT_EQ(stack_groups(c.texts, words), c.groups);
    }
    // Hidden or blank hosts end the chain; hidden texts take no part.
    std::vector<CoverText> texts{text("A", TextRole::title), text("B", TextRole::subtitle, TextSlot::front, "A")};
    EXPECT_EQ(stack_groups(texts, {" ", "words"}), (std::vector<StackGroup>{{1, {}}}));
    texts[1].visible = false;
    EXPECT_EQ(stack_groups(texts, {"words", "words"}), (std::vector<StackGroup>{{0, {}}}));
}

TEST(LayerOrder, RolesAndOrder)
{
    test::StackFixture f;
    f.add(TextRole::title, "t");
    f.add(TextRole::author, "a");
    f.add(TextRole::badge, "b");
    f.add(TextRole::subtitle, "s");
    const LetteringStack s = f.stack({0}, 100);
    // Indexes into the fixture's texts: author, badge, subtitle. They need not belong to the
    // stack, which holds just text 0, and by role they sort to subtitle, badge, author.
    std::vector<std::size_t> members{1, 2, 3};
    sort_members_by_role(members, s);
    EXPECT_EQ(members, (std::vector<std::size_t>{3, 2, 1}));

    std::vector<std::pair<std::size_t, TypesetLayer>> layers(3);
    layers[0] = {0, {}};
    layers[0].second.order = 2;
    layers[1] = {1, {}};
    layers[1].second.order = 1;
    layers[2] = {2, {}};
    layers[2].second.order = 1;
    sort_layers(layers);
    EXPECT_EQ(layers[0].first, 1u);
    EXPECT_EQ(layers[1].first, 2u);
    EXPECT_EQ(layers[2].first, 0u);
}

// Turns the blank-page and padding settings off, so the number of pages passed in is what decides
// whether the spine has room for text.
model::Project book(std::size_t pages)
{
    model::Project p = model::default_project();
    p.trim = {8.5, 11};
    p.pdf.blank_page_between = false;
    p.pdf.blank_after_last = false;
    p.pdf.pad_to_even = false;
    p.pages.resize(pages);
    return p;
}

TEST(SlotTextArea, BySlotAndLayout)
{
    model::Project p = book(100);
    // Front and back give up 19 more px on the side next to the spine: the front starts at 2694 +
    // 19 and the back ends at 76 + 2474 - 19, while their outer edges stay put.
    EXPECT_EQ(slot_text_area(p, TextSlot::front), (PixelRect{2694 + 19, 76, 2474 - 19, 3224}));
    EXPECT_EQ(slot_text_area(p, TextSlot::back), (PixelRect{76, 76, 2474 - 19, 3224}));
    EXPECT_EQ(slot_text_area(p, TextSlot::spine), (PixelRect{2607, 76, 30, 3224}));
    EXPECT_EQ(slot_text_area(book(79), TextSlot::spine), std::nullopt);
    p.cover.layout = model::CoverLayout::front;
    // A front-only cover is the 8.5 x 11 trim at 300 px an inch, 2550 x 3300, less 38 px on each
    // side.
    EXPECT_EQ(slot_text_area(p, TextSlot::front), (PixelRect{38, 38, 2550 - 76, 3300 - 76}));
    EXPECT_EQ(slot_text_area(p, TextSlot::back), std::nullopt);
    EXPECT_EQ(slot_text_area(p, TextSlot::spine), std::nullopt);
}

TEST(LayerBox, AnchorsClampsAndSpine)
{
    const PixelRect area{100, 200, 1000, 2000};
    // The default x and y of 50 put the centre at (600, 1200). The box is 920 x 600, so it starts
    // at 600 - 460 = 140 and 1200 - 300 = 900.
    CoverText t = text("A", TextRole::title);
    EXPECT_EQ(layer_box(area, t), (PixelRect{140, 900, 920, 600})); // 92 x 30 % centred
    t.anchor = model::TextAnchor::top_left;
    t.x = 0;
    t.y = 0;
    t.w = 50;
    t.h = 10;
    EXPECT_EQ(layer_box(area, t), (PixelRect{100, 200, 500, 200}));
    // Here x and y place the right and bottom edges. With x = 10 the right edge is at 200, so a
    // box 500 px wide would start at -300 and is pushed back to 100.
    t.anchor = model::TextAnchor::bottom_right;
    t.x = 10; // would start left of the area
    t.y = 100;
    EXPECT_EQ(layer_box(area, t), (PixelRect{100, 2000, 500, 200}));
    // NaN in these fields falls back to the defaults 92, 30, 50 and 50, which gives the first box
    // again.
    t.w = std::nan("");
    t.h = std::nan("");
    t.x = std::nan("");
    t.y = std::nan("");
    t.anchor = model::TextAnchor::center;
    EXPECT_EQ(layer_box(area, t), (PixelRect{140, 900, 920, 600}));
    // The spine's box is given unturned: its width runs along the spine and its height is the full
    // 30 px across, whatever h says. Half of 3224 is 1612, centred on (2622, 1688), so the box
    // starts at 1816 and 1673.
    CoverText spine = text("S", TextRole::title, TextSlot::spine);
    spine.w = 50; // half the spine's length, centred along it
    EXPECT_EQ(layer_box({2607, 76, 30, 3224}, spine), (PixelRect{2607 + 15 - 806, 76 + 806 + 806 - 15, 1612, 30}));
}

TEST(LayerLabel, Names)
{
    // The subtitle and author are named by slot and role, without their words. A tagline or custom
    // text is quoted: tabs and outer spaces are tidied, and long words are cut after a whole word.
    EXPECT_EQ(layer_label(TextSlot::back, TextRole::subtitle, "x"),
        (LayerName{"The back subtitle", {{"slot", "back"}, {"role", "subtitle"}, {"words", ""}}}));
    EXPECT_EQ(layer_label(TextSlot::spine, TextRole::author, "x").text, "The spine author line");
    EXPECT_EQ(layer_label(TextSlot::front, TextRole::tagline, "Made for little hands and big imaginations"),
        (LayerName{"The tagline \"Made for little hands\xE2\x80\xA6\"",
            {{"slot", "front"}, {"role", "tagline"}, {"words", "Made for little hands\xE2\x80\xA6"}}}));
    EXPECT_EQ(layer_label(TextSlot::front, TextRole::custom, " one\ttwo ").text, "The text \"one two\"");
}

TEST(PathPoint, OneDecimal)
{
    EXPECT_EQ(path_point(true, 120, 48.5), "M120.0 48.5");
    EXPECT_EQ(path_point(false, -0.04, 1e6), "L-0.0 1000000.0");
}

TEST(Colours, HslAndAutomaticColour)
{
    for (PackedRgb c : {0x000000u, 0xffffffu, 0x0000ffu, 0x00ff00u, 0xff0000u, 0x3c1e8au, 0x94a3b8u}) {
        const Hsl hsl = rgb_to_hsl(c);
        EXPECT_EQ(hsl_to_rgb(hsl.hue, hsl.saturation, hsl.lightness), c) << std::hex << c;
    }
    EXPECT_EQ(hsl_to_rgb(-120, 1, 0.5), hsl_to_rgb(240, 1, 0.5));
    // The switch to dark letters lies above 0.5 and no higher than 0.55. When the first argument
    // is false the number is ignored and white is used, even at 0.9.
    EXPECT_EQ(auto_text_colour(true, 0.55), "#1b1b1f");
    EXPECT_EQ(auto_text_colour(true, 0.5), "#ffffff");
    EXPECT_EQ(auto_text_colour(false, 0.9), "#ffffff");
    // Outer spaces go and a missing # is added, while the case of the digits stays. Three or six
    // hex digits pass; five digits, a second # or a letter past f gives nullopt.
    EXPECT_EQ(normalize_hex_color("  #AbC "), "#AbC");
    EXPECT_EQ(normalize_hex_color("123456"), "#123456");
    for (const char* bad : {"purple", "", "#12345", "##123", "12g"})
        EXPECT_EQ(normalize_hex_color(bad), std::nullopt) << bad;
}

TEST(Colours, RegionAverageAndAccent)
{
    imgops::RgbImage picture = imgops::solid_rgb_image(10, 10, {200, 200, 200});
    // Pixels lie row by row, three bytes each. The left five columns become dark blue and the
    // right five stay light grey.
    for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 5; ++x)
            std::copy_n(std::array<std::uint8_t, 3>{0, 0, 100}.data(), 3, picture.pixels.data() + (y * 10 + x) * 3);
    // The picture is stretched over a 100 x 100 panel that starts at 1000, so one picture pixel
    // covers 10 panel px. The first region takes columns 0 to 4, all blue; the whole panel
    // averages blue and grey to (100, 100, 150).
    const PixelRect panel{1000, 0, 100, 100};
    EXPECT_EQ(region_average(picture, panel, {1000, 0, 50, 100}), cover::pack_rgb(0, 0, 100));
    EXPECT_EQ(region_average(picture, panel, {1000, 0, 100, 100}), cover::pack_rgb(100, 100, 150));
    EXPECT_EQ(region_average(picture, panel, {0, 0, 10, 10}), cover::pack_rgb(0, 0, 100)); // at least one column
    EXPECT_TRUE(region_luma(picture, panel, {1090, 90, 1, 1}).found); // at least one pixel
    // The grey half does not dilute the accent. Blue sits from bit 16 up in a packed colour, and
    // the other two channels fill the low 16 bits checked for zero.
    const auto accent = picture_accent(picture); // the blue, cut to whole numbers
    ASSERT_TRUE(accent);
    EXPECT_EQ(*accent & 0xffff, 0u);
    EXPECT_NEAR(double(*accent >> 16), 100, 1);
    EXPECT_EQ(picture_accent(imgops::solid_rgb_image(10, 10, {90, 90, 90})), std::nullopt); // greys
}

TEST(ShapePath, CircleTagRibbon)
{
    // A Rect holds left, top, right and bottom, so the centre is (200, 200) and the radius 100.
    // The circle takes two half arcs, because an SVG arc whose ends coincide draws nothing.
    EXPECT_EQ(shape_path(model::TextShape::circle, {100, 100, 300, 300}),
        "M100.0 200.0A100.0 100.0 0 1 0 300.0 200.0A100.0 100.0 0 1 0 100.0 200.0Z");
    // At half height the short sides are notched by 3, to 97 on the right and 3 on the left.
    EXPECT_EQ(shape_path(model::TextShape::ribbon, {0, 0, 100, 10}),
        "M0.0 0.0L100.0 0.0L97.0 5.0L100.0 10.0L0.0 10.0L3.0 5.0Z");
    EXPECT_EQ(shape_path(model::TextShape::tag, {0, 0, 100, 20}),
        "M5.5 0.0H94.5A5.5 5.5 0 0 1 100.0 5.5V14.5A5.5 5.5 0 0 1 94.5 20.0H5.5A5.5 5.5 0 0 1 0.0 14.5V5.5A5.5 5.5 0 0 "
        "1 5.5 0.0Z");
}

// Takes a stack through placement and layer building without the size search, so a test controls
// the lines and the size itself. Project settings and picture files have to be in place before
// build, which sets up the pictures from both.
struct LayersCase {
    test::StackFixture f;
    folvyn::test::TempDir dir;
    model::Project project = book(10);

    std::vector<std::pair<std::size_t, TypesetLayer>> build(
        const LetteringStack& s, std::vector<LayerIssue> stack_issues = {})
    {
        const StackCandidate c{
            std::vector<std::vector<std::string>>(s.members.size()), std::vector<bool>(s.members.size(), true), 100};
        StackCandidate candidate = c;
        for (std::size_t i = 0; i < s.members.size(); ++i)
            candidate.lines[i] = {member_text(s, i)};
        // The box lies inside the area and is centred on (3750, 1000), the pivot passed below.
        // Nothing else is placed and there is no barcode, so no overlap issue can mix into the
        // results.
        const PixelRect box{3000, 500, 1500, 1000};
        std::vector<PlacedStack> placed;
        std::vector<LayerIssue> issues = std::move(stack_issues);
        PlacementInput in{s, candidate, box, {2700, 100, 2400, 3000}, {3750, 1000}, 0, 0.5, TextSlot::front,
            {"The title", {}}, {}, {}, placed};
        // This has to come before the layers are made: it adds to issues, behind the stack's own
        // notes, and StackLayersInput carries that list on.
        const Placement p = place_and_check(in, issues);
        LetteringPictures pictures{project, dir.path()};
        StackLayersInput layers{s, TextSlot::front, p, in.area, 0, issues, {}};
        return build_stack_layers(layers, pictures);
    }
};

TEST(StackLayers, WithoutAPicture)
{
    LayersCase c;
    c.f.add(TextRole::title, "oo\xE2\x98\x95 o\xE2\x98\x95").effect = model::TextEffect::glow;
    c.f.add(TextRole::subtitle, "oo").effect = model::TextEffect::shadow;
    // Neither value can be used as it stands: the colour falls back to the automatic white and the
    // opacity to 1.
    c.f.texts[1].color = "purple";
    c.f.texts[1].opacity = std::nan("");
    const LetteringStack s = c.f.stack({0, 1}, 1500);
    const auto layers = c.build(s, {{"stack note", IssueKind::safe}});
    ASSERT_EQ(layers.size(), 2u);
    const TypesetLayer& host = layers[0].second;
    EXPECT_EQ(host.color, "#ffffff");
    EXPECT_EQ(host.effect_color, "#ffffff");
    // The stack's note and the missing character both land on the host. The character occurs twice
    // in the text but is listed once.
    ASSERT_EQ(host.issues.size(), 2u);
    EXPECT_EQ(host.issues[0].message, "stack note");
    EXPECT_EQ(host.issues[1].message,
        "The cover font has no letters for: \xE2\x98\x95 \xE2\x80\x94 choose another face for this title");
    EXPECT_FALSE(host.host);
    const TypesetLayer& sub = layers[1].second;
    EXPECT_EQ(sub.color, "#ffffff");
    EXPECT_EQ(sub.effect_color, "#000000");
    EXPECT_EQ(sub.opacity, 1);
    EXPECT_EQ(sub.host, "t0");
    EXPECT_TRUE(sub.issues.empty());
    EXPECT_GT(host.bounds.width, 0);
}

TEST(StackLayers, RightToLeftLettersAndInvisibleMarks)
{
    LayersCase c;
    // A face with Arabic letters, from the book's font cache.
    c.f.fonts.insert_or_assign(
        c.f.key, test::load_test_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans"));
    // The title is Arabic, the subtitle is Latin with an invisible mark at either end, and the
    // tagline is part Hebrew. The first and last get a shaping issue, the subtitle none.
    c.f.add(TextRole::title, "\u0642\u0637\u0637 2");
    c.f.add(TextRole::subtitle, "\u200FLions 12\u200B");
    c.f.add(TextRole::tagline, "Lions \u05E9\u05DC\u05D5\u05DD");
    const LetteringStack s = c.f.stack({0, 1, 2}, 1500);
    const auto layers = c.build(s);
    ASSERT_EQ(layers.size(), 3u);
    const auto& title = layers[0].second.issues;
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].kind, IssueKind::shaping);
    EXPECT_EQ(title[0].code, "lettering-letter-by-letter");
    EXPECT_EQ(title[0].message,
        "The title prints letter by letter, left to right and unjoined: the cover lettering does not set "
        "right-to-left or joined scripts as the preview shows them");
    EXPECT_EQ(title[0].figures, (std::vector<model::Figure>{{"slot", "front"}, {"role", "title"}, {"words", ""}}));
    EXPECT_TRUE(layers[1].second.issues.empty()); // the marks are no missing letters
    ASSERT_EQ(layers[2].second.issues.size(), 1u);
    EXPECT_EQ(layers[2].second.issues[0].message.rfind("The tagline \"Lions \u05E9\u05DC\u05D5\u05DD\" prints", 0), 0u);

    // A face without the letters names them missing and says no more.
    LayersCase boxes;
    // The repeated letter is reported once, and neither the space nor the two invisible marks
    // count as missing.
    boxes.f.add(TextRole::title, "oo\u200F \u0642\u0637\u0637\u200B");
    const auto missing = boxes.build(boxes.f.stack({0}, 1500));
    ASSERT_EQ(missing.at(0).second.issues.size(), 1u);
    EXPECT_EQ(missing[0].second.issues[0].message,
        "The cover font has no letters for: \u0642\u0637 \u2014 choose another face for this title");
}

TEST(StackLayers, ShapeHostOverALightPicture)
{
    LayersCase c;
    // A light picture with a saturated orange accent.
    folvyn::test::write_png(c.dir.path() / "cover" / "front.png", imgops::solid_rgb_image(64, 64, {250, 200, 150}));
    c.project.cover.front = "front.png";
    c.f.add(TextRole::badge, "oo").shape = model::TextShape::tag;
    c.f.add(TextRole::author, "oo");
    const LetteringStack s = c.f.stack({0, 1}, 1500);
    const auto layers = c.build(s);
    const TypesetLayer& host = layers[0].second;
    ASSERT_TRUE(host.shape);
    const Hsl fill = rgb_to_hsl(cover::parse_packed_color(host.shape->color));
    EXPECT_NEAR(fill.lightness, 0.32, 0.01);
    EXPECT_EQ(host.color, "#ffffff"); // contrast against the dark shape
    // The member has no shape of its own, yet its letters are white like the host's, not the dark
    // ones so light a picture would call for.
    EXPECT_FALSE(layers[1].second.shape);
    EXPECT_EQ(layers[1].second.color, "#ffffff");
}

TEST(FitOnCanvas, CentresAndRefusesHugeCanvases)
{
    // The picture keeps its proportions: 20 x 10 cannot fill a square, so it lies centred, with
    // (20, 20) inside it and (20, 5) in the filled band above.
    const imgops::RgbImage red = imgops::solid_rgb_image(20, 10, {255, 0, 0});
    const imgops::RgbImage out = fit_on_canvas(red, 40, 40, cover::pack_rgb(0, 0, 255));
    ASSERT_EQ(out.width, 40u);
    EXPECT_EQ(out.at(20, 20), (imgops::Color{255, 0, 0}));
    EXPECT_EQ(out.at(20, 5), (imgops::Color{0, 0, 255}));
    // 30001 x 10 is a mere 300,010 pixels, so the length of one side is enough for a refusal.
    EXPECT_EQ(folvyn::test::error_of([&] { fit_on_canvas(red, 30001, 10, 0); }),
        "the picture of 30001 x 10 pixels is larger than the program can draw");
    EXPECT_EQ(folvyn::test::error_of([&] { fit_on_canvas(red, 30000, 30000, 0); }),
        "the picture of 30000 x 30000 pixels is larger than the program can draw");
}

TEST(CoverTextJson, Goldens)
{
    CoverText t;
    t.id = "title";
    t.text = "Say \"hi\"\\\n\xC3\xA9";
    t.font = "Sigmar";
    // The whole string is compared, so key order and defaults count. Quotes, backslashes and
    // newlines are escaped while other UTF-8 bytes pass through, whole doubles keep a .0, and
    // unset optionals become null.
    EXPECT_EQ(cover_text_json(t),
        "{\"id\":\"title\",\"slot\":\"front\",\"role\":\"title\",\"text\":\"Say "
        "\\\"hi\\\"\\\\\\n\xC3\xA9\",\"font\":\"Sigmar\","
        "\"customFont\":false,\"weight\":null,\"size\":{\"mode\":\"fit\"},\"x\":50.0,\"y\":50.0,\"anchor\":\"center\","
        "\"w\":92.0,\"h\":30.0,\"align\":\"center\",\"tracking\":0.0,\"lineHeight\":0.0,\"uppercase\":false,"
        "\"rotation\":0.0,\"color\":\"\",\"opacity\":1.0,\"effect\":\"none\",\"effectColor\":null,\"effectStrength\":1."
        "0,"
        "\"shape\":\"none\",\"shapeColor\":\"\",\"shapeOpacity\":1.0,\"shapePadding\":30.0,\"visible\":true,\"order\":"
        "0,"
        "\"stackAfter\":null,\"stackGap\":null}");

    CoverText u = t;
    u.size = model::TextSize::points(48);
    u.weight = 700;
    u.tracking = 0.25;
    u.order = -3;
    u.stack_after = "a";
    // Large numbers switch to exponent form, 1e+20. NaN on the next line becomes null, as JSON
    // cannot write it, and infinity further down does the same.
    u.stack_gap = 1e20;
    u.rotation = std::nan("");
    u.effect_color = "#fff";
    const std::string json = cover_text_json(u);
    for (const char* part :
        {"\"size\":{\"mode\":\"pt\",\"pt\":48.0}", "\"weight\":700,", "\"tracking\":0.25,", "\"rotation\":null,",
            "\"order\":-3,", "\"stackAfter\":\"a\",\"stackGap\":1e+20}", "\"effectColor\":\"#fff\""})
        EXPECT_NE(json.find(part), std::string::npos) << part;
    CoverText v = u;
    v.rotation = std::numeric_limits<double>::infinity();
    EXPECT_EQ(cover_text_json(v), json);
    v.size = model::TextSize::points(std::nan(""));
    EXPECT_NE(cover_text_json(v).find("\"size\":{\"mode\":\"pt\",\"pt\":null}"), std::string::npos);

    // The entry writers append to a string that already holds the opening brace. Commas are put
    // between entries, but the closing brace is not written by these calls.
    std::string out = "{";
    model::ObjectOut object{out};
    serialize_slot_entry(object, TextSlot::spine);
    serialize_role_entry(object, TextRole::author);
    model::serialize_align_entry(object, model::TextAlign::right);
    serialize_effect_entry(object, model::TextEffect::glow);
    serialize_shape_entry(object, "hostShape", model::TextShape::ribbon);
    EXPECT_EQ(out,
        "{\"slot\":\"spine\",\"role\":\"author\",\"align\":\"right\",\"effect\":\"glow\",\"hostShape\":\"ribbon\"");
}

} // namespace
} // namespace folvyn::lettering
