#pragma once

// The events the back end sends to the interface: one row per event, its
// name and the type of its payload. Every emit goes through a row, so an
// event's name is written once and its payload is always the same record;
// the interface's typed listeners (ui/src/api/generated/events.ts) are
// written from the same rows.
//
// Some payloads are records of modules above this one; they are only named
// here, and an emit is made where the record is known.

#include "app/message.hpp"
#include "app/state.hpp"
#include "json/record.hpp"
#include "json/record_text_writer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

namespace folvyn::jobs {
struct Job;
}
namespace folvyn::assistant {
struct Step;
struct SpendQuestion;
}
namespace folvyn::research {
struct Step;
}

namespace folvyn::app {

// How far a long piece of work is: `done` of `total`, with a label for the
// step. `kind` names the work ("interior", "publishing"...) and is left out
// when the work has none.
struct ExportProgress {
    std::uint32_t done = 0;
    std::string kind;
    std::string label;
    std::uint32_t total = 0;
};

// An event's row: its name, and its payload type as the template argument.
template <class Payload>
struct Event {
    using Type = Payload;
    std::string_view name;
};

namespace events {

// A job ended (its row as the job list answers it); to every window.
inline constexpr Event<jobs::Job> job_finished{"job-finished"};
// The job queue failed outside any one job (the sentence); to every window.
inline constexpr Event<std::string> jobs_error{"jobs-error"};
// Progress of an export, a drawing batch, a hand-off or a job with a progress kind.
inline constexpr Event<ExportProgress> export_progress{"export-progress"};
// Progress of the pass that measures the pages' art (no kind).
inline constexpr Event<ExportProgress> metrics_progress{"metrics-progress"};
// A line of what a long piece of work is doing, for the asking window.
inline constexpr Event<std::string> book_agent_note{"book-agent-note"};
// A tool call of the book assistant: sent running, then finished.
inline constexpr Event<assistant::Step> book_agent_step{"book-agent-step"};
// The book assistant asks before a paid call.
inline constexpr Event<assistant::SpendQuestion> book_agent_spend{"book-agent-spend"};
// A tool call of the research agent: sent running, then finished.
inline constexpr Event<research::Step> agent_step{"agent-step"};

// Every row, for the interface's listeners.
inline constexpr auto all = std::tuple{
    job_finished,
    jobs_error,
    export_progress,
    metrics_progress,
    book_agent_note,
    book_agent_step,
    book_agent_spend,
    agent_step,
};

} // namespace events

// The payload's compact JSON text.
template <class Payload>
std::string event_text(const Payload& payload)
{
    return to_json_compact(payload);
}

// Sends an event to one window, or to every window of the app.
template <class Payload>
void emit(Window& window, Event<Payload> event, const Payload& payload)
{
    window.emit(event.name, event_text(payload));
}

template <class Payload>
void emit(App& app, Event<Payload> event, const Payload& payload)
{
    app.emit(event.name, event_text(payload));
}

} // namespace folvyn::app

namespace folvyn {

template <>
struct RecordInfo<app::ExportProgress> {
    using R = app::ExportProgress;
    static constexpr std::string_view name = "ExportProgress";
    static constexpr auto fields = std::tuple{
        field("done", &R::done),
        field("kind", &R::kind, Omit::when_empty),
        field("label", &R::label),
        field("total", &R::total),
    };
};

} // namespace folvyn
