/*
 * Asks the configured text model for book topics in a niche and turns its reply into a list.
 * Settings and prices are read first, then the prompt is built and a log entry prepared, so that a
 * failed call and a successful one are both logged with the same prompt and model.
 */
#include "ai/vision.hpp"
#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "bookplan/reply.hpp"
#include "planning/topics.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"
#include "textgen/generate.hpp"

#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct TopicsArgs {
    std::string niche;
    std::uint32_t count = 0;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::TopicsArgs> {
    using R = commands::TopicsArgs;
    static constexpr std::string_view name = "TopicsArgs";
    static constexpr auto fields = std::tuple{field("niche", &R::niche), field("count", &R::count)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// Subjects for a colouring book in a niche, from the configured text source.
// Every failure answers with its own sentence, without causes.
std::vector<planning::TopicIdea> suggest_topics(const StoreCall& call, const TopicsArgs& args)
{
    const auto& state = call.store;
    const std::string& niche = args.niche;
    const std::uint32_t count = args.count;

    settings::AppSettings saved;
    try {
        saved = settings::read_settings(state->app_data);
    } catch (const std::exception& e) {
        throw Error(e.what());
    }
    settings::Prices prices;
    try {
        prices = settings::read_prices(state->app_data);
    } catch (const std::exception&) {
        // Prices only serve the cost in the log, so an unreadable table must not stop the request.
        prices = settings::default_prices();
    }
    const std::string model = ai::text_model_label(saved);
    const std::string prompt = planning::topics_prompt(niche, count);
    // Without a text provider of its own, the entry names the vision provider.
    settings::AiLogEntry entry = settings::new_ai_log_entry(
        settings::ModelKind::text, saved.text_provider.value_or(saved.vision_provider), model);
    entry.prompt = prompt;

    ai::TextReply reply;
    try {
        reply = textgen::generate_text(saved, prompt);
    } catch (const std::exception& e) {
        // The entry may be moved from because the throw below ends the function.
        settings::log_ai_failure(state->app_data, std::move(entry), e.what());
        throw Error(e.what());
    }
    entry.ms = reply.ms;
    entry.usage = reply.usage;
    entry.cost_usd =
        settings::text_call_cost(prices.models, model, reply.usage.input_tokens, reply.usage.output_tokens);
    // Logged before the reply is parsed, so a call that yields no usable topics still appears with
    // its time, usage and cost.
    settings::append_ai_log(state->app_data, entry);

    std::vector<planning::TopicIdea> topics = planning::read_topics_answer(bookplan::find_plan_json(reply.text));
    if (topics.empty())
        throw Error("the reply contained no topics");
    return topics;
}

} // namespace

// Runs as a task because it waits for the model's reply.
void register_topic_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "suggest_topics", Kind::task, suggest_topics);
}

} // namespace folvyn::commands
