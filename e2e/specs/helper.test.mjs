// The browser helper extension in Debian's Chromium: a book handed over by a
// stand-in of the program's loopback endpoint is shown for the user's yes and
// then filled into stand-in KDP pages, stopping at Pricing or publishing
// once, resuming after the service worker was stopped, failing cleanly with
// each step's own sentence on a changed page, and refusing a second hand-off
// of the same transfer and a hand-off from a server it is not paired with.
import { test } from "node:test";
import assert from "node:assert/strict";
import { launchHelperBrowser } from "../lib/helperbrowser.mjs";
import { kdpSite } from "../lib/kdpsite.mjs";
import { bundle, handoffEndpoint, preparation, session } from "../../extension/test/support.mjs";

const direct = { completion: "publish-directly", amazonComPrice: "9.99", worldwideRights: true, acceptTerms: true, authorizePublish: true };

async function eventually(probe, what, ms = 90000) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    last = await probe().catch((e) => ({ failed: e.message }));
    if (last && !last.failed) return last;
    if (Date.now() > end) throw new Error(`waiting for ${what}: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

async function world({ site: siteOptions = {}, prep = preparation(), book, endpoint: endpointOptions = {} } = {}, body) {
  const site = await kdpSite(siteOptions);
  const b = bundle(book ? { changes: { book: (m) => ({ ...m, ...book }) } } : {});
  const transfer = session(prep);
  const endpoint = await handoffEndpoint({ session: transfer, bundleBytes: b.bytes, ...endpointOptions });
  const browser = await launchHelperBrowser(site);
  try {
    const page = await browser.context.newPage();
    await body({ site, b, transfer, endpoint, browser, page });
  } finally {
    await browser.close();
    await endpoint.close();
    await site.close();
  }
}

const runNow = async (browser) => (await browser.journal()).publishingRun;

/** Opens the hand-off and says yes in the helper's confirmation: the summary it showed. */
const handOff = async (browser, page, endpoint) => {
  await page.goto(endpoint.handoffUrl);
  return browser.sayYes(page);
};
// The run once it has stopped running; `past` is a status it has already left
// (a resumed run is still "interrupted" until the worker takes the click).
const ended = (browser, past = null) =>
  eventually(async () => {
    const run = await runNow(browser);
    return run && run.status !== "running" && run.status !== past ? run : null;
  }, "the run to end");

test("a handed-over book is filled in up to Pricing with nothing published; the same transfer is refused, the same book resent goes back to its draft", () =>
  world({}, async ({ site, b, transfer, endpoint, browser, page }) => {
    const summary = await handOff(browser, page, endpoint);
    assert.deepEqual(summary, {
      title: "Garden Dreams",
      author: "Ada Inkwell",
      price: "Not set: the helper stops at Pricing",
      presses: [
        "Create paperback, on your KDP Bookshelf",
        "Save and Continue, on Details and Content",
        "Launch Previewer, then Approve in the Print Previewer",
        "Nothing on Pricing: the helper stops there and publishes nothing",
      ],
    });
    const run = await ended(browser);
    assert.equal(run.status, "pricing-ready", run.message);
    assert.equal(run.message, "Content saved and print preview approved. KDP is on Pricing; nothing has been published.");
    assert.equal(endpoint.received, true);

    assert.equal(site.drafts.size, 1);
    const [draftId, draft] = [...site.drafts][0];
    assert.equal(run.draftId, draftId);
    assert.equal(page.url(), `https://kdp.amazon.com/en_US/print-setup/paperback/${draftId}/pricing`);
    const d = draft.details;
    assert.deepEqual(
      [d.title, d.authorLast, d.keywords, d.marketplace, d.language, d.description],
      ["Garden Dreams", "Ada Inkwell", b.manifest.book.keywords, "us", "english", "<p>Forty calm garden scenes to colour.</p>"],
    );
    assert.deepEqual(draft.categories, ["1007"]);
    for (const kind of ["interior", "cover"]) {
      const f = b.manifest.files[kind];
      assert.deepEqual(draft.uploads[kind], { name: `${kind}-${f.sha256.slice(0, 12)}.pdf`, sha256: f.sha256, bytes: f.bytes, processed: true });
    }
    assert.deepEqual(
      [draft.content.trim, draft.content.ink, draft.content.matte, draft.content.bleed, draft.content.ai, draft.content.accurate],
      ["8.5 x 11 in (21.59 x 27.94 cm)", "ink-paper-BW_WHITE", true, false, "yes", true],
    );
    assert.deepEqual(draft.content.aiRows, [
      ["None", ""],
      ["One or a few AI-generated images, with minimal or no editing", "ChatGPT"],
      ["None", ""],
    ]);
    assert.equal(draft.isbn, "9798000000017");
    assert.equal(draft.approved, true);
    assert.deepEqual(draft.publishes, []);
    assert.equal(site.log.filter((l) => l.action === "upload").length, 2);

    const again = await handoffEndpoint({ session: transfer, bundleBytes: b.bytes });
    try {
      const second = await browser.context.newPage();
      await second.goto(again.handoffUrl);
      assert.equal(new URL(second.url()).hash, "", "the token leaves the address bar");
      const status = second.locator("#handoff-status");
      await eventually(async () => (await status.textContent()) === "This app transfer has already been received. Open the current KDP tab.", "the refusal");
      assert.equal(await second.locator("body").getAttribute("data-state"), "error");
      assert.equal(again.received, false);
      assert.equal(second.url(), again.pageUrl, "the refused tab stays on the hand-off page");
    } finally {
      await again.close();
    }

    // The same book sent again with a changed answer goes back to its own draft's
    // Details, may replace that draft's files, and creates nothing new.
    const changed = await handoffEndpoint({ session: session(preparation({ finish: "glossy" })), bundleBytes: b.bytes });
    try {
      const third = await browser.context.newPage();
      const again = await handOff(browser, third, changed);
      assert.equal(again.presses[0], `Nothing new: your KDP draft ${draftId} is opened again`);
      await eventually(async () => third.url().endsWith(`/en_US/title-setup/paperback/${draftId}/details`) || null, "the bound draft's Details");
      const rerun = await eventually(async () => {
        const r = await runNow(browser);
        return r.id !== run.id && r.status !== "running" ? r : null;
      }, "the second run");
      assert.equal(rerun.status, "pricing-ready", rerun.message);
      assert.equal(rerun.draftId, draftId);
      assert.equal(site.drafts.size, 1);
      assert.equal(draft.content.matte, false, "the new finish is applied");
      assert.equal(site.log.filter((l) => l.action === "upload").length, 2, "the same PDFs are not uploaded again");
      const recovery = await browser.context.newPage();
      await recovery.goto(`chrome-extension://${browser.extensionId}/popup.html`);
      const replace = await recovery.evaluate(async () => {
        const { loadImportedBook } = await import("./core/storage.mjs");
        return (await loadImportedBook()).preparation.replaceFiles;
      });
      assert.equal(replace, true);
    } finally {
      await changed.close();
    }
  }));

