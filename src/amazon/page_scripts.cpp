/*
 * Supplies the JavaScript that reads store pages from inside the browser. Two fixed scripts turn a
 * results page and a product page into plain objects, and a third, built per query, fetches search
 * completions. They are function bodies with their own top-level return, so they run only after
 * wrap_amazon_page_script has put them into a function together with the shared helpers. The two
 * page readers begin by testing for a verification page and then report it as blocked, with a
 * note, instead of reading fields from it.
 */
#include "amazon/page_scripts.hpp"

#include "chrome/session.hpp"
#include "json/json_text.hpp"

namespace folvyn::amazon {

namespace {

// Shared by every script. Begins and ends with a line break so that the
// wrapper's text around it stays on lines of its own.
constexpr std::string_view prelude = R"JS(
const BINDINGS = ["Paperback", "Hardcover", "Kindle Edition", "Kindle", "Spiral-bound", "Board book",
  "Audible Audiobook", "Audio CD", "Library Binding"];
const BLOCK_MARKS = ["robot check", "enter the characters", "are you a human", "we just need to make sure",
  "api-services-support@amazon.com"];
const clean = (s) => (s == null ? "" : String(s)).replace(/\s+/g, " ").trim();
const text = (el) => {
  if (!el) return "";
  const shown = clean(el.innerText);
  return shown || clean(el.textContent);
};
const one = (root, selectors) => {
  if (!root) return null;
  for (const s of selectors) {
    const el = root.querySelector(s);
    if (el) return el;
  }
  return null;
};
// Stores write "1,234.56" or "1.234,56": a comma before one or two final
// digits is the decimal mark unless a point already is; other commas and
// points before it group thousands.
const money = (s) => {
  let t = clean(s).replace(/\s/g, "");
  const decimal = t.match(/^(.*?\d),(\d{1,2})(?!\d)/);
  if (decimal && !/\.\d{1,2}(?!\d)/.test(decimal[1]))
    t = decimal[1].replace(/[.,]/g, "") + "." + decimal[2] + t.slice(decimal[0].length);
  else
    t = t.replace(/,/g, "");
  const m = t.match(/\d+(?:\.\d{1,2})?/);
  return m ? parseFloat(m[0]) : 0;
};
const count = (s) => {
  const m = clean(s).replace(/[(),]/g, "").match(/(\d+(?:\.\d+)?)\s*([KkMm])?/);
  if (!m) return 0;
  let n = parseFloat(m[1]);
  if (m[2]) n *= (m[2] === "K" || m[2] === "k") ? 1000 : 1000000;
  return Math.round(n);
};
const ratingIn = (raw) => {
  const m = clean(raw).match(/([\d.,]+)\s+out of/);
  if (!m) return 0;
  const n = parseFloat(m[1].replace(",", "."));
  return Number.isFinite(n) ? n : 0;
};
const stars = (root) => {
  const el = one(root, ['[aria-label*="out of 5 stars"]', "i.a-icon-star-small span.a-icon-alt",
    "i.a-icon-star span.a-icon-alt", "span.a-icon-alt"]);
  if (!el) return 0;
  const label = el.getAttribute("aria-label");
  return ratingIn(label != null ? label : text(el));
};
const blockedNow = () => {
  const title = clean(document.title).toLowerCase();
  const body = text(document.body).slice(0, 400).toLowerCase();
  return BLOCK_MARKS.some((mark) => title.includes(mark) || body.includes(mark));
};
const bindingIn = (s) => {
  const t = String(s == null ? "" : s);
  for (const name of BINDINGS) {
    const escaped = name.replace(/[.*+?^${}()|[\]\\-]/g, "\\$&");
    if (new RegExp("(^|\\s)" + escaped + "(\\s|$)", "i").test(t)) return name;
  }
  return "";
};
)JS";

} // namespace

