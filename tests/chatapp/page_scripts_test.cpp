// The page scripts built in from src/chatapp/scripts, each run as the driver
// runs it on a small page in Debian's headless chromium.

#include "chatapp/page.hpp"
#include "chrome/tab.hpp"
#include "json/json_parse.hpp"
#include "support/headless_chromium.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace folvyn::chatapp {
namespace {

using Texts = std::vector<std::string>;

// A conversation with one drawn answer, a composer form holding two file
// inputs and attachment chips, a third file input outside it, an image-mode
// control inside a box that reads the same, and a link that looks like a
// button. The pictures are addresses the page does not serve (a broken
// picture has no size, so it is never too small) and one drawn in the page
// at 40 px.
constexpr const char* fixture_page = R"HTML(<!doctype html><html><body>
<main>
<div data-message-author-role="assistant" id="first">An earlier answer</div>
<div data-message-author-role="assistant" id="last"><p>The lion you asked for</p><div><img
 id="signed" alt="Generated image 1" src="/art/lion.png?sig=abc&amp;size=2&amp;X-Expires=99" width="200" height="200"><img
 id="resigned" alt="Generated image 1" src="/art/lion.png?size=2&amp;sig=def" width="200" height="200"><img
 id="rendered" alt="Generated image 2" src="/art/cat~tplv-q.webp?rk3s=1&amp;w=9" width="200" height="200"><img
 id="avatar" src="/avatar/me.png" width="200" height="200"><img id="icon" width="40" height="40"></div></div>
</main>
<form id="composer-form" onsubmit="return false">
<textarea id="box" placeholder="Describe an image" data-long="LONG" style="box-sizing:border-box;width:300px;height:40px"></textarea>
<input type="file" id="camera" accept="image/*" capture="environment">
<input type="file" id="pics" accept="image/png,image/jpeg" multiple>
<div id="chips"><button type="button" aria-label="Remove file 1: sketch.webp" style="width:20px;height:20px"></button><img id="preview" width="20" height="20"><img src="/uploaded/sketch.webp" width="20" height="20"></div>
<button type="button" id="go" style="width:80px;height:30px">Send</button>
<button type="button" id="hidden" style="display:none">Hidden</button>
</form>
<input type="file" id="plain" data-vlra-attach="1">
<div id="modes" style="width:400px;height:60px"><button type="button" id="create">Create image</button></div>
<a href="/help" role="button" id="help" style="display:inline-block;width:60px;height:20px">Help</a>
<script>
const drawn = document.createElement('canvas'); drawn.width = 40; drawn.height = 40; drawn.getContext('2d').fillRect(0, 0, 40, 40);
document.getElementById('icon').src = drawn.toDataURL('image/png');
document.getElementById('preview').src = drawn.toDataURL('image/png');
document.getElementById('modes').addEventListener('click', (e) => { window.clicked = e.target.id; });
</script>
</body></html>)HTML";

class ChatPageScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::chromium_installed())
            GTEST_SKIP() << "Debian's chromium is not installed";
        std::string page = fixture_page;
        page.replace(page.find("LONG"), 4, std::string(200, 'x'));
        site.get("/page", [page](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
        // A picture whose bytes are held back until the test lets them go.
        site.get("/art/held.png", [this](const httplib::Request&, httplib::Response& res) {
            while (!held_released)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            res.status = 404;
        });
        site.start();
        session.emplace(chrome::connect_browser_tab(browser.launch(), site.url() + "/page"));
        // Every picture loaded or failed, so that the small one has its size.
        session->evaluate("Promise.all(Array.from(document.images).map((i) => i.complete ? 0 : new Promise((r) => { "
                          "i.onload = r; i.onerror = r; }))).then(() => 'settled')");
        selectors.composer = {"#box"};
        selectors.send = {"#go"};
        selectors.stop = {"#stop"};
        selectors.image = {"[data-message-author-role='assistant'] img"};
        selectors.attachment = {"#chips button", "#chips img"};
        selectors.reply = {"[data-message-author-role='assistant']"};
        selectors.modes = {"create image"};
        selectors.mode_ready = "describe an image";
        selectors.min_image = 100;
        selectors.exclude = {"/avatar/"};
        install_bootstrap(*session, selectors, "a prompt");
    }

    std::string ids_of(std::string_view selector)
    {
        return session->evaluate(chrome::script_call(
            "(s) => Array.from(document.querySelectorAll(s)).map((e) => e.id).join(' ')", {Json(selector)}));
    }

    void TearDown() override { held_released = true; }

    std::atomic<bool> held_released{false};
    test::HeadlessChromium browser;
    test::StandIn site;
    std::optional<chrome::CdpSession> session;
    Selectors selectors;
};

