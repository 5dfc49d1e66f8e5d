#pragma once

#include "app/state.hpp"
#include "base/error.hpp"
#include "commands/harness.hpp"
#include "jobs/executor.hpp"
#include "jobs/jobs.hpp"
#include "jobs/queue.hpp"
#include "model/project.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace folvyn::test {

using namespace std::chrono_literals;

// Watches the test job kinds: which jobs started, how many run at once, and
// holds a job until the test releases it (or the job's stop flag is set).
class Probe {
public:
    void started(const std::string& tag)
    {
        std::lock_guard lock(m_mutex);
        m_started.push_back(tag);
        ++m_runs[tag];
        ++m_running;
        m_max_running = std::max(m_max_running, m_running);
        m_changed.notify_all();
    }
    void ended()
    {
        std::lock_guard lock(m_mutex);
        --m_running;
        m_changed.notify_all();
    }
    void release(const std::string& tag)
    {
        std::lock_guard lock(m_mutex);
        m_released.insert(tag);
        m_changed.notify_all();
    }
    // Waits until released or stopped; false when the stop flag ended the wait.
    bool hold(const std::string& tag, const app::TaskContext& context, bool ignore_stop = false)
    {
        std::unique_lock lock(m_mutex);
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!m_released.contains(tag)) {
            if (!ignore_stop && context.stopped())
                return false;
            if (m_changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 10ms)) ==
                    std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= deadline)
                throw Error("the test never released " + tag);
        }
        return true;
    }
    bool wait_started(const std::string& tag, std::chrono::milliseconds time_out = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, time_out, [&] { return m_runs.contains(tag); });
    }
    std::vector<std::string> started_tags() const
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    std::map<std::string, int> runs() const
    {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }
    int max_running() const
    {
        std::lock_guard lock(m_mutex);
        return m_max_running;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_started;
    std::map<std::string, int> m_runs;
    std::set<std::string> m_released;
    int m_running = 0;
    int m_max_running = 0;
};

// The body of the test kinds, steered by the job's args:
//   "tag": names the job for the probe; "hold": wait for release (or stop,
//   unless "ignoreStop");
//   "progress": [done, total, label] sent to the progress sink; "note": a note;
//   "fail": throw that text; "fault": throw a foreign exception;
//   "result": the result value (default {"path": "/out/<tag>"}).
inline jobs::JobBody probe_body(std::shared_ptr<Probe> probe)
{
    return [probe](app::App&, const Json& args, const app::TaskContext& context) -> Json {
        std::string tag = args.value("tag", std::string());
        probe->started(tag);
        struct End {
            Probe& probe;
            ~End() { probe.ended(); }
        } end{*probe};
        if (args.contains("progress")) {
            const Json& p = args["progress"];
            context.progress(p[0].get<std::uint32_t>(), p[1].get<std::uint32_t>(), p[2].get<std::string>());
        }
        if (args.contains("note"))
            context.note(args["note"].get<std::string>());
        if (args.value("hold", false) && !probe->hold(tag, context, args.value("ignoreStop", false)))
            throw Error("stopped");
        if (args.contains("fail"))
            throw Error(args["fail"].get<std::string>());
        if (args.contains("fault"))
            throw std::logic_error("fault");
        if (args.contains("result"))
            return args["result"];
        return Json{{"path", "/out/" + tag}};
    };
}

inline Json request(const std::string& command, Json args) { return {{"command", command}, {"args", std::move(args)}}; }

// A real job table, store and dispatcher in a temporary folder; the test job
// kinds are bound to a fresh probe.
class QueueTest : public ::testing::Test {
protected:
    QueueTest() { open(); }
    ~QueueTest() override { close(); }

    std::filesystem::path app_data() const { return m_dir.path() / "data"; }

    void open()
    {
        std::filesystem::create_directories(app_data() / "projects");
        harness = std::make_unique<commands::Harness>();
        store = std::make_shared<app::Store>();
        store->app_data = app_data();
        store->projects = app_data() / "projects";
        queue = jobs::open_job_table(app_data());
        jobs::recover_interrupted_jobs(*queue);
        harness->app().manage(store);
        harness->app().manage(queue);
        // The program's bodies, but for three kinds the probe stands in for.
        bodies = std::make_shared<jobs::JobBodies>(*harness->dispatcher().job_bodies());
        for (const char* kind : {"export_cover_png", "generate_page_image", "copy_book_grayscale"})
            bodies->add(kind, probe_body(probe));
    }

    // The end of a run: the workers leave, then the app goes.
    void close()
    {
        if (workers)
            jobs::stop_job_workers(*queue);
        workers = false;
        harness.reset();
        queue.reset();
        store.reset();
    }

    void start_workers()
    {
        jobs::start_job_workers(harness->app(), bodies);
        workers = true;
    }

    void add_book(
        const std::string& id, const std::string& name, const std::vector<std::pair<std::string, std::string>>& pages)
    {
        model::Project project = model::default_project();
        project.id = id;
        project.name = name;
        for (const auto& [page_id, page_name] : pages) {
            model::Page page;
            page.id = page_id;
            page.name = page_name;
            project.pages.push_back(page);
        }
        store::persist_project(store->projects, project);
    }

    commands::Harness::Answer call(const std::string& name, const Json& args)
    {
        return harness->call(name, args.dump());
    }

    Json call_ok(const std::string& name, const Json& args)
    {
        auto answer = call(name, args);
        if (!answer.ok)
            ADD_FAILURE() << name << " failed: " << answer.json;
        return Json::parse(answer.json);
    }

    Json enqueue(const Json& requests, bool sequential = false)
    {
        return call_ok("enqueue_jobs", {{"requests", requests}, {"sequential", sequential}});
    }
    Json enqueue(std::initializer_list<Json> requests, bool sequential = false)
    {
        Json array = Json::array();
        for (const Json& element : requests)
            array.push_back(element);
        return enqueue(array, sequential);
    }

    Json job(const std::string& id) { return call_ok("get_job", {{"id", id}})["job"]; }

    // Polls get_job until the job has this status; the last status seen otherwise.
    std::string wait_status(const std::string& id, const std::string& status, std::chrono::milliseconds time_out = 10s)
    {
        auto deadline = std::chrono::steady_clock::now() + time_out;
        std::string seen;
        while (std::chrono::steady_clock::now() < deadline) {
            seen = job(id)["status"].get<std::string>();
            if (seen == status)
                return seen;
            std::this_thread::sleep_for(5ms);
        }
        return seen;
    }

    // The payload of the "job-finished" event for this job, waiting for it.
    std::optional<Json> finished_event(const std::string& id, std::chrono::milliseconds time_out = 10s)
    {
        auto deadline = std::chrono::steady_clock::now() + time_out;
        do {
            for (const auto& event : harness->window().events()) {
                if (event.name != "job-finished")
                    continue;
                Json payload = Json::parse(event.json);
                if (payload["id"] == id)
                    return payload;
            }
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    std::size_t event_count(const std::string& name)
    {
        std::size_t count = 0;
        for (const auto& event : harness->window().events())
            count += event.name == name;
        return count;
    }

    TempDir m_dir;
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    // The bodies the workers run.
    std::shared_ptr<jobs::JobBodies> bodies;
    std::unique_ptr<commands::Harness> harness;
    std::shared_ptr<app::Store> store;
    std::shared_ptr<jobs::Jobs> queue;
    bool workers = false;
};

} // namespace folvyn::test
