// Bringing the answer's pictures back: each new picture fetched inside the
// page (a ChatGPT file card through its preview), its size read from the
// header alone.

#include "chatapp/driver.hpp"

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "chatapp/steps.hpp"
#include "chrome/tab.hpp"
#include "imgops/codecs.hpp"
#include "imgops/sniff.hpp"
#include "json/json_text.hpp"

#include <algorithm>

namespace folvyn::chatapp {

namespace {

// Gives the full address of a picture the page has already loaded for the file id, or "" when
// there is none yet. The complete and naturalWidth tests pass over a picture still loading or
// broken. An address that URL cannot parse skips that picture instead of ending the search.
const std::string_view lookup_script_source =
    R"JS((id) => { for (const img of document.images) { let u; try { u = new URL(img.currentSrc || img.src, location.href); } catch (e) { continue; } if (u.origin === location.origin && u.pathname === '/backend-api/estuary/content' && u.searchParams.get('id') === id && img.complete && img.naturalWidth > 0) return u.href; } return ''; })JS";
// Answers true once a card was clicked and false when no card carries the id, which
// file_card_address tells apart. The id is compared as an attribute value, never built into the
// CSS selector, so it needs no CSS escaping.
const std::string_view card_click_source =
    R"JS((id) => { if (location.hostname !== 'chatgpt.com') return false; for (const b of document.querySelectorAll("[data-message-author-role='assistant'] button[data-file-citation-primary-file-id]")) { if (b.getAttribute('data-file-citation-primary-file-id') === id) { b.click(); return true; } } return false; })JS";
constexpr std::string_view close_preview =
    R"JS((() => { const b = document.querySelector('button[data-testid="close-button"][aria-label="Close"]'); if (b) b.click(); return null; })())JS";

// Every character is checked, the prefix included: "file_a-1" passes, while "file_a/b" fails at
// the slash and "a1" at the prefix.
bool valid_file_id(std::string_view id)
{
    if (!id.starts_with("file_"))
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Turns a file id into a fetchable address: look for a loaded picture, else click the card, poll
// the same lookup until its preview has loaded, then close the preview.
std::string file_card_address(chrome::CdpSession& session, const std::string& id, StopFlag stop, const ChatTimings& timings)
{
    if (!valid_file_id(id))
        throw Error("invalid image file id");
    const std::string lookup = chrome::script_call(lookup_script_source, {Json(id)});
    // A preview that is already loaded needs no click, and so no closing either.
    std::string address = session.evaluate(lookup);
    if (!address.empty())
        return address;
    const Json clicked = session.evaluate_value(chrome::script_call(card_click_source, {Json(id)}));
    if (!clicked.is_boolean())
        throw Error("the page returned something unexpected");
    if (!clicked.get<bool>())
        throw Error("the generated image file card is no longer available");
    // The failure is held rather than thrown at once, so that the preview is closed after a
    // timeout or a stop as well as after success.
    std::exception_ptr failure;
    try {
        const auto deadline = Clock::now() + timings.preview_wait;
        while (address.empty()) {
            // With the default timings, a 750 ms pause in a 30,000 ms wait allows about 40
            // lookups.
            if (Clock::now() >= deadline)
                throw Error("the generated image file preview did not load within 30s");
            step_pause(stop, timings);
            address = session.evaluate(lookup);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        session.evaluate_value(close_preview);
    } catch (const std::exception&) {
        // A preview left open does not spoil the picture already found.
    }
    if (failure)
        std::rethrow_exception(failure);
    return address;
}

// Tries the bytes the browser already holds first and a fetch inside the page second; both ways
// must pass looks_like_image before anything is returned.
std::vector<std::uint8_t> fetch_picture(
    chrome::CdpSession& session, const std::string& src, StopFlag stop, const ChatTimings& timings)
{
    // The prefix is 10 characters long, so "vlra-file:file_ab" leaves the id "file_ab". Other
    // sources are used as addresses unchanged.
    const std::string address =
        src.starts_with("vlra-file:") ? file_card_address(session, src.substr(10), stop, timings) : src;

    // The browser may still hold the bytes it displayed: no second request.
    const Json tree = session.call("Page.getFrameTree");
    if (const Json* id = tree.contains("frameTree") ? &tree["frameTree"]["frame"]["id"] : nullptr; id && id->is_string()) {
        try {
            const Json resource = session.call("Page.getResourceContent", {{"frameId", *id}, {"url", address}});
            if (resource.value("base64Encoded", false) && resource.contains("content") && resource["content"].is_string()
                && !resource["content"].get<std::string>().empty()) {
                // Bytes that do not decode or are no image are not an error here: control falls
                // through to the fetch.
                if (auto bytes = base64_decode(resource["content"].get<std::string>());
                    bytes && imgops::looks_like_image(*bytes))
                    return std::move(*bytes);
            }
        } catch (const std::exception&) {
            // Not in the browser's cache: fetched below.
        }
    }

    // The fetch script takes no argument, so the address is left on window.__vlra, which
    // install_bootstrap must have created. Writing it as a JSON string keeps quotes and
    // backslashes inside the literal, and the closing null keeps the address from being sent back
    // as the result.
    std::string set_url = "window.__vlra.url = ";
    append_json_string(set_url, address);
    set_url += "; null";
    session.evaluate_value(set_url);
    const std::string text = session.evaluate(scripts::fetch);
    std::optional<std::vector<std::uint8_t>> bytes = base64_decode(text);
    if (!bytes)
        throw Error("the image could not be decoded");
    if (!imgops::looks_like_image(*bytes))
        throw Error("what came back from " + first_characters(address, 80) + " is " + std::to_string(bytes->size())
            + " bytes and is not an image \u2014 probably an error body or a placeholder standing in for a picture the "
              "page never loaded");
    // Dereferencing the optional gives an lvalue, so without the move the whole picture would be
    // copied.
    return std::move(*bytes);
}

} // namespace

imgops::ImageSize picture_size(std::span<const std::uint8_t> bytes)
{
    const std::optional<imgops::ImageFormat> format = imgops::detect_format(bytes);
    if (!format)
        throw Error("the result is not a decodable image");
    // An error thrown inside this block, the one for no pixels included, gets the same outer
    // sentence with its own reason kept as the cause.
    try {
        const imgops::DecodeLimits& limits = imgops::image_decoding_limits;
        const imgops::detail::HeaderInfo header = imgops::detail::header_for(*format, bytes, limits);
        // Refused where decoding it later would be refused, without decoding it now.
        imgops::detail::check_decode_limits(header, limits, 4);
        if (header.width == 0 || header.height == 0)
            throw Error("the picture has no pixels");
        return {header.width, header.height};
    } catch (const std::exception&) {
        rethrow_with_context("the result is not a decodable image");
    }
}

// Collects what can be read: one bad picture does not cost the others, and an error is thrown only
// when none was kept. The result may therefore be shorter than the list of new pictures.
std::vector<std::vector<std::uint8_t>> capture_pictures(chrome::CdpSession& session, settings::ChatApp app,
    const StateOut& state, const std::vector<std::string>& baseline, std::uint32_t min_image, StopFlag stop,
    const ChatTimings& timings)
{
    std::vector<std::vector<std::uint8_t>> kept;
    std::exception_ptr last;
    for (const std::string& src : new_picture_sources(state.images, baseline)) {
        try {
            std::vector<std::uint8_t> bytes = fetch_picture(session, src, stop, timings);
            const imgops::ImageSize size = picture_size(bytes);
            // The shorter side decides: 1024 by 150 is refused at a min_image of 200, since 150 is
            // below it.
            if (std::min(size.width, size.height) < min_image)
                throw Error(too_small_text(size.width, size.height, min_image));
            kept.push_back(std::move(bytes));
        } catch (const chrome::BrowserGone&) {
            // Without the browser no later picture can be fetched, so this error ends the loop at
            // once.
            throw;
        } catch (const std::exception&) {
            // Each failure replaces the one before, so the final message gives the reason of the
            // last picture that failed.
            last = std::current_exception();
        }
    }
    if (!kept.empty())
        return kept;
    std::string message = name_of(app) + " showed an image but it could not be read back";
    if (last)
        message += ": " + error_chain_text(last);
    throw Error(message);
}

} // namespace folvyn::chatapp
