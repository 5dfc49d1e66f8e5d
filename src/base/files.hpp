#pragma once

#include "base/fd.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace folvyn {

namespace fs = std::filesystem;

// True for a plain file name: not empty, not "." or "..", no '/', '\\', NUL
// or ':' (no drive letters or schemes). Every name that comes from a
// document, an archive, a model reply, the interface or a peer passes this
// before it is joined to a folder.
bool is_plain_file_name(std::string_view name);

// True for a name a book's archives (export, backup, copy) can carry as a
// file of a book folder: a plain file name that does not end in a space or a
// dot, since such a name means another file on some systems. The names of a
// book's pictures and its page ids are held to this one rule wherever they
// enter a book and wherever an archive is written or read, so the two checks
// cannot disagree.
bool is_archive_file_name(std::string_view name);

// folder / name after the plain-name check; throws Error("invalid file name: NAME") otherwise.
fs::path join_plain_name(const fs::path& folder, std::string_view name);

// The one way a file is replaced. Bytes go to a new hidden sibling
// ".<name>.folvyn-<16 hex digits>.tmp" (exclusive, never through a link, with
// exactly the mode given, flocked by its writer), after the siblings of the
// same target that no writer holds (a killed writer's) are removed. commit()
// flushes it, renames it over the target and flushes the folder: readers see
// the old file or the new one, never half, and a crash cannot bring the old
// one back. Until then the target is untouched; a file destroyed without it,
// or whose commit fails, removes its sibling. Concurrent writers of one target
// each use their own; the last rename wins. Errors name the target. Not thread-safe.
// Without a mode the file gets new_file_mode of its folder.
class AtomicFile {
public:
    explicit AtomicFile(fs::path target, std::optional<unsigned> mode = std::nullopt);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);
    // The sibling's open descriptor, still owned here, for a writer that
    // must seek back over what it wrote (the archive writer).
    int descriptor() const { return m_fd.get(); }
    void commit();

private:
    void discard() noexcept;

    fs::path m_target;
    fs::path m_temporary;
    UniqueFd m_fd;
};

// Writes the whole file through an AtomicFile.
void write_file_atomic(const fs::path& target, std::span<const std::uint8_t> bytes);
void write_file_atomic(const fs::path& target, std::string_view text);

// The same with a file mode for a newly created file (0600 for secrets).
void write_file_atomic(const fs::path& target, std::string_view text, unsigned mode);

// Copies the source's bytes to the target through an AtomicFile, a piece at
// a time, so a failed copy leaves an earlier target whole. Throws "cannot
// read <source>" or the writer's error.
void copy_file_atomic(const fs::path& source, const fs::path& target);

// Whether a file name has the form of AtomicFile's temporary sibling.
bool is_stale_temporary_name(std::string_view name);

// Removes the temporaries that killed writers left in this folder (not below
// it): regular files of that form that no writer holds, so a writer at work
// keeps its own. Never follows a link. Failures are skipped; returns how many
// were removed.
std::size_t clean_stale_temporaries(const fs::path& folder);

// The mode of a file the program creates in the folder: 0600 where the
// folder is private to its owner (no access for group or others), so the
// data folder keeps what it holds to the user; 0644 elsewhere (a file the
// user saves where others may be meant to read it).
unsigned new_file_mode(const fs::path& folder);

// Makes the data folder private to the user before anything in it is
// written: from here on the process creates folders 0700 and files 0600
// (umask 077; the programs the user works in get users_umask()); the folder is
// created 0700 when missing; one that group or others could open (as
// earlier versions left it) is tightened once, with everything below it
// (links are never followed). Throws "cannot create <folder>" or "cannot
// make <folder> private" with the system's message.
void make_data_folder_private(const fs::path& folder);

// The umask the program started with, before make_data_folder_private made
// its own one private: what the programs the user works in as their own (the
// browser, the picture editor) start with.
mode_t users_umask();

// What holds the name of a file the program stores, when it is not a file:
// "a folder", "a link", or "not a regular file" (a FIFO, a socket, a
// device); none when the name is free or a regular file is there. Looked at
// with lstat, so nothing is opened and no link is followed.
std::optional<std::string> not_a_stored_file(const fs::path& path);

// Moves a stored file that cannot be used (damaged, or not a file at all)
// aside as "<name>.damaged-<time stamp>", with "-2", "-3"... when that is
// taken, together with the SQLite journal files beside it ("-wal", "-shm",
// "-journal") so that none is played into the new file. Only names move:
// a link is moved, never what it points at. Answers the kept path; throws
// "cannot move the damaged <path> aside" with the system's message.
fs::path move_aside_as_damaged(const fs::path& path);

// Appends text to the file (created with new_file_mode when missing) in one
// write() on an O_APPEND descriptor, so that lines appended at the same moment
// by several threads or processes stay whole. Throws Error naming the path.
void append_file_text(const fs::path& path, std::string_view text);

// Reads a whole file; throws Error naming the path when it cannot be read or
// is larger than max_bytes.
std::string read_file_text(const fs::path& path, std::uintmax_t max_bytes = 1ull << 30);
std::vector<std::uint8_t> read_file_bytes(const fs::path& path, std::uintmax_t max_bytes = 1ull << 30);

// read_file_text that also insists on UTF-8: "cannot read <path>" with the
// cause "stream did not contain valid UTF-8" otherwise.
std::string read_utf8_file_text(const fs::path& path, std::uintmax_t max_bytes = 1ull << 30);

// The system's message for errno-style codes, without the locale's influence on our own text.
std::string system_error_text(const std::error_code& code);

} // namespace folvyn