// Puts the shared helpers and one script into an async function that is called at once. The
// function makes top-level return and await legal, and it keeps the helper names local, so running
// a second script in the same page does not clash with the first one's constants. The value is a
// promise, which the evaluating side has to wait for. Among the helpers, money reads both
// "1,234.56" and "1.234,56" as 1234.56, and count reads "1.2K" as 1200; both give 0 when they find
// no number.
std::string wrap_amazon_page_script(std::string_view script)
{
    std::string out = "(async () => {";
    // The helpers must come before the script: they are const arrow functions, which cannot be
    // used until their definitions have run.
    out += prelude;
    out += script;
    // Closes the function and calls it. A script must not end in a line comment without a line
    // break, or this closing text would become part of the comment.
    out += "})()";
    return out;
}

// Reads one hit per result card, trying selectors in order and leaving an empty string or 0 where
// nothing matches. A row "by A | Mar 5, 2024" gives author "A" and date "Mar 5, 2024"; a row
// ending in a bare year gives the year. The position is data-index when that is above 0, else the
// card's place counted from 1. Cards without an ASIN or title are dropped only at the end, so
// positions can have gaps. If none remain, the note says so while blocked stays false.
const std::string_view search_page_script = R"JS(
if (blockedNow()) return { blocked: true, note: "verification page", hits: [] };
const cards = Array.from(document.querySelectorAll('div[data-component-type="s-search-result"]'));
const hits = [];
cards.forEach((card, i) => {
  const index = parseInt(card.getAttribute("data-index"), 10);
  const rows = Array.from(card.querySelectorAll(".a-row.a-size-base.a-color-secondary, .a-row .a-size-base.a-color-secondary"));
  let author = "";
  for (const row of rows) {
    const m = text(row).match(/^by\s+([\s\S]*)$/i);
    if (!m) continue;
    author = m[1].split("|")[0].trim();
    if (author) break;
  }
  if (!author) author = text(card.querySelector('a.a-size-base.a-link-normal[href*="/e/"], a[href*="field-author"]'));
  let published = "";
  for (const row of rows) {
    const t = text(row);
    const m = t.match(/([A-Z][a-z]{2}\s+\d{1,2},\s+\d{4})\s*$/) || t.match(/(?<![A-Za-z0-9_])(\d{4})\s*$/);
    if (m) { published = m[1]; break; }
  }
  const priceEl = one(card, [".a-price .a-offscreen", "span.a-price", ".a-color-price"]);
  const priceText = priceEl ? (clean(priceEl.innerText) || clean(priceEl.textContent)) : "";
  const reviewsBlock = card.querySelector('[data-cy="reviews-block"]') || card;
  const reviewsEl = one(reviewsBlock, ['a[href*="customerReviews"] span.s-underline-text',
    'a[href*="#customerReviews"] span', "span.s-underline-text", 'span[aria-label$="ratings"]',
    'span[aria-label$="rating"]']);
  let reviews = 0;
  if (reviewsEl) {
    const label = reviewsEl.getAttribute("aria-label");
    reviews = count(label != null ? label : text(reviewsEl));
  }
  if (!reviews) {
    const m = text(reviewsBlock).match(/out of 5 stars\s*([\d.,KkMm]+)/);
    reviews = m ? count(m[1]) : 0;
  }
  const image = card.querySelector("img.s-image");
  const link = one(card, ['[data-cy="title-recipe"] a', "h2 a", "a.a-link-normal.s-no-outline", 'a[href*="/dp/"]']);
  const href = link ? link.getAttribute("href") : null;
  let url = "";
  if (href) {
    url = new URL(href, location.origin).href;
    const cut = url.indexOf("/ref=");
    if (cut >= 0) url = url.slice(0, cut);
  }
  hits.push({
    asin: card.getAttribute("data-asin") || "",
    position: Number.isInteger(index) && index > 0 ? index : i + 1,
    title: text(one(card, ['[data-cy="title-recipe"] h2 span', "h2 a span", "h2 span", "h2"])),
    author,
    binding: bindingIn(text(card)),
    published,
    priceText,
    price: money(priceText),
    rating: stars(reviewsBlock),
    reviews,
    image: image ? (image.getAttribute("src") || "") : "",
    sponsored: !!card.querySelector('.puis-sponsored-label-text, .s-sponsored-label-text, [data-component-type="sp-sponsored-result"]'),
    badge: text(one(card, [".a-badge-text", "span.a-badge-label-inner", '[data-component-type="s-status-badge-component"]'])),
    url,
  });
});
const kept = hits.filter((h) => h.asin && h.title);
return { blocked: false, note: kept.length ? "" : "no result cards on the page", hits: kept };
)JS";

