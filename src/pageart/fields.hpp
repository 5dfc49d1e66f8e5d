#pragma once

// The description of the page art replies (json/record.hpp).

#include "json/record.hpp"
#include "pageart/assets.hpp"

namespace folvyn {

template <>
struct RecordInfo<pageart::PageAssetEntry> {
    using E = pageart::PageAssetEntry;
    static constexpr std::string_view name = "PageAssetEntry";
    static constexpr auto fields = std::tuple{
        field("pageId", &E::page_id),
        field("artPath", &E::art_path),
        field("monoPath", &E::mono_path),
        field("candidatePaths", &E::candidate_paths),
    };
};

} // namespace folvyn
