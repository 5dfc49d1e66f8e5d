#include "amazon/references.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_standin.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace folvyn;
using namespace folvyn::amazon;

namespace {

// Goes by the range and not by a terminator, so zero bytes inside a picture are kept.
std::string bytes_text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The listing-image hosts, served by one loopback stand-in.
struct ImageHosts {
    // The certificate also names evil.example. A redirect wrongly followed there would then
    // succeed and be counted, instead of being hidden by a failed handshake.
    test::TlsStandIn server{{"m.media-amazon.com", "images-na.ssl-images-amazon.com", "evil.example"}};
    net::ClientOptions client;

    ImageHosts()
    {
        client.ca_file = server.cert_file();
        // Each entry reads host, port, real address, real port. The request keeps its original
        // host name, and only the connection goes elsewhere.
        for (const char* host : {"m.media-amazon.com", "images-na.ssl-images-amazon.com", "evil.example"})
            client.connect_to.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(server.port()));
        const std::string png = bytes_text(test::solid_png(40, 60, {200, 10, 10}));
        const std::string jpeg = bytes_text(test::solid_jpeg(30, 30, {0, 90, 200}));
        // One pixel over the side limit but only one pixel wide, so it is refused for its height
        // and not for its byte size.
        const std::string tall = bytes_text(test::solid_png(1, max_reference_side + 1, {0, 0, 0}));
        // Captures copies, since the handler runs long after the constructor's local strings are
        // gone. It answers by path alone, whatever the host, so even evil.example would deliver a
        // real picture if it were asked.
        server.on([=](const httplib::Request& request, httplib::Response& response) {
            const std::string& path = request.path;
            if (path.ends_with("/cover.png") || path.ends_with("/elsewhere.png"))
                response.set_content(png, "image/png");
            else if (path.find("/photo.") != std::string::npos)
                response.set_content(jpeg, "image/jpeg");
            else if (path.ends_with("/huge.jpg"))
                response.set_content(std::string(max_reference_bytes + 1, 'x'), "image/jpeg");
            else if (path.ends_with("/tall.png"))
                response.set_content(tall, "image/png");
            else if (path.ends_with("/page.jpg"))
                response.set_content("<html>sign in</html>", "text/html");
            else if (path.ends_with("/away.jpg"))
                response.set_redirect("https://evil.example/images/I/elsewhere.png");
            else if (path.ends_with("/moved.jpg"))
                response.set_redirect("/images/I/cover.png");
            else
                response.status = 404;
        });
    }

    // Works on a snapshot of the requests so far, so it should be called once the downloads have
    // returned.
    std::size_t requests_for(std::string_view host) const
    {
        const auto seen = server.seen();
        return std::size_t(std::count_if(seen.begin(), seen.end(), [&](const auto& s) { return s.host == host; }));
    }
};

// Gives the text of the whole error chain. A call that does not throw yields "no error", which
// makes a missing failure visible in the comparison.
std::string error_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error_chain_text(error);
    }
    return "no error";
}

} // namespace

