/*
 * Decides whether a path lies inside a list of permitted folders. The rule builders turn known
 * folders into PathRule entries, and path_in_scope reduces the path and each rule's folder to
 * canonical form before comparing them, so links and ".." are resolved first.
 */
#include "shell_core/path_scope.hpp"

#include <optional>

namespace folvyn::shell_core {

namespace fs = std::filesystem;

namespace {

void add_below(std::vector<PathRule>& rules, const fs::path& folder)
{
    if (!folder.empty())
        rules.push_back({folder, true});
}

std::optional<fs::path> canonical_form(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

// True when inner lies strictly below outer, compared component by component.
bool strictly_below(const fs::path& inner, const fs::path& outer)
{
    // Comparing components keeps "/data/pages-old" out of "/data/pages", which a plain text prefix
    // test would let in.
    auto in = inner.begin();
    for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
        if (out->empty() && std::next(out) == outer.end())
            break; // a trailing separator
        if (in == inner.end() || *in != *out)
            return false;
    }
    // Something non-empty must remain after the shared part, so the folder itself does not match,
    // even when written with a trailing separator.
    for (; in != inner.end(); ++in) {
        if (!in->empty())
            return true;
    }
    return false;
}

} // namespace

std::vector<PathRule> open_path_rules(const UserFolders& folders)
{
    std::vector<PathRule> rules;
    // With an empty app_data, the joins below would give relative folders such as "projects",
    // which could resolve against the working directory.
    if (!folders.app_data.empty()) {
        add_below(rules, folders.app_data / "projects");
        // The helper's unpacked files, which the helper sheet opens for the
        // user to select in the browser; the data folder need not be below home.
        add_below(rules, folders.app_data / "browser-helper");
    }
    add_below(rules, folders.desktop);
    add_below(rules, folders.documents);
    add_below(rules, folders.downloads);
    add_below(rules, folders.home);
    return rules;
}

std::vector<PathRule> asset_path_rules(const fs::path& app_data)
{
    return {{app_data / "projects", true}, {app_data / "inspiration", true}};
}

std::optional<fs::path> path_in_scope(const fs::path& path, const std::vector<PathRule>& rules)
{
    // System calls stop reading at a NUL, so a path containing one could name a different file
    // than its full text suggests.
    if (!path.is_absolute() || path.native().find('\0') != std::string::npos)
        return std::nullopt;
    std::optional<fs::path> canonical = canonical_form(path);
    if (!canonical)
        return std::nullopt;
    for (const PathRule& rule : rules) {
        // A rule whose folder cannot be resolved is skipped, and the remaining rules are still
        // tried.
        std::optional<fs::path> folder = canonical_form(rule.folder);
        if (!folder)
            continue;
        bool match = rule.below ? strictly_below(*canonical, *folder) : *canonical == *folder;
        // The canonical path is returned rather than the input, so the caller can open exactly
        // what was compared.
        if (match)
            return canonical;
    }
    return std::nullopt;
}

} // namespace folvyn::shell_core