TEST_F(ChatPageScripts, TheComposerAndTheAnswerAreRead)
{
    // The answer's pictures keyed without their signing parameters or a
    // rendering suffix, so a picture signed anew is the same picture; the
    // excluded avatar left out and the 40 px drawing set aside as small.
    StateOut state = read_chat_state(*session);
    const std::string origin = site.url();
    ASSERT_EQ(state.images.size(), 2u);
    EXPECT_EQ(state.images[0].src, origin + "/art/lion.png?sig=abc&size=2&X-Expires=99");
    EXPECT_EQ(state.images[0].key, origin + "/art/lion.png?size=2");
    EXPECT_EQ(state.images[1].key, origin + "/art/cat?w=9");
    ASSERT_EQ(state.small.size(), 1u);
    EXPECT_EQ(state.small[0].width, 40u);
    EXPECT_EQ(state.small[0].height, 40u);
    EXPECT_EQ(state.reply, "The lion you asked for");
    EXPECT_FALSE(state.streaming);
    session->evaluate_value("document.body.insertAdjacentHTML('beforeend', '<button id=\"stop\">Stop</button>'), null");
    EXPECT_TRUE(read_chat_state(*session).streaming);

    // Two pictures handed to a file input, and the chips: a button labelled
    // with a picture's name and a local preview count, an uploaded picture
    // does not. Once an input is marked as the one attached to, only it is
    // counted.
    test::TempDir folder;
    for (const char* name : {"a.png", "b.png"})
        std::ofstream(folder / name) << "picture";
    const Json document = session->call("DOM.getDocument", {{"depth", -1}});
    const Json pics = session->call("DOM.querySelector", {{"nodeId", document["root"]["nodeId"]}, {"selector", "#pics"}});
    session->call("DOM.setFileInputFiles",
        {{"files", Json::array({(folder / "a.png").string(), (folder / "b.png").string()})}, {"nodeId", pics["nodeId"]}});
    session->evaluate_value("document.getElementById('plain').removeAttribute('data-vlra-attach'), null");
    AttachOut attached = read_attachment_state(*session);
    EXPECT_EQ(attached.files, 2u);
    EXPECT_EQ(attached.names, (Texts{"a.png", "b.png", "sketch.webp"}));
    EXPECT_EQ(attached.chips, 2u);
    session->evaluate_value("document.getElementById('camera').setAttribute('data-vlra-attach', '1'), null");
    attached = read_attachment_state(*session);
    EXPECT_EQ(attached.files, 0u);
    EXPECT_EQ(attached.names, Texts{"sketch.webp"});

    // What the text model is shown: visible elements only, their naming
    // attributes cut to 120 characters, every picture.
    const Json inventory = parse_json_value(session->evaluate(wrap_script(scripts::page_inventory)));
    EXPECT_EQ(inventory["url"], origin + "/page");
    ASSERT_EQ(inventory["inputs"].size(), 1u) << inventory.dump();
    const Json& box = inventory["inputs"][0];
    EXPECT_EQ(box["tag"], "textarea");
    EXPECT_EQ(box["attrs"]["id"], "box");
    EXPECT_EQ(box["attrs"]["placeholder"], "Describe an image");
    EXPECT_EQ(box["attrs"]["data-long"], std::string(120, 'x'));
    EXPECT_FALSE(box["attrs"].contains("style"));
    EXPECT_EQ(box["size"], Json::array({300, 40}));
    Texts buttons;
    for (const Json& button : inventory["buttons"])
        buttons.push_back(button["attrs"].value("id", "") + ":" + button["text"].get<std::string>());
    EXPECT_EQ(buttons, (Texts{":", "go:Send", "create:Create image", "help:Help", "stop:Stop"}));
    EXPECT_EQ(inventory["images"].size(), 7u);
    EXPECT_EQ(inventory["images"][0]["alt"], "Generated image 1");
    EXPECT_EQ(inventory["blocks"].size(), 2u);
}

