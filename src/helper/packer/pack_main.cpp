// The build's packer of the browser helper: packs the named files of the
// extension folder into a ZIP and signs it as CRX3.
//
//   helper_pack <key.pem> <extension folder> <out.crx> <name>...
//
// The names are relative, "/" between folders, in the order of the
// program's file table. The archive holds the top-level files in that
// order, then each folder's entry followed by its files. Every entry is
// deflated and dated 1980-01-01 00:00, so the same files and key give the
// same package. A key file that does not exist yet is made (RSA-2048,
// readable by its owner only); it belongs to the build folder or to a
// release path and is never part of the sources.

#include "helper/packer/crx3.hpp"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr zip_uint16_t dos_time = 0; // 00:00:00
constexpr zip_uint16_t dos_date = (0 << 9) | (1 << 5) | 1; // 1980-01-01

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& bytes, mode_t mode)
{
    const fs::path temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw std::runtime_error("cannot write " + temporary.string());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + temporary.string());
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw std::runtime_error("cannot write " + temporary.string());
    fs::rename(temporary, path);
}

void settle(zip_t* archive, zip_int64_t index, const std::string& name, bool folder)
{
    if (index < 0)
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive));
    const auto at = static_cast<zip_uint64_t>(index);
    const zip_uint32_t mode = folder ? 040755 : 0100644;
    if ((!folder && zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) != 0)
        || zip_file_set_dostime(archive, at, dos_time, dos_date, 0) != 0
        || zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive));
}

std::string make_archive(const fs::path& folder, const std::vector<std::string>& names)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        throw std::runtime_error(std::string("cannot start the archive: ") + zip_error_strerror(&error));
    zip_source_keep(memory);

    std::vector<std::string> contents; // kept until the archive is closed
    contents.reserve(names.size());
    std::vector<std::string> top;
    std::map<std::string, std::vector<std::string>> nested;
    for (const std::string& name : names) {
        const auto slash = name.find('/');
        if (slash == std::string::npos)
            top.push_back(name);
        else
            nested[name.substr(0, slash + 1)].push_back(name);
    }
    auto add_file = [&](const std::string& name) {
        contents.push_back(read_file(folder / name));
        zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 && source)
            zip_source_free(source);
        settle(archive, index, name, false);
    };
    for (const std::string& name : top)
        add_file(name);
    for (const auto& [dir, files] : nested) {
        settle(archive, zip_dir_add(archive, dir.c_str(), ZIP_FL_ENC_UTF_8), dir, true);
        for (const std::string& name : files)
            add_file(name);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error(std::string("cannot finish the archive: ") + zip_strerror(archive));

    std::string bytes;
    if (zip_source_open(memory) != 0)
        throw std::runtime_error("cannot read the archive back");
    zip_source_seek(memory, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(memory);
    zip_source_seek(memory, 0, SEEK_SET);
    bytes.resize(static_cast<std::size_t>(size));
    if (zip_source_read(memory, bytes.data(), bytes.size()) != size)
        throw std::runtime_error("cannot read the archive back");
    zip_source_close(memory);
    zip_source_free(memory);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: helper_pack <key.pem> <extension folder> <out.crx> <name>...\n";
        return 2;
    }
    try {
        const fs::path key_file = argv[1];
        if (!fs::exists(key_file)) {
            if (key_file.has_parent_path())
                fs::create_directories(key_file.parent_path());
            write_file(key_file, folvyn::helper::new_rsa_key_pem(), 0600);
        }
        const std::vector<std::string> names(argv + 4, argv + argc);
        const std::string archive = make_archive(argv[2], names);
        write_file(argv[3], folvyn::helper::crx3_package(archive, read_file(key_file)), 0644);
    } catch (const std::exception& error) {
        std::cerr << "helper_pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
