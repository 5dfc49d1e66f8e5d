#pragma once

// Books on disk and hand-built ZIP files for the archive tests.

#include "authors/new_book.hpp"
#include "base/files.hpp"
#include "model/project.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

namespace folvyn::test {

// A library in a temporary folder: "app" holds "projects".
class ArchiveLibrary {
public:
    std::filesystem::path app_data() const { return m_dir.path() / "app"; }
    std::filesystem::path projects() const { return app_data() / "projects"; }
    std::filesystem::path outside() const { return m_dir.path(); }

    // A saved book with one drawn artwork page "page-1" (art/page-1.png), its
    // trace, a font in a subfolder, a reference and a front cover.
    model::Project add_book(const std::string& name) const
    {
        std::filesystem::create_directories(projects());
        model::Project book = authors::create_new_book(projects(), name, std::nullopt);
        std::filesystem::path folder = platform::project_dir(projects(), book.id);
        put(folder / "art" / "page-1.png", "art bytes of " + name);
        put(folder / "mono" / "page-1.png", "mono bytes");
        put(folder / "fonts" / "display" / "title.ttf", "font bytes");
        put(folder / "references" / "ref.jpg", reference_picture());
        put(folder / "cover" / "front.png", "front bytes");
        put(folder / "out" / "interior.pdf", "not archived");
        model::Page page;
        page.id = "page-1";
        page.file = "page-1.png";
        book.pages.push_back(page);
        book.cover.front = "front.png";
        book.paper = model::Paper::premium_color;
        store::persist_project(projects(), book);
        return book;
    }

    // A picture that reads, as every reference a book keeps must.
    static std::string reference_picture()
    {
        const std::vector<std::uint8_t> jpeg = solid_jpeg(8, 8, imgops::Color{200, 40, 40});
        return std::string(jpeg.begin(), jpeg.end());
    }

    static void put(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        write_file_atomic(file, bytes);
    }

private:
    TempDir m_dir;
};

// One entry of a hand-built archive: what the central directory declares
// may differ from the bytes stored, which is what hostile archives do.
struct RawEntry {
    std::string name;
    std::string data;
    std::uint64_t declared = UINT64_MAX; // UINT64_MAX: the real size
    std::uint32_t unix_mode = 0100644;
};

// Writes a ZIP of stored entries (APPNOTE.TXT 4.3); sizes that need it go
// into a ZIP64 extra field (4.5.3) of the central directory.
inline void write_raw_zip(const std::filesystem::path& path, const std::vector<RawEntry>& entries)
{
    std::string out, central;
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    auto u64 = [&](std::string& s, std::uint64_t v) {
        u32(s, std::uint32_t(v));
        u32(s, std::uint32_t(v >> 32));
    };
    for (const RawEntry& e : entries) {
        std::uint64_t declared = e.declared == UINT64_MAX ? e.data.size() : e.declared;
        bool wide = declared >= 0xFFFFFFFFull;
        auto crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        std::uint32_t offset = std::uint32_t(out.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, std::uint32_t(e.data.size()));
        u32(out, std::uint32_t(e.data.size()));
        u16(out, std::uint32_t(e.name.size()));
        u16(out, 0);
        out += e.name;
        out += e.data;
        u32(central, 0x02014b50);
        u16(central, 0x031E);
        u16(central, wide ? 45 : 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, std::uint32_t(e.data.size()));
        u32(central, wide ? 0xFFFFFFFFu : std::uint32_t(declared));
        u16(central, std::uint32_t(e.name.size()));
        u16(central, wide ? 12 : 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, e.unix_mode << 16);
        u32(central, offset);
        central += e.name;
        if (wide) {
            u16(central, 0x0001);
            u16(central, 8);
            u64(central, declared);
        }
    }
    std::uint32_t central_offset = std::uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, std::uint32_t(entries.size()));
    u16(out, std::uint32_t(entries.size()));
    u32(out, std::uint32_t(central.size()));
    u32(out, central_offset);
    u16(out, 0);
    write_file_atomic(path, out);
}

} // namespace folvyn::test
