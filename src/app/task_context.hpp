#pragma once

#include "app/state.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace folvyn::app {

using NoteSink = std::function<void(std::string_view note)>;
// Progress of long work: done of total, with a short label.
using ProgressSink = std::function<void(std::uint32_t done, std::uint32_t total, std::string_view label)>;

// What long-running work receives, one value per run. The folders are
// copies; the lock, counter and stop flag are shared with Store (or, for a
// job, the stop flag is the job's own cancel flag).
struct TaskContext {
    std::filesystem::path projects;
    std::filesystem::path app_data;
    std::shared_ptr<std::mutex> edit_lock;
    std::shared_ptr<std::atomic<std::uint64_t>> profile_rotation;
    std::shared_ptr<std::atomic<bool>> stop;
    NoteSink note; // may be empty: the work sends no notes
    ProgressSink progress; // may be empty: the work reports no progress
    // The chat-app driver the run was handed (Store::chat_app_driver); work
    // that asks a chat web app reads it with chatapp::chat_app_driver.
    ChatAppDriver chat_app_driver;

    bool stopped() const { return stop && stop->load(); }
};

// A context for direct work: stop flag agent_stop; with a window, notes go
// out as "book-agent-note" events and progress as "export-progress" events.
TaskContext task_context(const Store& store, std::shared_ptr<Window> window = nullptr);

} // namespace folvyn::app
