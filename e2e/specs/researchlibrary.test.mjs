// The research library and books started from research: reopening and
// forgetting saved searches and agent runs, and "Make this book" on an idea,
// which opens the new-book dialog filled with the idea, its market brief and
// the run's listing pictures fetched from a stand-in of the store's image
// hosts; planning the book then sends those pictures to the model.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { imageHostStandIn } from "../lib/imagehosts.mjs";
import { scriptedModel } from "../lib/agentmodel.mjs";
import { eventually, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";

const hit = (position, asin, title, reviews, sponsored = false) => ({
  asin, position, title, author: "Sea Press", binding: "Paperback", published: "Mar 3, 2025", priceText: "$7.99", price: 7.99,
  rating: 4.6, reviews, image: "", sponsored, badge: "", url: `https://www.amazon.com/dp/${asin}`,
});

/** A search report as the store search answers it. */
function searchReport(query, sort, medianReviews) {
  return {
    query, scope: "books", sort, domain: "www.amazon.com", url: "https://www.amazon.com/s?k=x", pagesRead: 2,
    hits: [hit(1, "B0OCEAN001", "Ocean Animals Coloring Book", 38), hit(2, "B0OCEAN002", "Sea Life for Kids", 1250), hit(3, "B0OCEAN003", "Deep Sea Fun", 12, true)],
    suggestions: ["ocean coloring book for toddlers"], themes: [{ phrase: "coloring book", count: 3 }],
    summary: { organic: 2, sponsored: 1, medianPrice: 7.99, medianReviews, fewestReviews: 38, weakRivals: 1, medianRating: 4.6 },
    blocked: false, note: "", fetchedAt: "2026-12-14T09:30:00Z",
  };
}

const idea = (over) => ({
  topic: "Ocean animals", title: "Under the Sea Coloring Book", subtitle: "Big simple pages for little hands", audience: "kids 4-8",
  designCount: 0, why: "Quiet listings rank on page one with under 50 reviews.", evidence: "Median 38 reviews over 2 listings",
  query: "ocean coloring book", risk: "One listing holds 1,250 reviews", ...over,
});

/** An agent run as the agent files it, with the listing pages it read. */
const ideaRun = {
  kind: "ideas", niche: "ocean animals", domain: "www.amazon.com", fetchedAt: "2026-12-14T10:15:00Z",
  report: {
    ideas: [idea({}), idea({ title: "", topic: "Coral reef patterns", audience: "", designCount: 30, query: "coral reef coloring", risk: "" })],
    notes: "Searched ocean and reef words.\nRejected whales: crowded.",
    steps: [
      { round: 1, thinking: "Start with the broad words.", tool: "amazon_search", args: '{"query":"ocean coloring book"}', outcome: "3 listings, median 38 reviews", ok: true },
      { round: 1, thinking: "", tool: "amazon_product", args: '{"asin":"B0OCEAN001"}', outcome: "could not read that listing", ok: false },
    ],
    rounds: 1, usage: { inputTokens: 1200, outputTokens: 300 }, ms: 65400,
    searches: [searchReport("ocean coloring book", "relevance", 644)],
    products: [
      { asin: "B0OCEAN001", title: "Ocean Animals Coloring Book", coverImage: "https://m.media-amazon.com/images/I/ocean-cover.png",
        images: ["https://m.media-amazon.com/images/I/ocean-page-1.png", "https://m.media-amazon.com/images/I/ocean-page-2.png"] },
    ],
  },
};

async function openResearch(page) {
  await page.getByRole("button", { name: "Research", exact: true }).click();
  await page.getByRole("heading", { name: "Market research" }).waitFor();
}

async function openLibrary(page) {
  await page.getByRole("button", { name: "Library" }).click();
  const sheet = page.getByRole("dialog", { name: "Research library" });
  await sheet.waitFor();
  return sheet;
}

const entry = (sheet, label) => sheet.locator(".research-entry", { hasText: label });

for (const lang of ["en", "ar"]) {
  test(`reopens and forgets saved research from the library (${lang})`, () =>
    withApp({ lang }, async ({ page, host, errors }) => {
      // Two orderings of the same words are two rows; saving one again replaces it.
      await invoke(page, "save_research", { report: searchReport("ocean coloring book", "relevance", 210) });
      await invoke(page, "save_research", { report: searchReport("ocean coloring book", "best-selling", 1250) });
      const rows = await invoke(page, "save_research", { report: searchReport("ocean coloring book", "relevance", 644) });
      assert.equal(rows.length, 2);
      await mkdir(path.join(host.appData, "research"), { recursive: true });
      await writeFile(path.join(host.appData, "research", "r-20261214101500-ocean-animals.json"), JSON.stringify(ideaRun));
      if (lang === "ar") {
        await page.getByRole("button", { name: "البحث", exact: true }).click();
        await page.locator(".research-screen").waitFor();
        await page.locator(".research-header .badge", { hasText: "3" }).waitFor();
        await page.locator(".research-header button").filter({ has: page.locator(".badge") }).click();
        await page.locator(".research-entry").nth(2).waitFor();
        await screenshot(page, "research-library-ar.png");
        assert.deepEqual(errors, []);
        return;
      }
      await openResearch(page);
      await page.locator(".research-header .badge", { hasText: "3" }).waitFor();
      const sheet = await openLibrary(page);
      await entry(sheet, "ocean animals").getByText("Agent run").waitFor();
      await entry(sheet, "ocean animals").getByText("2026-12-14 10:15").waitFor();
      await screenshot(page, "research-library-en.png");

      // A saved search in another ordering sets the ordering without searching.
      await entry(sheet, "Best selling").locator(".entry-open").click();
      await sheet.waitFor({ state: "detached" });
      await page.getByText("“ocean coloring book”").waitFor();
      assert.equal(await page.locator(".research-stats .stat-tile").first().locator(".stat-value").textContent(), "1,250");
      assert.equal(await page.locator("select").filter({ has: page.locator("option", { hasText: "Best selling" }) }).inputValue(), "best-selling");

      // An agent run shows its ideas and stored trail with the reopened note, and the report stays.
      await (await openLibrary(page)).locator(".research-entry", { hasText: "ocean animals" }).locator(".entry-open").click();
      await page.getByText("Reopened from 2026-12-14 10:15", { exact: false }).waitFor();
      await page.getByRole("heading", { name: "Under the Sea Coloring Book" }).waitFor();
      await page.getByRole("heading", { name: "Coral reef patterns" }).waitFor();
      await page.getByText("“coral reef coloring” · 30 designs").waitFor();
      await page.getByText("“ocean coloring book” · for kids 4-8").waitFor();
      await page.getByText("1 round · 2 calls · 65s").waitFor();
      assert.deepEqual(await page.locator(".trail-step").evaluateAll((l) => l.map((e) => e.dataset.state)), ["ok", "failed"]);
      await page.getByText("“ocean coloring book”").first().waitFor();
      await screenshot(page, "research-reopened-run-en.png");

      // Forget takes two clicks; a second entry's bin moves the confirmation.
      const again = await openLibrary(page);
      await entry(again, "Relevance").hover();
      await entry(again, "Relevance").getByRole("button", { name: "Forget this entry" }).click();
      await entry(again, "Best selling").hover();
      await entry(again, "Best selling").getByRole("button", { name: "Forget this entry" }).click();
      assert.equal(await again.getByRole("button", { name: "Forget", exact: true }).count(), 1);
      await entry(again, "Best selling").getByRole("button", { name: "Keep" }).click();
      assert.equal(await again.getByRole("button", { name: "Forget", exact: true }).count(), 0);
      await entry(again, "Relevance").hover();
      await entry(again, "Relevance").getByRole("button", { name: "Forget this entry" }).click();
      await entry(again, "Relevance").getByRole("button", { name: "Forget", exact: true }).click();
      await entry(again, "Relevance").waitFor({ state: "detached" });
      await page.locator(".research-header .badge", { hasText: "2" }).waitFor();
      const left = await invoke(page, "list_research", {});
      assert.deepEqual(left.map((r) => r.kind).sort(), ["ideas", "search"]);

      // A record that fails to load leaves the screen as it was, with the sentence.
      await writeFile(path.join(host.appData, "research", "s-broken.json"), "{");
      await again.getByRole("button", { name: "Close Research library" }).click();
      await page.getByRole("button", { name: "Back" }).click();
      await openResearch(page);
      const last = await openLibrary(page);
      await entry(last, "s-broken").locator(".entry-open").click();
      await toastShown(page, "Saved research s-broken is corrupt", { kind: "error" });
      assert.deepEqual(errors, []);
    }));
}

test("makes a book from an idea: the dialog takes the idea, its brief and the run's pictures, and planning sends them", async () => {
  const images = await imageHostStandIn();
  const plan = JSON.stringify({ title: "Under the Sea", pages: Array.from({ length: 24 }, (_, i) => ({ name: `Fish ${i + 1}`, prompt: `a fish ${i + 1}` })) });
  const model = await scriptedModel([{ content: "```json\n" + plan + "\n```" }]);
  try {
    await withApp({ hostArgs: [...images.hostArgs, "--openai-url", model.url] }, async ({ page, host, errors }) => {
      await invoke(page, "save_settings", { patch: { openaiKey: "sk-test-seed", textProvider: "open-ai", visionProvider: "open-ai" } });
      await page.reload(); // the window reads the settings when it starts
      await page.locator(".app-root").waitFor();
      await mkdir(path.join(host.appData, "research"), { recursive: true });
      await writeFile(path.join(host.appData, "research", "r-20261214101500-ocean-animals.json"), JSON.stringify(ideaRun));
      await openResearch(page);
      await (await openLibrary(page)).locator(".research-entry", { hasText: "ocean animals" }).locator(".entry-open").click();
      const card = page.locator(".research-idea", { hasText: "Under the Sea Coloring Book" });
      await card.getByRole("button", { name: "Make this book" }).click();

      const dialog = page.getByRole("dialog", { name: "New book" });
      await dialog.waitFor();
      assert.equal(await dialog.getByRole("textbox", { name: "What is the book about?" }).inputValue(), "Ocean animals");
      await dialog.locator("summary", { hasText: "More options" }).click();
      await dialog.getByText("3 reference pictures", { exact: true }).waitFor();
      await dialog.getByText("Market research attached").click();
      const market = await dialog.getByRole("textbox", { name: "Market research attached" }).inputValue();
      assert.match(market, /ocean coloring book/);
      assert.doesNotMatch(market, /^Market note from an automated Amazon check/, "the run's own search gives a brief");
      assert.deepEqual(
        await dialog.locator(".reference-thumbs .badge").allTextContents(),
        ["cover", "page", "page"],
      );
      assert.deepEqual(images.requests.map((r) => r.path).sort(), ["/images/I/ocean-cover.png", "/images/I/ocean-page-1.png", "/images/I/ocean-page-2.png"]);
      const saved = await readdir(path.join(host.appData, "inspiration", "B0OCEAN001"));
      assert.equal(saved.length, 3);
      await screenshot(page, "research-seeded-new-book-en.png");

      assert.equal(await dialog.getByRole("textbox", { name: "Designs" }).inputValue(), "24");
      await dialog.getByRole("button", { name: "Plan with AI" }).click();
      await page.locator(".book-title", { hasText: "Under the Sea" }).waitFor({ timeout: patient(30000) });
      const sent = JSON.stringify(model.bodies[0]);
      assert.equal((sent.match(/data:image\/png;base64,/g) ?? []).length, 3, "the three pictures go to the model");
      assert.match(sent, /Ocean animals/);
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
    await images.close();
  }
});

test("makes a book from a reopened search report with its market brief", () =>
  withApp({}, async ({ page, errors }) => {
    await invoke(page, "save_research", { report: searchReport("ocean coloring book", "relevance", 644) });
    await openResearch(page);
    await (await openLibrary(page)).locator(".research-entry", { hasText: "Relevance" }).locator(".entry-open").click();
    await page.getByTestId("research-report").getByRole("button", { name: "Make this book" }).click();
    const dialog = page.getByRole("dialog", { name: "New book" });
    await dialog.waitFor();
    assert.equal(await dialog.getByRole("textbox", { name: "What is the book about?" }).inputValue(), "ocean coloring book");
    await dialog.locator("summary", { hasText: "More options" }).click();
    await dialog.getByText("Market research attached").click();
    assert.match(await dialog.getByRole("textbox", { name: "Market research attached" }).inputValue(), /644/);
    assert.equal(await dialog.locator(".reference-thumbs").count(), 0);
    assert.deepEqual(errors, []);
  }));

test("an idea with no brief and no pictures still opens the dialog with the fallback note", () =>
  withApp({}, async ({ page, host, errors }) => {
    const bare = { ...ideaRun, report: { ...ideaRun.report, searches: [], products: [] } };
    await mkdir(path.join(host.appData, "research"), { recursive: true });
    await writeFile(path.join(host.appData, "research", "r-20261214101500-ocean-animals.json"), JSON.stringify(bare));
    await openResearch(page);
    await (await openLibrary(page)).locator(".research-entry", { hasText: "ocean animals" }).locator(".entry-open").click();
    await page.locator(".research-idea", { hasText: "Coral reef patterns" }).getByRole("button", { name: "Make this book" }).click();
    const dialog = page.getByRole("dialog", { name: "New book" });
    await dialog.waitFor();
    assert.equal(await dialog.getByRole("textbox", { name: "What is the book about?" }).inputValue(), "Coral reef patterns");
    await dialog.locator("summary", { hasText: "More options" }).click();
    assert.equal(await dialog.getByRole("textbox", { name: "Designs" }).inputValue(), "30");
    await dialog.getByText("Market research attached").click();
    await eventually(async () =>
      (await dialog.getByRole("textbox", { name: "Market research attached" }).inputValue()).startsWith(
        'Market note from an automated Amazon check of "coral reef coloring":\nMedian 38 reviews over 2 listings\n\nFit this market',
      ),
    );
    assert.equal(await dialog.locator(".reference-thumbs").count(), 0);
    assert.deepEqual(errors, []);
  }));