// Returns early, with just blocked and a note, for a verification page or one without a product
// title, so readers must check those before other fields. Detail rows are gathered first because
// pick searches them later and takes the first label containing its lower-case word. "#1,234 in
// Books (See" gives rank 1234 in "Books"; repeats are dropped, since the containers searched can
// overlap. Picture addresses lose their size mark, "x._SX300_.jpg" becoming "x.jpg", so sizes of
// one picture count once. The first is the cover, and up to 23 more follow.
const std::string_view product_page_script = R"JS(
if (blockedNow()) return { blocked: true, note: "verification page" };
const titleEl = document.getElementById("productTitle");
if (!titleEl) return { blocked: false, note: "not a product page" };

const rows = [];
const addRow = (label, value) => { if (label && value) rows.push({ label, value }); };
document.querySelectorAll("#detailBullets_feature_div li, #detailBulletsWrapper_feature_div li").forEach((li) => {
  const spans = li.querySelectorAll("span.a-list-item > span");
  if (spans.length < 2) return;
  addRow(text(spans[0]).replace(/[:\s\u200e\u200f]+$/, ""), text(spans[1]));
});
document.querySelectorAll("#productDetails_detailBullets_sections1 tr, #productDetails_techSpec_section_1 tr, #productDetails_db_sections tr").forEach((tr) => {
  const th = tr.querySelector("th");
  const td = tr.querySelector("td");
  if (th && td) addRow(text(th), text(td));
});
const pick = (word) => {
  const row = rows.find((r) => r.label.toLowerCase().includes(word));
  return row ? row.value : "";
};

const rankText = ["detailBullets_feature_div", "detailBulletsWrapper_feature_div", "productDetails_detailBullets_sections1", "SalesRank", "prodDetails"]
  .map((id) => document.getElementById(id)).filter((el) => el).map((el) => el.innerText || el.textContent || "").join("\n");
