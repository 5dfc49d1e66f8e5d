#pragma once

#include <string>

namespace folvyn::shell {

// Opens the URI (a web link or a file) in the user's default program for it,
// started with the umask the user started us with (users_umask), not the
// data folder's private one: what the user saves from it is theirs as usual.
// Throws Error with GLib's message when no program could be started.
void open_in_users_program(const std::string& uri);

// Passed to g_spawn_* as the child set-up: the started program gets the
// user's umask. Runs between fork and exec.
void give_users_umask(void* umask);

} // namespace folvyn::shell
