// The research screen against a loopback stand-in of the store: a search with
// its figures, verdict and listings, a listing's detail, saving the search to
// the library, and the errors the store and the browser give.
import { test } from "node:test";
import assert from "node:assert/strict";
import { invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { listings, storeSite } from "../lib/storesite.mjs";
import { freePort } from "../lib/testhost.mjs";


/** The store stand-in, a research browser that reaches it, and the app set up to use that browser. */
async function withStore(lang, body) {
  const store = await storeSite();
  const browser = store.storeBrowser();
  try {
    await withApp({ lang, viewport: { width: 1400, height: 1000 } }, async (app) => {
      // Listing pictures are drawn by the window from the store's picture host; here a grey tile.
      await app.page.route("https://*.media-amazon.com/**", (route) =>
        route.fulfill({ status: 200, contentType: "image/svg+xml", body: '<svg xmlns="http://www.w3.org/2000/svg" width="36" height="48"><rect width="36" height="48" fill="#888"/></svg>' }));
      await invoke(app.page, "save_settings", { patch: { browserPath: browser.path, browserPort: await freePort() } });
      try {
        await body({ ...app, store, browser });
      } finally {
        await invoke(app.page, "chrome_quit").catch(() => {});
      }
    });
  } finally {
    browser.remove();
    await store.close();
  }
}

/** The screen scrolls inside the window: a tall window shows all of it in the picture. */
async function shoot(page, name) {
  const size = page.viewportSize();
  await page.setViewportSize({ width: size.width, height: 2000 });
  await screenshot(page, name);
  await page.setViewportSize(size);
}

const row = (page, asin) => page.locator(`tr[data-asin="${asin}"]`);
const productReads = (store) => store.log.filter((r) => r.path.startsWith("/dp/")).length;

async function search(page, words, { pages = "1" } = {}) {
  await page.getByRole("textbox", { name: /Search words|كلمات البحث/ }).fill(words);
  const count = page.getByRole("textbox", { name: /Result pages to read|صفحات النتائج/ });
  await count.fill(pages);
  await count.press("Enter");
  await page.getByRole("textbox", { name: /Search words|كلمات البحث/ }).press("Enter");
}

test("a search shows its figures, verdict and listings; a listing opens its detail; the search is saved", () =>
  withStore("en", async ({ page, errors, store }) => {
    await page.getByRole("button", { name: "Research", exact: true }).click();
    await page.getByRole("heading", { name: "Market research" }).waitFor();
    const strip = page.getByTestId("browser-strip");
    await strip.getByText("Browser not running · www.amazon.com · port").waitFor();
    assert.equal(await page.getByRole("button", { name: "Search", exact: true }).isDisabled(), true, "no words, no search");
    await page.getByRole("textbox", { name: "Search words" }).fill("   ");
    assert.equal(await page.getByRole("button", { name: "Search", exact: true }).isDisabled(), true, "blanks are no words");

    // Sign in opens the store's sign-in page in the research browser, starting it.
    await strip.getByRole("button", { name: "Sign in" }).click();
    await toastShown(page, "Sign in inside the browser window — the profile will remember it", { timeoutMs: 30000 });
    await strip.getByRole("button", { name: "Close", exact: true }).waitFor();
    assert.ok(store.log.some((r) => r.host.startsWith("www.amazon.com") && r.path === "/ap/signin"));

    await search(page, "  dinosaur coloring book ");
    const report = page.getByTestId("research-report");
    await report.getByRole("heading", { name: "“dinosaur coloring book”" }).waitFor({ timeout: patient(60000) });
    assert.match(await report.locator(".hint").first().innerText(), /^Print books · Relevance · 1 page · www\.amazon\.com$/);
    // Five organic listings (2,318, 640, 12, 31, 44 reviews) and one sponsored, which counts in no figure but its own.
    const tiles = await report.locator(".research-stats .stat-tile").allInnerTexts();
    assert.deepEqual(tiles.map((t) => t.split("\n").filter(Boolean)), [
      ["Median reviews", "44", "the head start to beat"],
      ["Fewest reviews", "12", "quietest listing"],
      ["Soft targets", "3", "organic, under 50 reviews"],
      ["Median price", "$6.99"],
      ["Median rating", "4.4"],
      ["Paid slots", "1", "of 6 shown"],
    ]);
    const verdict = report.locator(".research-verdict");
    assert.match(await verdict.innerText(), /^Room here — several listings are ranking on very little history\. Ordered by Relevance: who ranks/);
    assert.equal(await verdict.getAttribute("data-verdict"), "open");
    await report.getByRole("button", { name: "dinosaur activity book" }).waitFor();
    assert.equal(await report.locator("tbody tr").count(), listings.length);
    assert.match(await row(page, listings[0].asin).innerText(), /Dinosaur Coloring Book for Kids Ages 4-8[\s\S]*Best Seller[\s\S]*\$6\.99\s+4\.7\s+2,318/);
    assert.equal(await row(page, "B0DINO0003").getAttribute("class"), "sponsored");
    await row(page, "B0DINO0003").getByText("sponsored", { exact: true }).waitFor();

    // A listing's detail, read once: closing and reopening the row asks nothing again.
    const details = row(page, listings[0].asin).getByRole("button", { name: "Sales rank, page count, blurb and interior samples" });
    await details.click();
    const detail = page.getByTestId("listing-detail");
    await detail.getByText("104 pages").waitFor({ timeout: patient(30000) });
    await detail.getByText("Quiet Press").waitFor();
    await detail.getByText("#1,234 in Books").waitFor();
    await detail.getByText("#5 in Children's Dinosaur Books").waitFor();
    await detail.getByText("Listing images (2)").waitFor();
    assert.equal(productReads(store), 1);
    await details.click();
    await detail.waitFor({ state: "detached" });
    await details.click();
    await detail.getByText("104 pages").waitFor();
    assert.equal(productReads(store), 1, "a reopened row asks the store again");
    await detail.getByText("The seller's own pitch").click();
    await detail.getByText("Thick lines for small hands.").waitFor();

    // Saving keeps the search in the library, once.
    await report.getByRole("button", { name: "Save", exact: true }).click();
    await toastShown(page, "Saved to the library");
    await report.getByRole("button", { name: "Saved", exact: true }).waitFor();
    assert.equal(await report.getByRole("button", { name: "Saved", exact: true }).isDisabled(), true);
    const library = await invoke(page, "list_research");
    assert.equal(library.length, 1);
    assert.equal(library[0].label, "dinosaur coloring book");
    assert.equal(await page.getByRole("button", { name: "Library" }).locator(".badge").innerText(), "1");
    const stored = await invoke(page, "load_research", { id: library[0].id });
    assert.equal(stored.hits.length, listings.length);

    await shoot(page, "research-en.png");

    // What the browser shows now: the product page just read.
    await report.getByRole("button", { name: "Look at the page" }).click();
    const peek = page.getByTestId("research-peek");
    await peek.getByText("https://www.amazon.com/dp/B0DINO0001").waitFor({ timeout: patient(30000) });
    assert.ok((await peek.locator("img").getAttribute("src")).startsWith("data:image/"));
    await page.getByRole("button", { name: "Hide" }).click();
    await peek.waitFor({ state: "detached" });

    // A suggestion searches its own words; the listing read before must be fetched again.
    await report.getByRole("button", { name: "dinosaur activity book" }).click();
    await report.getByRole("heading", { name: "“dinosaur activity book”" }).waitFor({ timeout: patient(60000) });
    assert.equal(await report.getByRole("button", { name: "Save", exact: true }).isDisabled(), false, "a new search is not saved yet");
    await details.click();
    await detail.getByText("104 pages").waitFor({ timeout: patient(30000) });
    assert.equal(productReads(store), 2);
    assert.deepEqual(errors, []);
  }));

test("a blocked search, an unreadable listing and a browser that cannot start are told, and the report stays", () =>
  withStore("en", async ({ page, errors, store }) => {
    await page.getByRole("button", { name: "Research", exact: true }).click();
    await search(page, "dinosaur coloring book");
    const report = page.getByTestId("research-report");
    await report.getByRole("heading", { name: "“dinosaur coloring book”" }).waitFor({ timeout: patient(60000) });

    // A listing whose page the scripts cannot read: the row shows the note.
    await row(page, "B0DINO0002").getByRole("button", { name: "Sales rank, page count, blurb and interior samples" }).click();
    await page.getByTestId("listing-detail").getByText("not a product page").waitFor({ timeout: patient(30000) });

    // A department change re-reads at once; the store asks for a robot check.
    store.setMode("blocked");
    await page.getByRole("button", { name: "Kindle", exact: true }).click();
    await toastShown(page, "Amazon asked the browser to verify itself", { timeoutMs: 60000 });
    await report.getByText("Amazon asked the browser to verify itself.", { exact: true }).waitFor();
    await report.getByText(/These results are not thin/).waitFor();
    assert.equal(await report.getByRole("button", { name: "Save" }).count(), 0, "a blocked search is not offered for saving");
    assert.equal(await report.locator("table").count(), 0);
    await report.getByRole("button", { name: "Show me the page" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Kindle", exact: true }).getAttribute("aria-pressed"), "true");
    assert.ok(store.log.some((r) => r.path === "/s" && r.search.includes("i=digital-text")));

    // The browser cannot start: the back end's sentence, the choice kept, the blocked report still shown.
    store.setMode("normal");
    const strip = page.getByTestId("browser-strip");
    await strip.getByRole("button", { name: "Close", exact: true }).click();
    await strip.getByText(/^Browser not running · www\.amazon\.com · port \d+/).waitFor({ timeout: patient(30000) });
    await strip.getByRole("button", { name: "Open", exact: true }).waitFor();
    await invoke(page, "save_settings", { patch: { browserPath: "/nonexistent/chromium" } });
    await page.getByRole("button", { name: "All", exact: true }).click();
    await toastShown(page, /^no browser at \/nonexistent\/chromium/i, { kind: "error", timeoutMs: 30000 });
    assert.equal(await page.getByRole("button", { name: "All", exact: true }).getAttribute("aria-pressed"), "true");
    await report.getByText("Amazon asked the browser to verify itself.", { exact: true }).waitFor();
    await shoot(page, "research-blocked-en.png");
    assert.deepEqual(errors, []);
  }));

test("without network and without a browser the research screen says so plainly", () =>
  withStore("en", async ({ page, errors }) => {
    await page.getByRole("button", { name: "Research", exact: true }).click();
    await page.getByRole("heading", { name: "Market research" }).waitFor();

    // A store the browser cannot resolve, as without network.
    await invoke(page, "save_settings", { patch: { amazonDomain: "amazon.de" } });
    await search(page, "dinosaur coloring book");
    const unreachable = "the store could not be reached — check the internet connection";
    await toastShown(page, "The store could not be reached — check the internet connection", { kind: "error", timeoutMs: 60000 });
    await page.getByTestId("strip-failure").getByText(unreachable).waitFor();
    await shoot(page, "research-offline-en.png");

    // No browser: the entry stays, the screen says how to get one, Settings keeps the path field.
    await invoke(page, "chrome_quit");
    await invoke(page, "save_settings", { patch: { browserPath: "/nonexistent/chromium" } });
    await page.reload();
    await page.getByRole("button", { name: "Research", exact: true }).click();
    await page.getByText(/install one — or set the path in Settings/).waitFor({ timeout: patient(30000) });
    assert.equal(await page.getByTestId("browser-strip").count(), 0);
    await page.getByRole("button", { name: "Back", exact: true }).click();
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await page.getByRole("heading", { name: "Market research" }).waitFor();
    // The browser path field shows the path that finds nothing, ready to be corrected.
    await page.waitForFunction(() => [...document.querySelectorAll("input")].some((i) => i.value === "/nonexistent/chromium"), null, { timeout: patient(30000) });
    await page.getByText("Browser", { exact: true }).first().waitFor();
    assert.deepEqual(errors, []);
  }));

test("the research screen in Arabic", () =>
  withStore("ar", async ({ page, errors }) => {
    await page.getByRole("button", { name: "البحث", exact: true }).click();
    await page.getByRole("heading", { name: "أبحاث السوق" }).waitFor();
    await search(page, "dinosaur coloring book");
    const report = page.getByTestId("research-report");
    await report.getByRole("heading", { name: "“dinosaur coloring book”" }).waitFor({ timeout: patient(60000) });
    await report.getByText("هنا مجال", { exact: false }).waitFor();
    // Counts keep the English separator in Arabic.
    assert.match(await row(page, listings[0].asin).innerText(), /2,318/);
    await row(page, listings[0].asin).getByRole("button", { name: "ترتيب المبيعات وعدد الصفحات والوصف ونماذج الصفحات الداخلية" }).click();
    await page.getByTestId("listing-detail").getByText("#1,234").waitFor({ timeout: patient(30000) });
    assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
    await shoot(page, "research-ar.png");
    assert.deepEqual(errors, []);
  }));