const ranks = [];
for (const m of rankText.matchAll(/#(\d[\d,]*)\s+in\s+([^(#\n]*)/g)) {
  const rank = parseInt(m[1].replace(/,/g, ""), 10);
  const category = clean(m[2]).replace(/[\s,]+$/, "");
  if (rank > 0 && category && !ranks.some((r) => r.rank === rank && r.category === category)) ranks.push({ rank, category });
}

const gallery = [];
const addPicture = (address) => {
  if (!address) return;
  const full = String(address).replace(/\._[^.]+\./, ".");
  const lower = full.toLowerCase();
  if (!full.includes("/images/I/")) return;
  if (["sprite", "play-icon", "360_icon", "transparent-pixel", "grey-pixel"].some((w) => lower.includes(w))) return;
  if (!gallery.includes(full)) gallery.push(full);
};
const main = one(document, ["#landingImage", "#imgBlkFront", "#ebooksImgBlkFront", "#main-image"]);
if (main) {
  try {
    Object.keys(JSON.parse(main.getAttribute("data-a-dynamic-image") || "{}") || {}).forEach(addPicture);
  } catch (e) {}
  addPicture(main.getAttribute("src"));
}
document.querySelectorAll("#altImages li img, li.imageThumbnail img, #imageBlock img, #aplus img").forEach((img) => {
  addPicture(img.getAttribute("src") || img.getAttribute("data-src"));
});

const priceEl = one(document, ["#tmmSwatches .a-button-selected .a-color-price", "#actualPriceValue", ".a-price .a-offscreen", "#price", "#kindle-price"]);
const priceText = priceEl ? (clean(priceEl.innerText) || clean(priceEl.textContent)) : "";
const ratingEl = one(document, ["#acrPopover", '[data-hook="rating-out-of-text"]', "#averageCustomerReviews .a-icon-alt"]);
let rating = 0;
if (ratingEl) {
  const title = ratingEl.getAttribute("title");
  rating = ratingIn(title != null ? title : text(ratingEl));
}
let binding = bindingIn(text(one(document, ["#tmmSwatches .a-button-selected .a-button-text", "#productSubtitle"])));
if (!binding) binding = pick("format");
const lengthMatch = (pick("print length") || pick("pages")).match(/\d[\d,]*/);
const author = text(one(document, ["#bylineInfo .author a", "#bylineInfo a.contributorNameID", "#bylineInfo"]))
  .replace(/^Visit the /, "").replace(/\s*\(Author\)[\s\S]*$/, "");

return {
  blocked: false,
  note: "",
  title: text(titleEl),
  author,
  binding,
  priceText,
  price: money(priceText),
  rating,
  reviews: count(text(document.getElementById("acrCustomerReviewText"))),
  printLength: lengthMatch ? parseInt(lengthMatch[0].replace(/,/g, ""), 10) : 0,
  publicationDate: pick("publication date") || pick("published"),
  publisher: pick("publisher"),
  ranks,
  details: rows,
  description: text(one(document, ["#bookDescription_feature_div .a-expander-content", "#bookDescription_feature_div",
    "#productDescription", '[data-feature-name="bookDescription"]', "#editorialReviews_feature_div"])).slice(0, 4000),
  coverImage: gallery.length ? gallery[0] : "",
  images: gallery.slice(1, 24),
  image: main ? (main.getAttribute("src") || "") : "",
};
)JS";

namespace {

// Asks the completion service from the page, with the page's cookies and its
// marketplace id; any failure gives no texts.
constexpr std::string_view completion_function = R"JS(async (origin, query, alias) => {
  try {
    const mid = (typeof ue_mid === "string" && ue_mid) ? ue_mid : "ATVPDKIKX0DER";
    const address = origin + "/api/2017/suggestions?limit=12&prefix=" + encodeURIComponent(query) +
      "&alias=" + alias + "&site-variant=desktop&client-info=amazon-search-ui&mid=" + encodeURIComponent(mid) +
      "&fresh=0&suggestion-type=KEYWORD";
    const response = await fetch(address, { credentials: "include" });
    if (!response.ok) return [];
    const body = await response.json();
    const entries = Array.isArray(body && body.suggestions) ? body.suggestions : [];
    return entries.map((e) => (e && typeof e.value === "string") ? e.value : "").filter((v) => v).slice(0, 12);
  } catch (e) {
    return [];
  }
})JS";

} // namespace

// Builds the statement that calls the completion function with its three arguments and returns the
// awaited result; it needs wrap_amazon_page_script around it to be valid. The function prefers the
// page's own marketplace id and uses the fixed one when the page has none. Non-string and empty
// entries are filtered out, and an error status or exception gives an empty list, so a caller
// cannot tell a failure from a query without proposals. The query is URL-encoded there, but the
// alias goes in as it stands and must already suit an address.
std::string completion_script(std::string_view query, std::string_view alias)
{
    // The arguments travel as Json values instead of being spliced into the script text, so a
    // query containing quotes or backslashes needs no escaping here. Their order must match the
    // function's parameters: origin, query, alias.
    return "return await " + chrome::script_call(completion_function,
        {Json(std::string(completion_service_origin)), Json(std::string(query)), Json(std::string(alias))}) + ";";
}

} // namespace folvyn::amazon