TEST_F(ChatPageScripts, PicturesStillBeingDrawnAreMarked)
{
    // A placeholder where a picture is being drawn, and a picture still
    // loading: both are marked, each with its own mark on every read, while
    // only the loading one is a picture with a key; an excluded placeholder
    // is no part of the answer.
    session->evaluate_value(
        "document.getElementById('last').insertAdjacentHTML('beforeend', '<img id=\"drawing\" alt=\"Generated "
        "image 3\" src=\"data:image/svg+xml,%3Csvg xmlns=%27http://www.w3.org/2000/svg%27/%3E\"><img "
        "id=\"held\" src=\"/art/held.png\"><img src=\"data:image/svg+xml,/avatar/\">'), null");
    const StateOut drawing = read_chat_state(*session);
    ASSERT_EQ(drawing.pending.size(), 2u);
    EXPECT_NE(drawing.pending[0], drawing.pending[1]);
    EXPECT_EQ(read_chat_state(*session).pending, drawing.pending);
    ASSERT_EQ(drawing.images.size(), 3u);
    EXPECT_EQ(drawing.images[2].key, site.url() + "/art/held.png");

    // Once its bytes have come (or failed), the picture is no longer pending.
    held_released = true;
    session->evaluate("new Promise((r) => { const i = document.getElementById('held'); if (i.complete) r('done'); "
                      "i.onload = i.onerror = () => r('done'); })");
    const StateOut loaded = read_chat_state(*session);
    EXPECT_EQ(loaded.pending, std::vector<std::string>{drawing.pending[0]});
    EXPECT_EQ(loaded.images.size(), 3u);
}

TEST_F(ChatPageScripts, TheInputsModeAndProposedSelectorsAreJudged)
{
    // The image input of the composer's form first, the camera after it,
    // the input outside the form last; an earlier mark is cleared.
    const Json ranked = run_page_script(*session, scripts::rank_file_inputs);
    EXPECT_EQ(ranked["total"], 3);
    EXPECT_EQ(ranked["why"],
        "pics(accept=\"image/png,image/jpeg\",score=6) > camera(accept=\"image/*\",score=3) > plain(accept=\"\",score=1)");
    EXPECT_EQ(ids_of("[data-vlra-rank='0']") + ids_of("[data-vlra-rank='1']") + ids_of("[data-vlra-rank='2']"),
        "picscameraplain");
    EXPECT_EQ(ids_of("[data-vlra-attach]"), "");

    // The composer's hint shows the mode: nothing is clicked. Otherwise the
    // smallest control that reads the label is, not the box around it.
    SendOut mode = run_step_script(*session, scripts::image_mode);
    EXPECT_TRUE(mode.ok);
    EXPECT_EQ(mode.why, "already on");
    selectors.mode_ready = "create";
    install_bootstrap(*session, selectors, "a prompt");
    mode = run_step_script(*session, scripts::image_mode);
    EXPECT_TRUE(mode.ok);
    EXPECT_EQ(mode.why, "create image");
    EXPECT_EQ(session->evaluate("window.clicked"), "create");
    selectors.modes = {"video"};
    install_bootstrap(*session, selectors, "a prompt");
    mode = run_step_script(*session, scripts::image_mode);
    EXPECT_FALSE(mode.ok);
    EXPECT_EQ(mode.why, "mode control not found");

    // Of each proposed list only the selectors that parse and find what the
    // list claims; a stop control not on the page yet is kept.
    const Json proposal{{"composer", {"#box", "#go", "div[", "#missing"}}, {"send", {"#go", "#help", "#box"}},
        {"stop", {"#stop-later", "#first"}}, {"image", {"img", "#signed", "#icon", "#avatar"}},
        {"reply", {"#last", "body", "#composer-form", "#modes"}}};
    const Json kept = run_page_script(*session, chrome::script_call(scripts::selectors_in_role, {proposal, Json(100)}));
    EXPECT_EQ(kept["composer"], Json::array({"#box"}));
    EXPECT_EQ(kept["send"], Json::array({"#go"}));
    EXPECT_EQ(kept["stop"], Json::array({"#stop-later"}));
    EXPECT_EQ(kept["image"], Json::array({"#signed", "#avatar"}));
    EXPECT_EQ(kept["reply"], Json::array({"#last"}));
}

} // namespace
} // namespace folvyn::chatapp
