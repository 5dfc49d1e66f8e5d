/*
 * Checks the TypeScript text generated from C++ record descriptions. The sample types are plain
 * structs and enumerations; the specialisations in folvyn give them texts, names and field lists,
 * and the tests then build a TypeScriptDeclarations object and compare its output or its refusal.
 * Names and hand-written forms are given before the declare call that needs them, and text puts
 * everything together at the end. The samples are shaped to reach the awkward cases: a quote in a
 * text, a key with a hyphen, lists of optionals and two records of one name.
 */
#include "json/record_typescript.hpp"

#include "base/error.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace sample {

enum class Colour : std::uint8_t { red, dark_blue };
enum class Mood : std::uint8_t { calm, it_s };

// Has no RecordInfo, so its TypeScript form cannot be worked out and has to be supplied through
// form.
struct Size {
    int value = 0;
};

struct Leaf {
    // This initialiser is what the defaults test expects to find in the output.
    double weight = 1.5;
    std::optional<Colour> colour;
};

struct Tree {
    std::string id = "t";
    bool bare = false;
    std::vector<Leaf> leaves;
    std::vector<std::optional<Mood>> moods;
    std::vector<std::string> tags;
    double height = 0;
    Leaf crown;
    std::optional<std::uint32_t> age;
    Size size;
    std::int32_t odd_key = 0;
};

struct Other {
    Leaf leaf;
};

} // namespace sample

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 2> enum_texts<sample::Colour>{"red", "dark-blue"};
// The apostrophe has to come out escaped, as 'it\'s', because the generated literals use single
// quotes.
template <>
inline constexpr std::array<std::string_view, 2> enum_texts<sample::Mood>{"calm", "it's"};

// Forms of its own; the declarations only need to know there are some.
template <>
struct JsonCodec<sample::Size> {};

template <>
struct RecordInfo<sample::Leaf> {
    static constexpr std::string_view name = "Leaf";
    // The order here is the order of the keys in the generated type and in its defaults.
    static constexpr auto fields = std::tuple{
        field("weight", &sample::Leaf::weight),
        field("colour", &sample::Leaf::colour),
    };
};

template <>
struct RecordInfo<sample::Tree> {
    static constexpr std::string_view name = "Tree";
    // Two things make a key optional. Omit::when_empty gives bare?: boolean, while a std::optional
    // member gives age?: number | null, with null added. nullable_float adds only the null, so
    // height stays a required key.
    static constexpr auto fields = std::tuple{
        field("id", &sample::Tree::id),
        field("bare", &sample::Tree::bare, Omit::when_empty),
        field("leaves", &sample::Tree::leaves),
        field("moods", &sample::Tree::moods),
        field("tags", &sample::Tree::tags, Omit::when_empty),
        field("height", &sample::Tree::height).nullable_float(),
        field("crown", &sample::Tree::crown),
        field("age", &sample::Tree::age),
        field("size", &sample::Tree::size),
        field("odd-key", &sample::Tree::odd_key),
    };
};

template <>
struct RecordInfo<sample::Other> {
    // The same name as the record above, on purpose, to provoke the clash checked in Refusals.
    static constexpr std::string_view name = "Leaf";
    static constexpr auto fields = std::tuple{field("leaf", &sample::Other::leaf)};
};

