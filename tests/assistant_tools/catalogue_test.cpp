// The catalogue by switches, the switches' JSON form, and the schemas: their
// whole text against a golden file, and the properties a model relies on
// checked one by one.
#include "assistant_tools/catalogue.hpp"
#include "assistant_tools/schemas.hpp"

#include "fontnames/fontnames.hpp"
#include "json/record_value_reader.hpp"
#include "json/record_value_writer.hpp"
#include "model/fields.hpp"
#include "model/project.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace folvyn::assistant_tools {
namespace {

// Checks which tools book_tool_definitions offers for a set of powers, what effect each tool has,
// and what its parameter schema may contain. fixed_names holds the tools present under every
// combination tested, and with appends the group that a switch adds. The schema tests use walk to
// reach nested nodes and compare the settings schema with a real project document written as JSON.
// A golden file then pins names, descriptions, parameters and effects together, so a deliberate
// change to the catalogue needs that file rewritten, and the counts written out in these tests may
// need changing by hand.
const std::vector<std::string> fixed_names{"book_overview", "page_prompt", "style_library", "search_fonts",
    "cost_estimate", "update_settings", "add_pages", "update_pages", "replace_blank_after", "remove_pages",
    "reorder_pages", "page_versions", "restore_page_version", "apply_style"};

// Keeps the catalogue's order, so comparing the result with a list checks the order as well as the
// names.
std::vector<std::string> names_of(const std::vector<ToolDescriptor>& tools)
{
    std::vector<std::string> names;
    for (const ToolDescriptor& tool : tools)
        names.push_back(tool.name);
    return names;
}

// Takes the list by value, so the shared fixed_names stays as it is from case to case.
std::vector<std::string> with(std::vector<std::string> names, std::initializer_list<std::string> more)
{
    names.insert(names.end(), more);
    return names;
}

TEST(Catalogue, SwitchesAddTheirGroupsInOrder)
{
    struct Case {
        Powers powers;
        std::vector<std::string> names;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{false, false, false}, fixed_names},
             {{true, false, false}, with(fixed_names, {"look_at_pages", "describe_page"})},
             {{false, true, false}, with(fixed_names, {"draw_pages", "draw_cover", "refine_page"})},
             {{false, false, true},
                 with(fixed_names, {"amazon_search", "amazon_product", "amazon_listing", "amazon_suggest"})},
             {{true, true, true},
                 with(fixed_names, {"look_at_pages", "describe_page", "draw_pages", "draw_cover", "refine_page",
                                       "amazon_search", "amazon_product", "amazon_listing", "amazon_suggest"})},
         }) {
        // The five cases have 14, 16, 17, 18 and 23 names, so the size alone tells which one
        // failed.
        SCOPED_TRACE(c.names.size());
        const std::vector<ToolDescriptor> tools = book_tool_definitions(c.powers);
        EXPECT_EQ(names_of(tools), c.names);
        for (const ToolDescriptor& tool : tools) {
            const bool research = tool.name.starts_with("amazon_");
            EXPECT_EQ(tool.uses_browser, research) << tool.name;
            // The effect is worked out from the name: "draw" covers draw_pages and draw_cover, and
            // no fixed name contains it. A new paid tool with another kind of name has to be added
            // here, or the test expects it not to be costly.
            const bool costly = research || tool.name.find("draw") != std::string::npos || tool.name == "refine_page" ||
                tool.name == "look_at_pages" || tool.name == "describe_page";
            if (costly)
                EXPECT_EQ(tool.effect, ToolEffect::costly) << tool.name;
            else
                EXPECT_NE(tool.effect, ToolEffect::costly) << tool.name;
        }
    }
    const std::vector<ToolDescriptor> all = book_tool_definitions({});
    EXPECT_EQ(tool_effect(all, "update_settings"), ToolEffect::write);
    EXPECT_EQ(tool_effect(all, "page_versions"), ToolEffect::read);
    // Lookup is case-sensitive, and a name that is not in the list counts as a read.
    EXPECT_EQ(tool_effect(all, "Update_settings"), ToolEffect::read);
}