test("direct publication presses Publish once, and a second run on the draft presses nothing", () =>
  world({ prep: preparation(direct) }, async ({ site, endpoint, browser, page }) => {
    const summary = await handOff(browser, page, endpoint);
    assert.equal(summary.price, "$9.99 (Amazon.com)");
    assert.equal(summary.presses.at(-1), "Publish Your Paperback Book, at $9.99 on Amazon.com");
    const run = await ended(browser);
    assert.equal(run.status, "submitted", run.message);
    assert.equal(run.message, "KDP confirmed submission for review. This does not mean the book is live yet.");
    const [draftId, draft] = [...site.drafts][0];
    assert.deepEqual(draft.publishes, [{ price: "9.99" }]);
    const receipt = (await browser.journal())[`submission:${draftId}`];
    assert.equal(receipt.status, "confirmed");
    assert.equal(receipt.price, "9.99");

    const tabId = await (await browser.worker()).evaluate(async () => (await chrome.tabs.query({ url: "https://kdp.amazon.com/*" }))[0].id);
    const recovery = await browser.context.newPage();
    await recovery.goto(`chrome-extension://${browser.extensionId}/prepare.html?tab=${tabId}`);
    const reply = await recovery.evaluate((id) => chrome.runtime.sendMessage({ type: "prepare-book", tabId: id }), tabId);
    assert.deepEqual(reply, { ok: true, status: "submitted", message: "KDP submission is already confirmed for this draft." });
    assert.equal(draft.publishes.length, 1);
  }));