namespace {

// Gives the empty string when nothing is thrown, which no expected message equals, so a missing
// refusal fails the comparison. Exceptions of other types are not caught here.
std::string failure_of(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Any test that reaches Tree needs this, as Tree has a Size member and declaring it without a form
// is refused.
TypeScriptDeclarations with_size_form()
{
    TypeScriptDeclarations ts;
    ts.form<sample::Size>("Size", "number | 'fit'");
    return ts;
}

TEST(RecordTypeScript, RecordsEnumerationsListsAndOptionalKeys)
{
    TypeScriptDeclarations ts = with_size_form();
    // Only Tree is declared; Leaf, Colour and Size follow because its members lead to them. Leaf
    // is reached through both leaves and crown but written once. Mood gets no name here, which is
    // why its texts appear inside the list type.
    ts.name<sample::Colour>("Colour").declare<sample::Tree>("A tree.");
    // The record comes first, then what it reaches, each once; an unnamed
    // enumeration stays inline and a union element of a list is bracketed.
    EXPECT_EQ(ts.text("// head\n"),
        "// head\n"
        "\n/** A tree. */\n"
        "export type Tree = {\n"
        "  id: string;\n"
        "  bare?: boolean;\n"
        "  leaves: Leaf[];\n"
        "  moods: ('calm' | 'it\\'s' | null)[];\n"
        "  tags?: string[];\n"
        "  height: number | null;\n"
        "  crown: Leaf;\n"
        "  age?: number | null;\n"
        "  size: Size;\n"
        "  'odd-key': number;\n"
        "};\n"
        "\nexport type Leaf = {\n"
        "  weight: number;\n"
        "  colour?: Colour | null;\n"
        "};\n"
        "\nexport type Colour = 'red' | 'dark-blue';\n"
        "\nexport type Size = number | 'fit';\n");
}

TEST(RecordTypeScript, DefaultsAndBoundsComeFromTheDescriptions)
{
    TypeScriptDeclarations ts = with_size_form();
    // The defaults come from a Leaf built with its own initialisers, and the empty optional is
    // written as null instead of being left out. Bounds given as whole numbers still print with a
    // fraction, 0 as 0.0.
    ts.default_value<sample::Leaf>()
        .bounds(&sample::Tree::height, 0, 99.5)
        .bounds(&sample::Leaf::weight, 1, 2)
        .bounds(&sample::Tree::odd_key, -1, 1);
    const std::string text = ts.text("");
    EXPECT_NE(text.find("export const defaults: {\n"
                        "  readonly Leaf: Leaf;\n"
                        "} = {\n"
                        "  Leaf: {\n"
                        "    \"weight\": 1.5,\n"
                        "    \"colour\": null\n"
                        "  },\n"
                        "};\n"),
        std::string::npos)
        << text;
    // Bounds are grouped by record in the order the records were first bounded.
    EXPECT_NE(text.find("export const bounds = {\n"
                        "  Tree: {\n"
                        "    height: { min: 0.0, max: 99.5 },\n"
                        "    'odd-key': { min: -1.0, max: 1.0 },\n"
                        "  },\n"
                        "  Leaf: {\n"
                        "    weight: { min: 1.0, max: 2.0 },\n"
                        "  },\n"
                        "} as const;\n"),
        std::string::npos)
        << text;
}

TEST(RecordTypeScript, Refusals)
{
    // Each failure is the full message. The one for Size is put together at run time because
    // typeid names differ between compilers.
    struct Case {
        std::function<void(TypeScriptDeclarations&)> run;
        std::string failure;
    };
    for (const Case& c : std::vector<Case>{
             {[](TypeScriptDeclarations& ts) { ts.declare<sample::Tree>(); },
                 "no TypeScript form was given for the member type " + std::string(typeid(sample::Size).name())},
             {[](TypeScriptDeclarations& ts) { ts.declare<sample::Leaf>().declare<sample::Other>(); },
                 "two types are named Leaf; name one of them"},
             {[](TypeScriptDeclarations& ts) { ts.declare<sample::Leaf>().declare<sample::Leaf>(); },
                 "nothing was declared for Leaf: it is declared already or has no name"},
             {[](TypeScriptDeclarations& ts) { ts.declare<sample::Colour>(); },
                 "nothing was declared for 'red' | 'dark-blue': it is declared already or has no name"},
         }) {
        SCOPED_TRACE(c.failure);
        // A new object for each case, so that a declaration made by one cannot cause the refusal
        // of the next.
        TypeScriptDeclarations ts;
        EXPECT_EQ(failure_of([&] { c.run(ts); }), c.failure);
    }
    // A second name settles the clash.
    TypeScriptDeclarations ts;
    // Only the clashing record is renamed; its member still refers to the other one as Leaf.
    ts.name<sample::Other>("OtherLeaf").declare<sample::Leaf>().declare<sample::Other>();
    EXPECT_NE(ts.text("").find("export type OtherLeaf = {\n  leaf: Leaf;\n};\n"), std::string::npos);
}

} // namespace

} // namespace folvyn
