#include "bridge_types/bridge_types.hpp"

#include "app/events.hpp"
#include "assistant/fields.hpp"
#include "authors/authors.hpp"
#include "backup/backup.hpp"
#include "chatapp/records.hpp"
#include "chrome/records.hpp"
#include "commands/typed_command.hpp"
#include "json/record_typescript.hpp"
#include "covercmd/cover_texts.hpp"
#include "covercmd/geometry.hpp"
#include "covercmd/geometry_fields.hpp"
#include "covercmd/info.hpp"
#include "exports/cover.hpp"
#include "exports/interior.hpp"
#include "exports/result.hpp"
#include "fonts/fonts.hpp"
#include "jobs/fields.hpp"
#include "json/json_text.hpp"
#include "kdp/kdp.hpp"
#include "model/fields.hpp"
#include "model/refusal.hpp"
#include "pageart/fields.hpp"
#include "pages/fields.hpp"
#include "platform/platform_info.hpp"
#include "bookplan/idea.hpp"
#include "prompts/page_prompt.hpp"
#include "research/fields.hpp"
#include "research/records.hpp"
#include "publishing/bundle.hpp"
#include "publishing/handoff.hpp"
#include "settings/estimate.hpp"
#include "settings/fields.hpp"
#include "settingsview/fields.hpp"
#include "store/book_list.hpp"
#include "textout/textout.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::bridge_types {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

void name_enumerations(TypeScriptDeclarations& ts)
{
    ts.name<model::Paper>("Paper")
        .name<model::ArtMode>("ArtMode")
        .name<model::PageKind>("PageKind")
        .name<model::PageStatus>("PageStatus")
        .name<model::Complexity>("Complexity")
        .name<model::ElementKind>("ElementKind")
        .name<model::MonoPattern>("MonoPattern")
        .name<model::CoverLayout>("CoverLayout")
        .name<model::CoverExtent>("CoverExtent")
        .name<model::CoverBackground>("CoverBackground")
        .name<model::CoverSide>("CoverSide")
        .name<model::TextSlot>("TextSlot")
        .name<model::TextRole>("TextRole")
        .name<model::TextAnchor>("TextAnchor")
        .name<model::TextAlign>("TextAlign")
        .name<model::TextEffect>("TextEffect")
        .name<model::TextShape>("TextShape")
        .name<model::LetteringMode>("LetteringMode")
        .name<model::LetteringPosition>("LetteringPosition")
        .name<model::LetteringEffect>("LetteringEffect")
        .name<model::InteriorEncoding>("InteriorEncoding")
        .name<lettering::IssueKind>("LayerIssueKind")
        .name<kdp::PreflightKind>("PreflightKind")
        .name<kdp::PreflightSeverity>("PreflightSeverity")
        .name<settings::AiProvider>("AiProvider")
        .name<settings::BrowserWindowMode>("BrowserWindowMode")
        .name<settings::ImageSource>("ImageSource")
        .name<settings::TextSource>("TextSource")
        .name<settings::ChatApp>("ChatApp")
        .name<settings::ModelKind>("ModelKind")
        .name<settings::Billing>("Billing")
        .name<research::Scope>("ResearchScope")
        .name<research::Sort>("ResearchSort")
        .name<assistant::ToolEffect>("ToolEffect");
    // "Settings" alone would read as the program's settings.
    ts.name<model::Settings>("Publishing");
}

// The types whose forms are their own (a JsonCodec), built from the same
// texts their codecs write.
void give_forms(TypeScriptDeclarations& ts)
{
    ts.form<model::TextSize>("TextSize",
        "{ mode: " + quoted(to_text(model::TextSizeMode::fit)) +
            " } | { mode: " + quoted(to_text(model::TextSizeMode::pt)) + "; pt: number }");
    // A bare JSON member of a record holds an object: a tool's parameter schema.
    ts.form<Json>("JsonObject", "{ [key: string]: JsonValue }");
    // The interface sends each request's arguments as the command's own record.
    ts.form<jobs::Request>("JobRequest", "{ command: string; args: object }");
    ts.form<jobs::CindralProvider>("CindralProvider",
        quoted(jobs::cindral_provider_text(jobs::CindralProvider::chatgpt)) + " | " +
            quoted(jobs::cindral_provider_text(jobs::CindralProvider::gemini)));
}