TEST(Catalogue, PowersReadAbsentSwitchesAsOn)
{
    struct Case {
        std::string_view text;
        Powers powers;
    };
    // An object is read by key and ignores unknown ones such as zoom. An array is read by position
    // as look, draw, browse, and a short one leaves the rest on: [false] turns off looking only.
    for (const Case& c : std::initializer_list<Case>{
             {"{}", {true, true, true}},
             {R"({"draw":false,"zoom":1})", {true, false, true}},
             {R"({"look":false,"draw":false,"browse":false})", {false, false, false}},
             {"[false]", {false, true, true}},
             {"[true,false,false]", {true, false, false}},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(from_json_value<Powers>(Json::parse(c.text)), c.powers);
    }
    // Absent switches are tolerated, but a fourth array element or a number in place of a boolean
    // is an error.
    EXPECT_THROW(from_json_value<Powers>(Json::parse("[true,true,true,true]")), Error);
    EXPECT_THROW(from_json_value<Powers>(Json::parse(R"({"look":1})")), Error);
}

// Every node of a schema, with its path.
void walk(const Json& node, const std::string& path, const std::function<void(const Json&, const std::string&)>& visit)
{
    // The parent is visited before its children, so the paths collected below come out in document
    // order.
    visit(node, path);
    if (node.contains("properties")) {
        // The root has an empty path and adds no dot. A nested key grows step by step: cover,
        // cover.texts, cover.texts[], cover.texts[].weight.
        for (const auto& [key, child] : node["properties"].items())
            walk(child, path.empty() ? key : path + "." + key, visit);
    }
    if (node.contains("items"))
        walk(node["items"], path + "[]", visit);
}

TEST(Schemas, UseOnlyTheKeywordsProvidersAccept)
{
    // The research tools bound their page count; the Gemini mapping leaves
    // the bounds out (gemini_schema), OpenAI takes them as they are.
    const std::set<std::string> allowed{"type", "description", "properties", "required", "items", "enum", "maxItems",
        "nullable", "minimum", "maximum"};
    for (const ToolDescriptor& tool : book_tool_definitions({})) {
        walk(tool.parameters, tool.name, [&](const Json& node, const std::string& path) {
            // These keys are schema keywords only. Property names are not tested against the list,
            // because walk passes on the schema under each name and not the map that holds them.
            for (const auto& [key, value] : node.items())
                EXPECT_TRUE(allowed.contains(key)) << path << " has " << key;
            // A node that may not be null has to leave the keyword out; writing false fails.
            if (node.contains("nullable")) {
                EXPECT_EQ(node["nullable"], true) << path;
            }
        });
        EXPECT_EQ(tool.parameters["type"], "object");
    }
}

TEST(Schemas, SettingsSchemaDescribesTheDocumentAtTheSamePaths)
{
    const Json schema = book_settings_schema();
    const std::vector<std::string> top{"artMode", "border", "cover", "export", "inkDarkness", "listing", "mono", "name",
        "pageCountOverride", "paper", "pdf", "style", "subtitle", "textStyles", "trim"};
    std::vector<std::string> keys;
    for (const auto& [key, value] : schema["properties"].items())
        keys.push_back(key);
    EXPECT_EQ(keys, top);

    // A document with a text style, a cover layer and a sample page, so
    // that every list has an item to hold its keys.
    model::Project book = model::default_project();
    book.text_styles.emplace_back();
    book.cover.texts.emplace_back();
    book.cover.samples.pages.push_back("p1");
    book.listing.keywords.push_back("dinosaur colouring");
    book.listing.categories.push_back("Books > Crafts");
    const Json document = to_json_value(book);
    std::vector<std::string> nullable;
    std::vector<std::string> required;
    walk(schema, "", [&](const Json& node, const std::string& path) {
        if (node.contains("nullable"))
            nullable.push_back(path);
        if (node.contains("required"))
            required.push_back(path);
        // The root has no place of its own in the document, but it is left only after the two
        // lists are filled, so a required list at the top level would still show up as an empty
        // path.
        if (path.empty())
            return;
        // The path in the document: a list item is its first element.
        Json::json_pointer pointer;
        std::string part;
        std::istringstream parts(path);
        while (std::getline(parts, part, '.')) {
            // Turns the schema path into a JSON pointer: cover.texts[].weight becomes
            // /cover/texts/0/weight.
            const bool item = part.ends_with("[]");
            pointer /= item ? part.substr(0, part.size() - 2) : part;
            if (item)
                pointer /= 0;
        }
        // These fields may be missing from the written document while they have no value, so their
        // absence is accepted. The match is on the end of the path, which covers weight and
        // effectColor wherever they occur.
        const bool omitted_when_empty = path.ends_with("stackAfter") || path.ends_with("effectColor") ||
            path.ends_with("weight") || path.ends_with("size.pt") || path == "pageCountOverride";
        EXPECT_TRUE(document.contains(pointer) || omitted_when_empty) << path;
    });
    EXPECT_EQ(nullable,
        (std::vector<std::string>{"cover.backColor", "cover.lettering.effectColor", "cover.safeIn",
            "cover.samples.cardWidthIn", "cover.samples.xIn", "cover.samples.yIn", "cover.spineColor",
            "cover.texts[].effectColor", "cover.texts[].stackAfter", "cover.texts[].weight", "mono.strokePx",
            "pageCountOverride", "pdf.marginIn"}));
    // Text style items are the only nodes with required keys; everywhere else a call may leave out
    // what it does not change.
    EXPECT_EQ(required, std::vector<std::string>{"textStyles[]"});
    EXPECT_EQ(schema["properties"]["textStyles"]["items"]["required"], Json({"id", "family"}));
    // The quotes are part of the search, so the words may still appear in a description. This is
    // stricter than the keyword test above, which allows minimum and maximum.
    const std::string text = schema.dump();
    for (std::string_view word : {"\"minimum\"", "\"maximum\"", "\"default\""})
        EXPECT_EQ(text.find(word), std::string::npos) << word;
}

TEST(Schemas, CoverFontListsAndDescriptions)
{
    const Json lettering = cover_lettering_schema();
    const Json layers = cover_text_layers_schema();
    const Json& lettering_fonts = lettering["properties"]["font"]["enum"];
    const Json& layer_fonts = layers["items"]["properties"]["font"]["enum"];
    // These stop the test on a wrong size, because reading index 44 or 51 of a shorter constant
    // JSON array is undefined behaviour. The layer list is eight longer, and the two names checked
    // are the first and last of its final eight.
    ASSERT_EQ(lettering_fonts.size(), 44u);
    ASSERT_EQ(layer_fonts.size(), 52u);
    EXPECT_EQ(layer_fonts[44], "Mali");
    EXPECT_EQ(layer_fonts[51], "Instrument Sans");
    for (const Json& family : lettering_fonts)
        EXPECT_NE(family, "Mali");
    EXPECT_EQ(lettering["properties"]["effect"]["enum"], Json({"outline", "shadow", "none"}));
    EXPECT_EQ(layers["items"]["properties"]["effect"]["enum"], Json({"none", "outline", "shadow", "glow"}));
    EXPECT_EQ(layers["maxItems"], 12);
    EXPECT_EQ(layers["items"]["properties"].size(), 29u);
    EXPECT_FALSE(layers["items"]["properties"].contains("customFont"));
    EXPECT_FALSE(layers["items"]["properties"].contains("stackGap"));

    const std::string guide = fontnames::typeface_guide();
    EXPECT_EQ(guide.size(), 2730u);
    EXPECT_EQ(std::count(guide.begin(), guide.end(), '\n'), 7);
    const std::string lead = "The title face, from the curated list only. By look: ";
    // Cuts the lead off by its length. What remains is the typeface guide put on one line: 2730
    // bytes with 7 line breaks become 2696 bytes with no break and no list marker.
    const std::string one_line = lettering["properties"]["font"]["description"].get<std::string>().substr(lead.size());
    EXPECT_EQ(one_line.size(), 2696u);
    EXPECT_EQ(one_line.find('\n'), std::string::npos);
    EXPECT_EQ(one_line.find("    - "), std::string::npos);
    const std::string layer_text = layers["description"];
    EXPECT_EQ(layer_text.size(), 1057u);
    EXPECT_NE(layer_text.find("spine text needs 80 pages"), std::string::npos);
    EXPECT_TRUE(layer_text.ends_with("Knewave)."));
}

// The whole catalogue as the window and the providers receive it. Rewrite
// the file with FOLVYN_UPDATE_GOLDEN=1 after a deliberate change.
TEST(Schemas, CatalogueMatchesGolden)
{
    Json all = Json::array();
    for (const ToolDescriptor& tool : book_tool_definitions({})) {
        all.push_back(Json{{"name", tool.name}, {"description", tool.description}, {"parameters", tool.parameters},
            {"effect", to_text(tool.effect)}});
    }
    // The comparison is byte for byte, so the one-space indent and the final line break belong to
    // the golden file.
    const std::string text = all.dump(1) + "\n";
    const std::string path = std::string(FOLVYN_SOURCE_DIR) + "/tests/assistant_tools/data/catalogue.json";
    if (std::getenv("FOLVYN_UPDATE_GOLDEN"))
        std::ofstream(path, std::ios::binary) << text;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, golden);
}

} // namespace
} // namespace folvyn::assistant_tools