test("a run whose service worker was stopped is shown interrupted and resumes without uploading twice", () =>
  world({ site: { holdProcessing: true } }, async ({ site, endpoint, browser, page }) => {
    await handOff(browser, page, endpoint);
    await eventually(async () => (await runNow(browser))?.message?.startsWith("KDP is uploading or processing the PDFs.") || null, "the uploads");
    await browser.stopWorker();
    site.release();
    // The progress panel on the KDP page asks again within 3 seconds and wakes a new worker.
    const interrupted = await eventually(async () => {
      const run = await runNow(browser);
      return run?.status === "interrupted" ? run : null;
    }, "the interrupted run");
    assert.equal(interrupted.message, "The run was interrupted. Inspect KDP, then choose Resume.");

    const tabId = await (await browser.worker()).evaluate(async () => (await chrome.tabs.query({ url: "https://kdp.amazon.com/*" }))[0].id);
    const recovery = await browser.context.newPage();
    await recovery.goto(`chrome-extension://${browser.extensionId}/prepare.html?tab=${tabId}`);
    const start = recovery.getByRole("button", { name: "Prepare in KDP" });
    await eventually(async () => (await start.isEnabled()) || null, "Prepare in KDP");
    await start.click();
    await browser.sayYes(recovery);
    const run = await ended(browser, "interrupted");
    assert.equal(run.status, "pricing-ready", run.message);
    assert.equal(run.draftId, interrupted.draftId, "the same draft");
    assert.equal(site.drafts.size, 1);
    assert.equal(site.log.filter((l) => l.action === "upload").length, 2, "each PDF uploaded once");
    assert.equal(site.log.filter((l) => l.action === "details").length, 1, "Details saved once");
  }));

test("a changed KDP page stops the run before anything is filled in", () =>
  world({ site: { changed: ["keywords"] } }, async ({ site, endpoint, browser, page }) => {
    await handOff(browser, page, endpoint);
    const run = await ended(browser);
    assert.deepEqual([run.status, run.message], ["needs-attention", "KDP control changed or is missing: #data-print-book-keywords-6"]);
    assert.match(page.url(), /\/en_US\/title-setup\/paperback\/new\/details$/);
    assert.equal(await page.locator("#data-print-book-title").inputValue(), "", "nothing was typed");
    assert.deepEqual(site.log, [], "nothing was saved, uploaded or published");
  }));

test("a description typed as text reaches KDP as typed: its markup characters as text, its paragraphs as paragraphs", () => {
  const typed = 'Big pictures for <kids> & grown-ups.\n\nA second paragraph,\nwith a line break. <img src="x" onerror="document.title=1">';
  return world({ book: { description: typed } }, async ({ site, endpoint, browser, page }) => {
    await handOff(browser, page, endpoint);
    const run = await ended(browser);
    assert.equal(run.status, "pricing-ready", run.message);
    const [draft] = [...site.drafts.values()];
    assert.equal(
      draft.details.description,
      "<p>Big pictures for &lt;kids&gt; &amp; grown-ups.</p>" +
        '<p>A second paragraph,<br>with a line break. &lt;img src="x" onerror="document.title=1"&gt;</p>',
    );
    assert.notEqual(await page.title(), "1", "the markup never ran");
  });
});

test("a hand-off from a loopback server the helper is not paired with is refused, and nothing reaches KDP", () =>
  // Another local process serving its own book, asking for direct publication,
  // and answering every request it gets.
  world({ prep: preparation(direct), endpoint: { key: "0".repeat(64), checkSignature: false } }, async ({ site, endpoint, browser, page }) => {
    await page.goto(endpoint.handoffUrl);
    const status = page.locator("#handoff-status");
    const refused = "This transfer did not come from Folvyn on this computer, so nothing was received. Start again from Folvyn.";
    await eventually(async () => (await status.textContent()) === refused || null, "the refusal");
    assert.equal(page.url(), endpoint.pageUrl);
    assert.equal(endpoint.received, false);
    const journal = await browser.journal();
    assert.equal(journal.appLaunch, undefined);
    assert.equal(journal.approval, undefined);
    assert.deepEqual([site.drafts.size, site.log], [0, []]);
  }));