std::string_view research_kind(bool search)
{
    return search ? JsonCodec<research::Research>::search_kind : JsonCodec<research::Research>::ideas_kind;
}

// The names a TypeScript text exports as types.
std::vector<std::string> exported_names(std::string_view text)
{
    std::vector<std::string> names;
    constexpr std::string_view marker = "export type ";
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        std::size_t end = start;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        names.emplace_back(text.substr(start, end - start));
    }
    return names;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Those of `names` that `text` uses as whole words, sorted.
std::vector<std::string> names_used(std::vector<std::string> names, std::string_view text)
{
    std::erase_if(names, [&](const std::string& name) {
        for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
            const bool starts = at == 0 || !is_word_char(text[at - 1]);
            const std::size_t end = at + name.size();
            const bool ends = end == text.size() || !is_word_char(text[end]);
            if (starts && ends)
                return false;
        }
        return true;
    });
    std::ranges::sort(names);
    return names;
}

// The import of the records of records.ts that `text` names.
std::string imports_of(std::string_view text)
{
    const std::vector<std::string> used = names_used(exported_names(records_typescript()), text);
    if (used.empty())
        return {};
    std::string out = "import type {\n";
    for (const std::string& name : used)
        out += "  " + name + ",\n";
    return out + "} from './records';\n";
}

// The forms the exports' refusals are made from, by code, so that the
// interface reads a refusal's code and figures back from its sentence.
std::string refusal_forms_constant()
{
    std::string out = "/** The exports' refusals by the program's own rules, by code: the form of each one's English\n"
                      " * sentence, whose \"{name}\" places its figures fill. */\n"
                      "export const refusalForms = {\n";
    for (const model::RefusalForm& refusal : model::refusal_forms) {
        out += "  ";
        append_json_string(out, refusal.code);
        out += ": ";
        append_json_string(out, refusal.form);
        out += ",\n";
    }
    return out + "} as const;\n";
}

std::string job_status_union()
{
    std::string out = "/** What `Job.status` holds. */\nexport type JobStatus =";
    for (std::string_view status : {jobs::status::queued, jobs::status::running, jobs::status::cancelling,
             jobs::status::completed, jobs::status::failed, jobs::status::cancelled, jobs::status::interrupted})
        out += "\n  | " + quoted(status);
    return out + ";\n";
}

} // namespace

