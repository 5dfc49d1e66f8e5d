#pragma once

// A projects folder with one stored book of named pages, and the task
// context the assistant's tools run with.

#include "app/task_context.hpp"
#include "model/project.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace folvyn::test {

struct AgentLibrary {
    TempDir dir;
    app::Store store;
    std::string id = "book-1";

    AgentLibrary()
    {
        store.app_data = dir.path();
        store.projects = dir / "projects";
        std::filesystem::create_directories(store.projects);
    }

    app::TaskContext context() const { return app::task_context(store); }
    std::filesystem::path folder() const { return store.projects / id; }

    // A book of `pages` artwork pages named "Page 1"... with ids "p1"...
    model::Project add_book(std::size_t pages)
    {
        model::Project book = model::default_project();
        book.id = id;
        book.name = "Cats";
        for (std::size_t i = 1; i <= pages; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i);
            page.name = "Page " + std::to_string(i);
            page.prompt = "a cat number " + std::to_string(i);
            book.pages.push_back(page);
        }
        std::filesystem::create_directories(folder() / "art");
        store::persist_project(store.projects, book);
        return book;
    }

    model::Project load() const { return store::load_book(store.projects, id); }
};

} // namespace folvyn::test