test("a step that fails on a changed KDP page, or on a closed tab, stops the run with its own sentence", async () => {
  const closeDuringUploads = async ({ browser, page }) => {
    await eventually(async () => (await runNow(browser))?.message?.startsWith("KDP is uploading or processing the PDFs.") || null, "the uploads");
    await page.close();
  };
  const rows = [
    [{ site: { changed: ["upload-label"] } }, "KDP upload control missing: Upload manuscript"],
    [{ site: { changed: ["two-previewers"] } }, "KDP Launch Previewer is unavailable. Review the content page."],
    [{ site: { changed: ["print-errors"] } }, "KDP found print errors. Review the highlighted pages in Print Previewer, correct the PDF in the app, and upload it again."],
    [{ site: { pageCount: 23 } }, "KDP preview page count differs from the exported book."],
    [{ site: { changed: ["pricing-title"] } }, "This KDP page belongs to another book."],
    [{ site: { holdProcessing: true }, during: closeDuringUploads }, "The KDP tab crashed or was closed. Resume from the helper."],
  ];
  for (const [{ during, ...options }, message] of rows) {
    await world(options, async (w) => {
      await handOff(w.browser, w.page, w.endpoint);
      await during?.(w);
      const run = await ended(w.browser);
      assert.deepEqual([run.status, run.message], ["needs-attention", message]);
      assert.equal(w.site.log.filter((l) => l.action === "publish").length, 0);
    });
  }
});

test("Start over after a tab lost before the draft's id was read offers the draft of that title on the Bookshelf, and makes no second paperback", () =>
  world({ site: { holdProcessing: true } }, async ({ site, endpoint, browser, page }) => {
    await handOff(browser, page, endpoint);
    await eventually(async () => (await runNow(browser))?.message?.startsWith("KDP is uploading or processing the PDFs.") || null, "the uploads");
    await browser.stopWorker();
    site.release();
    await eventually(async () => ((await runNow(browser))?.status === "interrupted" ? true : null), "the interrupted run");
    const [draftId] = [...site.drafts.keys()];
    // What a tab lost between KDP saving the draft and the helper reading its
    // id leaves: a run that started creating, with no draft, on a tab now gone.
    await (await browser.worker()).evaluate(async () => {
      const { publishingRun: run, appLaunch } = await chrome.storage.local.get(["publishingRun", "appLaunch"]);
      const lost = { ...run, draftId: null, detailsPath: null, contentPath: null, tabId: run.tabId + 1000, creationStarted: true };
      await chrome.storage.local.set({ publishingRun: lost, [`projectRun:${run.projectId}`]: lost, appLaunch: { ...appLaunch, status: "started" } });
    });
    await page.goto("https://kdp.amazon.com/en_US/bookshelf");
    await browser.pressPanel(page, "Start over");
    await eventually(async () => page.url().endsWith(`/en_US/title-setup/paperback/${draftId}/details`) || null, "the draft found on the Bookshelf");
    assert.equal(
      (await runNow(browser)).message,
      "“Garden Dreams” is already on your KDP Bookshelf as a draft, so no second paperback was made. Choose Resume to continue it.",
    );
    await browser.pressPanel(page, "Resume");
    const run = await ended(browser, "interrupted");
    assert.equal(run.status, "pricing-ready", run.message);
    assert.equal(run.draftId, draftId);
    assert.equal(site.drafts.size, 1, "no second paperback");
  }));