namespace {

TypeScriptDeclarations record_declarations()
{
    TypeScriptDeclarations ts;
    name_enumerations(ts);
    give_forms(ts);

    ts.declare<model::Project>("The book document.");

    ts.declare<kdp::PrintReport>("The paperback print figures of a book and its preflight warnings.")
        .declare<covercmd::TitleLayoutOut>("A page title fitted above its artwork.")
        .declare<covercmd::LetteringOut>("The cover lettering as typeset.")
        .written<covercmd::GeometryReport>("GeometryReport",
            "/** The reply of `geometry`: the print report with the page titles (by page id) and the typeset\n"
                  " * cover lettering (null unless the cover's lettering is typeset). */\n"
                  "export type GeometryReport = PrintReport & {\n"
                  "  titleLayouts: { [pageId: string]: TitleLayout };\n"
                  "  coverTexts: TypesetLettering | null;\n"
                  "};\n");

    ts.declare<exports::ExportResult>("A PDF export's file and figures.")
        .declare<exports::EbookCoverResult>("The ebook cover's file and figures.")
        .verbatim(refusal_forms_constant())
        .declare<covercmd::ExportStatus>("Whether an export's file is still there and still matches the book.")
        .declare<covercmd::CoverInfo>()
        .declare<covercmd::CoverVersionRow>("A cover picture of the history; `slot` is empty for none.")
        .declare<covercmd::CoverFontRow>("A curated cover face.")
        .declare<covercmd::FaceLetters>("A curated cover face that lacks letters of a text, and those letters.")
        .declare<pages::PageVersionRow>("A drawing of a page's history with its print resolution.")
        .declare<pageart::PageAssetEntry>()
        .declare<prompts::ComposedPrompt>()
        .declare<fonts::FontFile>("A font file fetched (or not) for a family and weight.")
        .declare<publishing::BundleResult>("The publishing bundle saved where the user chose.")
        .declare<publishing::AiDisclosureRow>("One row of the store's AI disclosure.")
        .declare<publishing::AiDisclosure>("The AI disclosure a hand-off gives the store for a book.")
        .declare<publishing::Blocker>(
            "A refusal of the hand-off: its sentence, what mends it (\"\", \"cover\" or \"helper\"), its code and figures.");

    ts.declare<settingsview::SettingsView>("What the settings screen sees: no keys, only whether each is set.")
        .declare<settingsview::SettingsPatch>("The settings a user changed; an absent or null key keeps its value.")
        .declare<settings::Prices>()
        .declare<settings::Style>()
        .declare<settings::AiLogEntry>()
        .declare<settings::AiTotals>()
        .declare<backup::BackupStatus>()
        .declare<bookplan::IdeaSpec>("The brief a book is planned from.");

    ts.declare<chrome::BrowserStatus>("The first profile's browser as the browser commands see it after their action.")
        .declare<chrome::TabPeek>(
            "The working tab's address, title, whole-page picture and first 4000 characters of text.");
    ts.declare<chatapp::ChatAnswer>("A chat app's answer to `chat_ask`; the pictures it drew are counted, not kept.")
        .declare<chatapp::ChatProfile>(
            "A browser profile and whether the chat app is signed in there; `problem` is \"\" when the check ran.")
        .declare<chatapp::LearnedRow>("The selectors learned for a chat host, newest first.");
    ts.declare<research::SearchReport>("One Amazon search as read.")
        .declare<research::ProductReport>("One Amazon product page as read.")
        .declare<research::IdeaReport>("What one research-agent run found and proposes.")
        .declare<research::IdeaRun>("A saved research-agent run.")
        .declare<research::ResearchItem>(
            "A row of the research list; `kind` \"damaged\" for a file that does not read.")
        .written<research::Research>("Research",
            "/** A saved research record, as `load_research` answers it. */\n"
                  "export type Research = ({ kind: " +
            quoted(research_kind(true)) + " } & SearchReport) | ({ kind: " + quoted(research_kind(false)) +
            " } & IdeaRun);\n");
    ts.declare<assistant::SessionSummary>("A row of a book's assistant conversations.")
        .declare<assistant::SessionHistory>("An assistant conversation with the text model it talks to.")
        .declare<assistant::SpendQuestion>(
            "What a running assistant turn asks before a paid call that its earlier approval does not cover.");

    ts.declare<jobs::Job>("A job's row as the job list answers it.").verbatim(job_status_union());
    ts.name<authors::AuthorRow>("Author").declare<authors::AuthorRow>("An author with the number of their books.");
    ts.name<store::BookListPage>("ProjectPage")
        .declare<store::BookListPage>("One page of the book list, newest first, with the number of books listed.")
        .declare<platform::PlatformInfo>("What this device offers the interface.")
        .declare<settings::CostEstimate>("What drawing a book's remaining pages would cost.")
        .declare<fonts::WebFontEntry>("A family of the web font catalogue.")
        .declare<app::ExportProgress>(
            "How far a long piece of work is; `kind` names the work and is absent when it has none.");

    ts.default_value<model::Project>()
        .default_value<kdp::PrintReport>()
        .default_value<model::Page>()
        .default_value<model::Trim>()
        .default_value<model::BorderSpec>()
        .default_value<model::PdfOptions>()
        .default_value<model::MonoOptions>()
        .default_value<model::CoverSpec>()
        .default_value<model::CoverText>();

    ts.bounds(&model::BorderSpec::number_font_size_pt, textout::min_number_size_pt, textout::max_number_size_pt)
        .bounds(&model::BorderSpec::number_padding_pt, textout::min_number_padding_pt, textout::max_number_padding_pt)
        .bounds(&model::TextStyle::weight, textout::min_style_weight, textout::max_style_weight)
        .bounds(&model::TextStyle::space_below_in, textout::min_space_below_in, textout::max_space_below_in)
        .bounds(&model::ExportOptions::max_dpi, exports::min_dpi_cap, exports::max_dpi_cap);

    return ts;
}

} // namespace

