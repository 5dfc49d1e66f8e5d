/*
 * Tests the packing of a browser extension into a signed CRX3 file against independent tools. The
 * packer program runs on a small fixture folder, read_crx3 takes its output apart, and zipinfo,
 * OpenSSL and Chromium each judge the pieces. The same checks then run on the package that the
 * program carries inside itself. The Chromium class owns a child process, and everything is
 * written into temporary folders.
 */
#include "helper/helper.hpp"
#include "helper/packer/crx3.hpp"

#include "base/files.hpp"
#include "support/pdf_check.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

using namespace folvyn;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// POSIX leaves this declaration to the program. It is passed on so that the browser inherits the
// test's environment.
extern char** environ;

namespace {

void write(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before another program opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The entry names and methods of an archive, as zipinfo lists them.
std::vector<std::string> zip_listing(const fs::path& archive)
{
    std::vector<std::string> rows;
    const std::string text = test::command_output("zipinfo " + archive.string());
    // The fixed date is part of the pattern, so an entry with any other time drops out of the list
    // and the comparison fails. Group 1 is the method, "defX" for deflated or "stor" for stored,
    // and group 2 is the name.
    const std::regex row(R"(\n[-d]\S+\s+\S+\s+\S+\s+\d+\s+\S+\s+(\S+)\s+80-Jan-01 00:00\s+(\S+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back((*it)[2].str() + " " + (*it)[1].str());
    return rows;
}

// Whether the package's signature verifies with OpenSSL's own tool.
std::string openssl_verdict(const helper::Crx3Parts& parts, const fs::path& work)
{
    write(work / "key.der", parts.public_key);
    write(work / "signature", parts.signature);
    // CRX3 signs this 16-byte label with its closing zero, then the length of the signed data in
    // four bytes, then that data and the archive. The explicit 16 keeps the zero, which a plain
    // literal would lose.
    std::string signed_bytes("CRX3 SignedData\0", 16);
    const auto size = static_cast<std::uint32_t>(parts.signed_data.size());
    // The lowest byte goes first: a length of 18 becomes 12 00 00 00 in hexadecimal.
    for (int i = 0; i < 4; ++i)
        signed_bytes.push_back(static_cast<char>((size >> (8 * i)) & 0xff));
    write(work / "signed", signed_bytes + parts.signed_data + parts.archive);
    test::command_output("openssl pkey -pubin -inform DER -in " + (work / "key.der").string() + " -out " + (work / "key.pem").string());
    return test::command_output("openssl dgst -sha256 -verify " + (work / "key.pem").string() + " -signature " +
        (work / "signature").string() + " " + (work / "signed").string());
}

// A small extension: a worker, its manifest and one module in a folder.
fs::path fixture_extension(const fs::path& folder, const std::string& extra_manifest = "")
{
    // The extra text is spliced between two members of the JSON object, so it must be empty or end
    // with a comma.
    write(folder / "manifest.json", R"({"manifest_version": 3, "name": "Fixture", "version": "1.0",)" + extra_manifest +
            R"( "background": {"service_worker": "bg.js"}})");
    write(folder / "bg.js", "self.addEventListener('install', () => {});\n");
    write(folder / "core" / "x.mjs", "export const x = 1;\n");
    return folder;
}

std::string pack(const fs::path& key, const fs::path& folder, const fs::path& out)
{
    return test::command_output(std::string(FOLVYN_HELPER_PACK) + " " + key.string() + " " + folder.string() + " " + out.string() +
        " bg.js core/x.mjs manifest.json");
}

// Debian's chromium, headless in a profile of its own; killed and reaped at the end.
class Chromium {
public:
    explicit Chromium(std::vector<std::string> args)
    {
        // The fixed options go in before any pointer is taken, because inserting may move the
        // strings. Once argv is filled, args must stay unchanged until the process has been
        // started.
        args.insert(args.begin(), {"/usr/bin/chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
                                      "--no-first-run", "--disable-background-networking",
                                      "--disable-component-update"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // The argument list has to end with a null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn returns an error number directly. After a failure -1 marks that there is no
        // child to stop.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Chromium() { stop(); }
    void stop()
    {
        // This makes a second call harmless. It is also vital for kill, where -1 would signal
        // every process the user may reach and 0 the test's own group.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        // The browser gets 100 * 50 ms, about five seconds, to close down before it is killed.
        // Either way it is reaped, so no zombie remains.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Waits for the process to end by itself.
    bool wait(std::chrono::seconds limit)
    {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                // Once reaped, the number may be given to another process, so it is forgotten and
                // the destructor will not signal it.
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        // At the time limit the child is left running and still owned, and the destructor ends it.
        return false;
    }

private:
    pid_t m_pid = -1;
};

} // namespace

TEST(HelperPacker, SignedPackageOfTheFolderWithAKeyMadeOnce)
{
    test::TempDir dir;
    const fs::path folder = fixture_extension(dir / "ext");
    const fs::path key = dir / "keys" / "helper.pem";
    ASSERT_EQ(pack(key, folder, dir / "a.crx"), "");
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    // Only the owner may read or write the private key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string first_key = read_file_text(key);
    // Equal bytes call for fixed times in the archive and a signature without a random part. PKCS
    // #1 v1.5, which openssl dgst checks by default for RSA keys, has none.
    ASSERT_EQ(pack(key, folder, dir / "b.crx"), "");
    EXPECT_EQ(read_file_text(key), first_key) << "an existing key is used, not replaced";
    EXPECT_EQ(read_file_text(dir / "a.crx"), read_file_text(dir / "b.crx")) << "the same files and key give the same bytes";

    const std::string package = read_file_text(dir / "a.crx");
    // The 12 bytes are the magic word, the version and the header length, stored lowest byte
    // first: 45 02 is 0x245, or 581.
    ASSERT_GE(package.size(), 12u + 581u);
    EXPECT_EQ(package.substr(0, 12), std::string("Cr24\x03\0\0\0\x45\x02\0\0", 12)); // version 3, header 581
    const helper::Crx3Parts parts = helper::read_crx3(package);
    // These are the sizes for a 2048-bit RSA key. With its field marks the key takes 297 bytes and
    // the signature 259; their wrapper adds 3, and the signed data with its own marks takes 22,
    // which makes 581.
    EXPECT_EQ(parts.public_key.size(), 294u);
    EXPECT_EQ(parts.signature.size(), 256u);
    EXPECT_EQ(parts.signed_data.size(), 18u);
    EXPECT_EQ(package.substr(12 + 581), parts.archive);

    write(dir / "archive.zip", parts.archive);
    EXPECT_EQ(zip_listing(dir / "archive.zip"),
        (std::vector<std::string>{"bg.js defX", "manifest.json defX", "core/ stor", "core/x.mjs defX"}));

    EXPECT_EQ(openssl_verdict(parts, dir / "check"), "Verified OK\n");
    helper::Crx3Parts tampered = parts;
    // Flipping a single bit in the last byte is enough, since the signature covers the archive to
    // its end.
    tampered.archive.back() ^= 1;
    EXPECT_NE(openssl_verdict(tampered, dir / "check"), "Verified OK\n");

    EXPECT_NE(pack(dir / "keys" / "bad.pem", dir / "missing", dir / "c.crx").find("cannot read"), std::string::npos);
    EXPECT_THROW(helper::read_crx3("Cr24\x02"), std::runtime_error);
}

TEST(HelperPacker, ChromiumAgreesOnTheHeaderAndTheId)
{
    test::TempDir dir;
    const fs::path folder = fixture_extension(dir / "ext");
    const fs::path key = dir / "helper.pem";
    ASSERT_EQ(pack(key, folder, dir / "ours.crx"), "");
    const helper::Crx3Parts ours = helper::read_crx3(read_file_text(dir / "ours.crx"));

    // Chromium packs the same folder with the same key: the same public key
    // and CRX id in its header.
    {
        // The packer has a profile of its own, so it cannot clash with the browser started later.
        // Chromium writes the result beside the folder, as ext.crx.
        Chromium packer({"--user-data-dir=" + (dir / "profile-pack").string(), "--pack-extension=" + folder.string(),
            "--pack-extension-key=" + key.string()});
        ASSERT_TRUE(packer.wait(60s));
    }
    const helper::Crx3Parts theirs = helper::read_crx3(read_file_text(dir / "ext.crx"));
    EXPECT_EQ(theirs.public_key, ours.public_key);
    EXPECT_EQ(theirs.crx_id, ours.crx_id);

    // Chromium loads the extension under that key and names it with our id.
    const std::string id = helper::extension_id_of_public_key(ours.public_key);
    write(dir / "check.der", ours.public_key);
    // A manifest's "key" is the public key in base64, from which Chromium derives the id. Without
    // -w0 the output would be wrapped, and a line break is not allowed inside a JSON string.
    const fs::path keyed = fixture_extension(
        dir / "keyed", " \"key\": \"" + test::command_output("base64 -w0 " + (dir / "check.der").string()) + "\",");
    const fs::path profile = dir / "profile-load";
    // Port 0 lets the system choose a free one, which Chromium writes to the first line of
    // DevToolsActivePort. The browser is declared after the temporary folder, so it is stopped
    // before its profile is deleted.
    Chromium browser({"--user-data-dir=" + profile.string(), "--remote-debugging-port=0",
        "--disable-extensions-except=" + keyed.string(), "--load-extension=" + keyed.string(), "about:blank"});
    std::string port;
    std::string targets;
    // Tries for at least 30 seconds, at 100 ms a round. If the port file is there but still empty,
    // port stays empty and is read again in the next round.
    for (int i = 0; i < 300 && targets.find("chrome-extension://") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        if (port.empty() && fs::exists(profile / "DevToolsActivePort"))
            port = read_file_text(profile / "DevToolsActivePort").substr(0, read_file_text(profile / "DevToolsActivePort").find('\n'));
        if (!port.empty())
            targets = test::command_output("curl -s http://127.0.0.1:" + port + "/json/list");
    }
    EXPECT_NE(targets.find("chrome-extension://" + id + "/bg.js"), std::string::npos) << targets;
}

TEST(HelperPackage, TheCarriedPackageHoldsTheFileTable)
{
    test::TempDir dir;
    const auto files = helper::helper_files();
    ASSERT_EQ(files.size(), 24u);
    EXPECT_EQ(files.front().name, "background.mjs");
    // The table is not in archive order: this file is third here, while the archive lists all
    // top-level files before the "core/" folder.
    EXPECT_EQ(helper::helper_file("core/bundle.mjs"), files[2].bytes);

    const helper::Crx3Parts parts = helper::read_crx3(helper::helper_package());
    EXPECT_EQ(openssl_verdict(parts, dir / "check"), "Verified OK\n");
    // Each letter stands for half a byte, with a for 0 and p for 15, so 32 letters spell the
    // 16-byte CRX id.
    EXPECT_TRUE(std::regex_match(helper::helper_extension_id(), std::regex("[a-p]{32}")));
    EXPECT_EQ(helper::helper_extension_id(), helper::extension_id_of_public_key(parts.public_key));

    write(dir / "archive.zip", parts.archive);
    const std::vector<std::string> listing = zip_listing(dir / "archive.zip");
    // The 24 files and the entry for "core/" make 25: twelve top-level files at 0 to 11, the
    // folder at 12, and twelve more files at 13 to 24.
    ASSERT_EQ(listing.size(), 25u);
    EXPECT_EQ(listing[0], "background.mjs defX");
    EXPECT_EQ(listing[11], "progress.js defX");
    EXPECT_EQ(listing[12], "core/ stor");
    EXPECT_EQ(listing[24], "core/storage.mjs defX");
    for (const helper::HelperFile& file : files)
        EXPECT_EQ(test::command_output("unzip -p " + (dir / "archive.zip").string() + " " + std::string(file.name)), file.bytes)
            << file.name;
}
