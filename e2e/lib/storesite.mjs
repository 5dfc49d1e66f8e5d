// A stand-in for the store's search and product pages and its completion
// service on 127.0.0.1 over HTTPS, built from the landmarks the research
// scripts read (result cards, price, rating and review blocks, the detail
// bullets of a product page). `storeBrowser` writes the research browser the
// program starts: Debian's Chromium, headless, with the store's hosts mapped
// to the stand-in, its test certificate trusted by key hash, and every other
// host resolving to nothing. `setMode("blocked")` answers a robot check.
import https from "node:https";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { mappedChromium, testCertificate } from "./tlssite.mjs";

export const STORE_HOST = "www.amazon.com";
const COMPLETION_HOST = "completion.amazon.com";

const esc = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

/** The listings of the one search page: three with under 50 reviews, one sponsored. */
export const listings = [
  { asin: "B0DINO0001", title: "Dinosaur Coloring Book for Kids Ages 4-8", author: "Rex Hale", date: "Mar 5, 2024", price: "$6.99", rating: "4.7", reviews: "2,318", badge: "Best Seller" },
  { asin: "B0DINO0002", title: "Big Dinosaur Coloring Book", author: "Ada Stone", date: "Jan 12, 2023", price: "$7.99", rating: "4.5", reviews: "640" },
  { asin: "B0DINO0003", title: "Dinosaur Activity Book for Kids", author: "Sam Lee", date: "2022", price: "$12.50", rating: "4.1", reviews: "87", sponsored: true },
  { asin: "B0DINO0004", title: "Cute Dinosaur Coloring Book for Toddlers", author: "Mia Fern", date: "Aug 2, 2025", price: "$5.99", rating: "4.2", reviews: "12" },
  { asin: "B0DINO0005", title: "Dinosaur Coloring Pages: Jurassic Fun", author: "Leo Park", date: "Jun 9, 2025", price: "$8.49", rating: "4.0", reviews: "31" },
  { asin: "B0DINO0006", title: "My First Dinosaur Coloring Book", author: "Ivy Moss", date: "Feb 1, 2025", price: "$6.49", rating: "4.4", reviews: "44" },
];

function card(l, index) {
  return `<div data-component-type="s-search-result" data-asin="${l.asin}" data-index="${index}">
<h2><a href="/${esc(l.title.slice(0, 3))}/dp/${l.asin}/ref=sr_1_${index}"><span>${esc(l.title)}</span></a></h2>
${l.sponsored ? '<span class="puis-sponsored-label-text">Sponsored</span>' : ""}
<div class="a-row a-size-base a-color-secondary"><span>by ${esc(l.author)} | ${esc(l.date)}</span></div>
<div class="a-row">Paperback</div>
<span class="a-price"><span class="a-offscreen">${l.price}</span></span>
<div data-cy="reviews-block"><span aria-label="${l.rating} out of 5 stars"></span>
<a href="/x#customerReviews"><span class="s-underline-text">${l.reviews}</span></a></div>
<img class="s-image" src="https://m.media-amazon.com/images/I/${l.asin}._AC_UY218_.jpg">
${l.badge ? `<span class="a-badge-text">${esc(l.badge)}</span>` : ""}
</div>`;
}

const page = (title, body) => `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${esc(title)}</title>
<script>var ue_mid = "ATVPDKIKX0DER";</script></head><body>${body}</body></html>`;

const productPage = page("Dinosaur Coloring Book for Kids Ages 4-8", `
<span id="productTitle"> Dinosaur Coloring Book for Kids Ages 4-8 </span>
<div id="bylineInfo">Rex Hale (Author)</div>
<span id="acrPopover" title="4.7 out of 5 stars"></span>
<span id="acrCustomerReviewText">2,318 ratings</span>
<div id="detailBullets_feature_div"><ul>
<li><span class="a-list-item"><span>Publisher :</span><span>Quiet Press</span></span></li>
<li><span class="a-list-item"><span>Publication date :</span><span>March 5, 2024</span></span></li>
<li><span class="a-list-item"><span>Print length :</span><span>104 pages</span></span></li>
<li><span class="a-list-item"><span>Best Sellers Rank:</span><span>#1,234 in Books (See Top 100 in Books)</span></span></li>
</ul></div>
<table id="productDetails_detailBullets_sections1"><tr><th>Rank</th><td>#5 in Children's Dinosaur Books</td></tr></table>
<img id="landingImage" src="https://m.media-amazon.com/images/I/81dinocover._AC_SY300_.jpg">
<div id="altImages"><ul>
<li><img src="https://m.media-amazon.com/images/I/61dinopage1._AC_US40_.jpg"></li>
<li><img src="https://m.media-amazon.com/images/I/61dinopage2._AC_US40_.jpg"></li>
</ul></div>
<div id="bookDescription_feature_div"><div class="a-expander-content">Fifty big dinosaurs to colour.
Thick lines for small hands.</div></div>`);

export async function storeSite() {
  const { key, cert, spki } = testCertificate([STORE_HOST, COMPLETION_HOST]);
  let mode = "normal";
  const log = [];
  const server = https.createServer({ key, cert }, (req, res) => {
    const host = String(req.headers.host ?? "");
    const url = new URL(req.url, `https://${host}`);
    log.push({ host, path: url.pathname, search: url.search });
    const html = (status, body) => {
      res.writeHead(status, { "Content-Type": "text/html; charset=utf-8" });
      res.end(body);
    };
    if (host.startsWith(COMPLETION_HOST)) {
      res.writeHead(200, {
        "Content-Type": "application/json",
        "Access-Control-Allow-Origin": `https://${STORE_HOST}`,
        "Access-Control-Allow-Credentials": "true",
      });
      res.end(JSON.stringify({ suggestions: [{ value: "dinosaur coloring book for toddlers" }, { value: "dinosaur activity book" }] }));
      return;
    }
    if (mode === "blocked") return html(200, page("Robot Check", "Enter the characters you see below"));
    if (url.pathname === "/") return html(200, page("Store", "Home"));
    if (url.pathname === "/s") return html(200, page("Results", listings.map((l, i) => card(l, i + 1)).join("\n")));
    if (url.pathname === `/dp/${listings[0].asin}`) return html(200, productPage);
    if (url.pathname.startsWith("/dp/")) return html(200, page("Page Not Found", "<h1>Looking for something?</h1>"));
    html(404, page("Not found", "not found"));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    port,
    log,
    setMode: (next) => { mode = next; },
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(() => resolve()); }),
    /** Writes the research browser's wrapper into a fresh folder; answers its path and a remover. */
    storeBrowser() {
      const dir = mkdtempSync(path.join(tmpdir(), "folvyn-store-browser-"));
      const wrapper = mappedChromium(path.join(dir, "chromium-store"), [STORE_HOST, COMPLETION_HOST], port, spki);
      return { path: wrapper, remove: () => rmSync(dir, { recursive: true, force: true }) };
    },
  };
}