std::string records_typescript()
{
    return record_declarations().text(
        "// Written from the back end's record descriptions by the `bridge_types_ts` build\n"
        "// target (src/bridge_types/bridge_types.cpp); do not edit by hand.\n");
}

std::string events_typescript()
{
    TypeScriptDeclarations ts = record_declarations();
    const std::size_t first = ts.declaration_count();
    std::string table = "/** The back end's events, each with the payload it carries. */\n"
                        "export interface EventTable {\n";
    std::apply(
        [&](const auto&... event) {
            ((table += "  '" + std::string(event.name) +
                     "': " + ts.type_name<typename std::decay_t<decltype(event)>::Type>() + ";\n"),
                ...);
        },
        app::events::all);
    table += "}\n\nexport type EventName = keyof EventTable;\n";
    if (ts.declaration_count() != first)
        throw Error("an event's payload is not among the records of records.ts: declare it there");

    std::string out = "// Written from the back end's table of events by the `bridge_types_ts` build target\n"
                      "// (src/bridge_types/bridge_types.cpp); do not edit by hand.\n";
    return out + imports_of(table) + "\n" + table;
}

namespace {

// "list_projects" -> "listProjects".
std::string camel_case(std::string_view name)
{
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

} // namespace

std::string commands_typescript(const commands::Dispatcher& dispatcher)
{
    TypeScriptDeclarations ts = record_declarations();
    const std::size_t first = ts.declaration_count();
    // Any value a command takes or answers as JSON; declared first, also for
    // the replies written ahead as JSON text.
    ts.form<commands::AnyJson>(
        "JsonValue", "string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue }");
    ts.type_name<commands::AnyJson>();
    std::string table = "/** The commands registered with their types: each one's arguments and reply. */\n"
                        "export interface GeneratedCommandTable {\n";
    std::string operations;
    for (const commands::TypedCommand& command : dispatcher.typed_commands()) {
        const std::string args = command.types.args(ts);
        const std::string reply = command.types.reply(ts);
        table += "  " + std::string(command.name) + ": { args: " + args + "; reply: " + reply + " };\n";
        const auto [parameters, object] = command.types.parameters(ts);
        operations += "    " + camel_case(command.name) + ": (" + parameters + ") => call('" +
            std::string(command.name) + "', " + object + "),\n";
    }
    table += "}\n";
    table += "\n/** Sends one command of the table with its arguments. */\n"
             "export type CommandCall = <K extends keyof GeneratedCommandTable>(\n"
             "  command: K,\n"
             "  args: GeneratedCommandTable[K]['args'],\n"
             ") => Promise<GeneratedCommandTable[K]['reply']>;\n"
             "\n/** One operation per command, named as the command in camel case, taking its arguments in their\n"
             " * declared order. */\n"
             "export function makeApi(call: CommandCall) {\n"
             "  return {\n" +
        operations +
        "  };\n"
        "}\n";
    const std::string declared = ts.declarations_from(first);

    std::string out = "// Written from the back end's command registrations by the `bridge_types_ts` build\n"
                      "// target (src/bridge_types/bridge_types.cpp); do not edit by hand.\n";
    out += imports_of(declared + table);
    return out + declared + "\n" + table;
}

} // namespace folvyn::bridge_types
