/*
 * Ties the members of jobs::Job to their JSON keys at compile time, so that generic record code
 * can handle a job's metadata.
 */
#pragma once

// The description of a job's metadata (json/record.hpp), with the keys every
// stored row must hold marked required.

#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"
#include "jobs/records.hpp"

#include <string>
#include <string_view>
#include <tuple>

namespace folvyn {

template <>
struct RecordInfo<jobs::Job> {
    using J = jobs::Job;
    static constexpr std::string_view name = "Job";
    static constexpr bool keyed_errors = true;
    // These keys are part of the stored rows: renaming a required one would make existing rows
    // fail to read. Keys not marked required may be missing, as with a job that names no book, or
    // the first job of a sequential batch, which has no dependsOn.
    static constexpr auto fields = std::tuple{
        field("id", &J::id).required(),
        field("projectId", &J::project_id),
        field("pageId", &J::page_id),
        field("slot", &J::slot),
        field("batchId", &J::batch_id),
        field("cindralProvider", &J::cindral_provider),
        field("label", &J::label).required(),
        field("status", &J::status).required(),
        field("command", &J::command).required(),
        field("done", &J::done).required(),
        field("total", &J::total).required(),
        field("note", &J::note).required(),
        field("error", &J::error),
        field("output", &J::output),
        field("createdAt", &J::created_at).required(),
        field("updatedAt", &J::updated_at).required(),
        field("dependsOn", &J::depends_on),
    };
};

} // namespace folvyn