TEST(ReferenceImages, AddressRules)
{
    // The comparison is exact: upper case, a port or a user name is refused even where the host is
    // the right one. In the rows with ? or # that character ends the host, so the address really
    // leads to evil.example although the text goes on with .media-amazon.com. The path must begin
    // with /images/I/.
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://m.media-amazon.com/images/I/81abc.jpg", true},
        {"https://images-na.ssl-images-amazon.com/images/I/81abc.jpg", true},
        {"http://m.media-amazon.com/images/I/81abc.jpg", false},
        {"HTTPS://m.media-amazon.com/images/I/81abc.jpg", false},
        {"https://M.MEDIA-AMAZON.COM/images/I/81abc.jpg", false},
        {"https://m.media-amazon.com:8443/images/I/81abc.jpg", false},
        {"https://media-amazon.com/images/I/81abc.jpg", false},
        {"https://m.media-amazon.com.evil.example/images/I/81abc.jpg", false},
        {"https://evil.example?.media-amazon.com/images/I/81abc.jpg", false},
        {"https://evil.example#.media-amazon.com/images/I/81abc.jpg", false},
        {"https://me@m.media-amazon.com/images/I/81abc.jpg", false},
        {"https://m.media-amazon.com/images/G/81abc.jpg", false},
        {"https://m.media-amazon.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_listing_image_address(c.address), c.allowed) << c.address;
}

TEST(ReferenceImages, DownloadsOnlyWholePicturesFromTheImageHosts)
{
    ImageHosts hosts;
    test::TempDir app;
    const std::string base = "https://m.media-amazon.com/images/I/";
    // The number in each remark is the position in this list counted from 1, which is also the
    // number in the file name.
    const std::vector<std::string> addresses = {
        "http://m.media-amazon.com/images/I/cover.png", // 01 plain http
        base + "cover.png", // 02 saved as png
        base + "missing.jpg", // 03 404
        base + "photo.jpg?size=large", // 04 query string: jpg
        base + "huge.jpg", // 05 larger than the cap
        base + "page.jpg", // 06 not a picture
        base + "tall.png", // 07 a side over the limit
        base + "away.jpg", // 08 redirect to another host
        base + "moved.jpg", // 09 redirect on the image host
        "https://images-na.ssl-images-amazon.com/images/I/photo.gif", // 10 other extension: jpg
        "https://evil.example/images/I/cover.png", // 11 another host
    };
    const auto saved = download_reference_images(app.path(), "B0XQ7KZ2LM", addresses, "page", hosts.client);

    const auto folder = app.path() / "inspiration" / "B0XQ7KZ2LM";
    std::vector<std::string> names;
    for (const auto& image : saved) {
        names.push_back(std::filesystem::path(image.path).filename().string());
        EXPECT_EQ(image.kind, "page");
        // The reported size must match what lies on disk, not merely what a header announced.
        EXPECT_EQ(image.bytes, std::filesystem::file_size(image.path));
    }
    // Refused addresses leave gaps in the numbers, so a name depends only on the position. The
    // extension comes from the address asked for: 09 is redirected to a PNG and still ends in
    // .jpg, and endings such as .gif become .jpg.
    EXPECT_EQ(names, (std::vector<std::string>{"B0XQ7KZ2LM-page-02.png", "B0XQ7KZ2LM-page-04.jpg",
                         "B0XQ7KZ2LM-page-09.jpg", "B0XQ7KZ2LM-page-10.jpg"}));
    EXPECT_EQ(saved[0].source, base + "cover.png");
    // Covers both 08 and 11: a redirect's target is checked before it is contacted, just like an
    // address in the list.
    EXPECT_EQ(hosts.requests_for("evil.example"), 0u);
    // Nothing but the saved pictures lies in the folder: no temporaries, no refused bodies.
    EXPECT_EQ(std::size_t(std::distance(std::filesystem::directory_iterator(folder), {})), saved.size());

    // A second call reuses every saved file without a request for it.
    const std::size_t before = hosts.server.seen().size();
    const auto again = download_reference_images(app.path(), "B0XQ7KZ2LM", addresses, "page", hosts.client);
    EXPECT_EQ(again, saved);
    // Only the skipped ones are asked again: 03, 05, 06, 07 and 08.
    const auto seen = hosts.server.seen();
    std::vector<std::string> asked;
    for (std::size_t i = before; i < seen.size(); ++i)
        asked.push_back(seen[i].target);
    // 01 and 11 are missing because they fail the address rule and so reach no server. 08 is asked
    // again, but its redirect is still not followed.
    EXPECT_EQ(asked, (std::vector<std::string>{"/images/I/missing.jpg", "/images/I/huge.jpg", "/images/I/page.jpg",
                         "/images/I/tall.png", "/images/I/away.jpg"}));
}

TEST(ReferenceImages, OnlyTheFirstTwentyFourAreConsidered)
{
    ImageHosts hosts;
    test::TempDir app;
    std::vector<std::string> addresses(24, "https://m.media-amazon.com/images/I/missing.jpg");
    // The 25th address is the only one that would succeed, so the error below shows that it was
    // not tried.
    addresses.push_back("https://m.media-amazon.com/images/I/cover.png");
    EXPECT_EQ(error_of([&] { download_reference_images(app.path(), "B0XQ7KZ2LM", addresses, "page", hosts.client); }),
        "none of those images could be downloaded");
    // The 24 addresses are identical and each is requested, so repeats are not merged and a 404 is
    // not remembered within a call.
    EXPECT_EQ(hosts.server.seen().size(), 24u);
}

TEST(ReferenceImages, RefusalsTouchNothing)
{
    test::TempDir app;
    const std::vector<std::string> elsewhere = {"https://example.com/images/I/a.jpg"};
    // The dash makes the ASIN invalid. It becomes a folder name and part of the file names, so it
    // is checked before the folder is made.
    EXPECT_EQ(error_of([&] { download_reference_images(app.path(), "B0XQ7KZ2LM-1", elsewhere, "page"); }), "invalid ASIN");
    EXPECT_FALSE(std::filesystem::exists(app.path() / "inspiration"));
    EXPECT_EQ(error_of([&] { download_reference_images(app.path(), "B0XQ7KZ2LM", {}, "page"); }),
        "none of those images could be downloaded");
    // The only address is on a host that the rule refuses, so no request is needed to reach this
    // error, which is the same as for an empty list.
    EXPECT_EQ(error_of([&] { download_reference_images(app.path(), "B0XQ7KZ2LM", elsewhere, "page"); }),
        "none of those images could be downloaded");
}

TEST(ReferenceImages, ListIsCompactJsonInFieldOrder)
{
    EXPECT_EQ(serialize_reference_list({{"/a/B1-page-01.png", 12, "https://m.media-amazon.com/images/I/x.png", "page"}}),
        R"([{"path":"/a/B1-page-01.png","bytes":12,"source":"https://m.media-amazon.com/images/I/x.png","kind":"page"}])");
    // An empty list is still valid JSON, not an empty text.
    EXPECT_EQ(serialize_reference_list({}), "[]");
}

namespace {

// Fills only the three fields these tests set; the rest keep their defaults.
research::ProductReport listing(std::string asin, std::string cover, std::vector<std::string> images)
{
    research::ProductReport product;
    product.asin = std::move(asin);
    product.cover_image = std::move(cover);
    product.images = std::move(images);
    return product;
}

std::vector<std::string> file_names(const std::vector<ReferenceImage>& images)
{
    std::vector<std::string> names;
    for (const auto& image : images)
        names.push_back(std::filesystem::path(image.path).filename().string());
    return names;
}

} // namespace

TEST(ReferenceImages, IdeaListingsGiveTwoCoversThenPages)
{
    ImageHosts hosts;
    test::TempDir app;
    const std::string base = "https://m.media-amazon.com/images/I/";
    const std::vector<std::string> three = {base + "photo.jpg", base + "cover.png", base + "photo.webp"};
    // Covers are taken until two are held: the first listing gives one, B0-BAD is passed over for
    // its ASIN, the third listing's cover is a 404 and the fourth gives the second. The fifth
    // listing's cover is therefore not needed.
    const auto both = idea_reference_images(app.path(),
        {listing("B0AAA11111", base + "cover.png", three), listing("B0-BAD", base + "cover.png", three),
            listing("B0BBB22222", base + "missing.png", three), listing("B0CCC33333", base + "cover.png", three),
            listing("B0DDD44444", base + "cover.png", three)},
        hosts.client);
    // All covers come before the pages. Each valid listing adds two of its three pictures until
    // six pages are held, and the covers do not count towards the six: 2 + 6 makes 8, with nothing
    // from the fifth listing. Numbers start again at 01 for each listing and kind.
    EXPECT_EQ(file_names(both),
        (std::vector<std::string>{"B0AAA11111-cover-01.png", "B0CCC33333-cover-01.png", "B0AAA11111-page-01.jpg",
            "B0AAA11111-page-02.png", "B0BBB22222-page-01.jpg", "B0BBB22222-page-02.png", "B0CCC33333-page-01.jpg",
            "B0CCC33333-page-02.png"}));
    EXPECT_EQ(both[0].kind, "cover");
    EXPECT_EQ(both[2].kind, "page");

    // Without covers: pages until 6 are held, so a one-picture listing lets the next add two.
    const auto pages = idea_reference_images(app.path(),
        {listing("B1AAA11111", "", three), listing("B1BBB22222", "", {base + "photo.jpg"}), listing("B1CCC33333", "", three),
            listing("B1DDD44444", "", three), listing("B1EEE55555", "", three)},
        hosts.client);
    // The listings bring the count to 2, 3 and 5. Five is still below 6, so the fourth adds its
    // two and makes 7, and the fifth is not used.
    EXPECT_EQ(pages.size(), 7u);
    // No listings give an empty result, where download_reference_images would throw for an empty
    // list.
    EXPECT_TRUE(idea_reference_images(app.path(), {}, hosts.client).empty());
}