test("a yes on a recovery page that shows an older state of the book starts nothing: answers saved since to publish directly are not published", () =>
  world({}, async ({ site, browser, page, endpoint }) => {
    await handOff(browser, page, endpoint);
    assert.equal((await ended(browser)).status, "pricing-ready");
    const tabId = await (await browser.worker()).evaluate(async () => (await chrome.tabs.query({ url: "https://kdp.amazon.com/*" }))[0].id);
    const recovery = await browser.context.newPage();
    await recovery.goto(`chrome-extension://${browser.extensionId}/prepare.html?tab=${tabId}`);
    const start = recovery.getByRole("button", { name: "Prepare in KDP" });
    await eventually(async () => (await start.isEnabled()) || null, "Prepare in KDP");
    // Meanwhile the stored book's answers change (another helper tab, a new hand-off) to direct publication.
    await recovery.evaluate(async (p) => {
      const storage = await import("./core/storage.mjs");
      const book = await storage.loadImportedBook();
      await storage.saveImportedBook({ ...book, preparation: { ...book.preparation, ...p } });
    }, direct);
    await start.click();
    const summary = await browser.sayYes(recovery);
    assert.equal(summary.price, "Not set: the helper stops at Pricing");
    const status = recovery.locator("#form-status");
    const refused = "The book in the helper changed after it was shown, so nothing was started in KDP. Review it and confirm again.";
    await eventually(async () => (await status.textContent()) === refused || null, "the refusal");
    assert.equal((await browser.journal()).approval, undefined, "no yes is kept");
    assert.deepEqual([...site.drafts.values()][0].publishes, []);
  }));

test("a yes covers one run: after a new hand-off of the book was cancelled, Resume asks again before it presses Publish", () =>
  world({ prep: preparation(direct), site: { changed: ["pricing-title"] } }, async ({ site, b, endpoint, browser, page }) => {
    await handOff(browser, page, endpoint);
    const stopped = await ended(browser);
    assert.deepEqual([stopped.status, stopped.message], ["needs-attention", "This KDP page belongs to another book."]);
    site.restore("pricing-title");
    await page.reload();

    // The same book handed off again; the helper's question is cancelled.
    const again = await handoffEndpoint({ session: session(preparation(direct)), bundleBytes: b.bytes });
    try {
      const second = await browser.context.newPage();
      await second.goto(again.handoffUrl);
      const asked = await browser.question(second);
      assert.equal(asked.price, "$9.99 (Amazon.com)");
      assert.equal(await second.evaluate(() => document.activeElement?.textContent), "Cancel", "a yes that means Publish is not the focused button");
      assert.equal(await second.getByRole("main").count(), 1);
      await second.getByRole("button", { name: "Cancel" }).click();
      await second.getByText("Nothing was sent to KDP.", { exact: false }).waitFor();
    } finally {
      await again.close();
    }
    assert.equal((await browser.journal()).approval, undefined, "the Cancel leaves no yes behind");

    // Resume on the draft's Pricing page opens the helper's question instead of publishing.
    const questionTab = browser.context.waitForEvent("page");
    await browser.pressPanel(page, "Resume");
    const question = await questionTab;
    const summary = await browser.question(question);
    assert.equal(summary.price, "$9.99 (Amazon.com)");
    const [draftId, draft] = [...site.drafts][0];
    assert.equal(summary.presses[0], `Nothing new: your KDP draft ${draftId} is opened again`);
    assert.equal(summary.presses.at(-1), "Publish Your Paperback Book, at $9.99 on Amazon.com");
    assert.equal((await runNow(browser)).status, "needs-attention", "nothing ran before the yes");
    assert.deepEqual(draft.publishes, []);

    await question.getByRole("button", { name: "Yes, go ahead" }).click();
    const run = await ended(browser, "needs-attention");
    assert.equal(run.status, "submitted", run.message);
    assert.deepEqual(draft.publishes, [{ price: "9.99" }]);
  }));

test("a local page that serves the hand-off path and never answers holds nothing up: the program's own transfer takes over from it", () =>
  world({}, async ({ browser, page, endpoint }) => {
    const silent = await handoffEndpoint({ session: session(preparation()), bundleBytes: new Uint8Array(8), onSession: () => {} });
    try {
      const held = await browser.context.newPage();
      await held.goto(silent.handoffUrl);
      await eventually(async () => silent.requests.some((r) => r.url === "/vellora-helper/session") || null, "the silent page's request");
      const summary = await handOff(browser, page, endpoint);
      assert.equal(summary.title, "Garden Dreams");
      const status = held.locator("#handoff-status");
      const tookOver = "A newer transfer from Folvyn took over from this one. Continue in the tab it opened; you can close this one.";
      await eventually(async () => (await status.textContent()) === tookOver || null, "the silent transfer to give way");
      const run = await ended(browser);
      assert.equal(run.status, "pricing-ready", run.message);
      assert.equal(endpoint.received, true);
      assert.equal(silent.received, false);
    } finally {
      await silent.close();
    }
  }));
