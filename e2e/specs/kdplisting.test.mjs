// The KDP listing of the Export tab and its two sheets against the real back
// end: fields that copy on a press and the listing written by hand, the
// publishing sheet's checks, category search and the AI disclosure the
// hand-off will give, a run that refreshes the stale interior as a job before
// the browser is opened, the helper sheet writing the extension's folder and
// package, and a hand-written listing carried by the helper to KDP's Pricing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, readdir, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { AxeBuilder } from "@axe-core/playwright";
import { eventually, failCommand, gate, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { openBookTab } from "../lib/booktab.mjs";
import { holdClock, moveClock, releaseClock } from "../lib/clock.mjs";
import { pngBytes } from "../lib/pictures.mjs";
import { kdpSite } from "../lib/kdpsite.mjs";
import { launchHelperBrowser } from "../lib/helperbrowser.mjs";
import { fontServiceStandIn } from "../lib/fontservice.mjs";

const general = "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General";
// In the catalogue, but without the ids the hand-off needs.
const animals = "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > Animals";
// Placements the hand-off can resolve to KDP's node ids.
const criticism = "Arts & Photography > Architecture > Criticism";
const oldCriticism = "Books > Arts & Photography / Architecture / Criticism";
const residential = "Arts & Photography > Architecture > Buildings > Residential";
const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

/** A finished book: 24 drawn pages (or `pageCount`), a full-wrap cover with its front picture (unless `front` is false), the listing given. */
async function finishedBook({ host, page }, { listing, author = "Ada Inkwell", pages = {}, pageCount = 24, front = true }) {
  const authorId = author ? (await invoke(page, "create_author", { name: author })).id : null;
  const made = await invoke(page, "create_project", { name: "Garden Dreams", authorId });
  const folder = path.join(host.appData, "projects", made.id);
  await mkdir(path.join(folder, "art"), { recursive: true });
  await writeFile(path.join(folder, "art", "art.png"), pngBytes(60, 80, [20, 20, 20]));
  const picture = path.join(host.home, "front.png");
  await writeFile(picture, pngBytes(60, 80, [30, 90, 160]));
  await invoke(page, "save_project", {
    project: {
      ...made,
      listing,
      pdf: { ...made.pdf, blankPageBetween: false, blankAfterLast: false, padToEven: false },
      cover: { ...made.cover, layout: "full-wrap", lettering: { ...made.cover.lettering, mode: "drawn" } },
      pages: Array.from({ length: pageCount }, (_, i) => ({ id: `p${i + 1}`, name: `Page ${i + 1}`, file: "art.png", ...(i === 0 ? pages : {}) })),
    },
  });
  if (front) await invoke(page, "set_cover_image", { id: made.id, slot: "front", path: picture });
  return invoke(page, "load_project", { id: made.id });
}

/** The "browser" the hand-off starts: a script that keeps the address it was given. */
async function recordingBrowser({ host, page }) {
  const opened = path.join(host.home, "opened.txt");
  const script = path.join(host.home, "browser.sh");
  await writeFile(script, `#!/bin/sh\n[ "$1" = "--new-tab" ] && printf '%s' "$2" > '${opened}'\n`);
  await chmod(script, 0o755);
  await invoke(page, "save_settings", { patch: { browserPath: script } });
  return opened;
}

test("the listing panel copies each field and the whole listing; empty slots stay inert", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    const long = "x".repeat(51);
    const keywords = ["garden coloring book", long, "k3", "k4", "k5", "k6", "k7", "eighth keyword"];
    const book = await finishedBook(app, {
      listing: { description: "d".repeat(4001), keywords, categories: ["Arts & Photography > Architecture > Criticism"] },
    });
    await openBookTab(page, book, "export", ".listing-panel");
    const panel = page.locator(".listing-panel");

    assert.equal(await panel.locator(".listing-count", { hasText: "4001 / 4000" }).getAttribute("class"), "listing-count num amber");
    assert.match(await panel.locator(".listing-count", { hasText: /^51$/ }).getAttribute("class"), /amber/);
    assert.equal(await panel.getByRole("textbox", { name: "Keyword 7" }).inputValue(), "k7");
    assert.equal(await panel.locator('input[value="eighth keyword"]').count(), 0, "keywords beyond the seven slots are not shown");
    // The long description scrolls in a field the keyboard reaches.
    const axe = await new AxeBuilder({ page }).include(".listing-panel").withRules(["scrollable-region-focusable"]).analyze();
    assert.deepEqual(axe.violations.map((v) => v.id), []);

    // The copied mark stays 1.4 s by the page's clock, which stands still while the test reads it.
    await holdClock(page);
    await panel.getByRole("button", { name: "Garden Dreams" }).click();
    await panel.locator(".listing-copy[data-copied]").waitFor();
    assert.equal(await clipboard(page), "Garden Dreams");
    assert.equal(await panel.locator(".listing-copy[data-copied]").count(), 1);
    await moveClock(page, 1400);
    await panel.locator(".listing-copy[data-copied]").waitFor({ state: "detached" });
    await releaseClock(page);

    // An empty subtitle is a dimmed placeholder that copies nothing.
    const subtitle = panel.getByRole("button", { name: "No subtitle" });
    assert.equal(await subtitle.isDisabled(), true);
    await panel.getByRole("button", { name: "Copy Keyword 1" }).click();
    assert.equal(await clipboard(page), "garden coloring book");

    await panel.getByRole("button", { name: "Copy all" }).click();
    await toastShown(page, "Listing copied");
    const all = (await clipboard(page)).split("\n");
    assert.deepEqual(all.slice(0, 4), ["Title: Garden Dreams", "", "", "Description:"]);
    assert.ok(all.includes("  8. eighth keyword"));
    assert.equal(all.at(-1), "  Arts & Photography > Architecture > Criticism");
    await screenshot(page, "export-listing.png");

    // Without description, keywords or categories: the notice and no "Copy all".
    await invoke(page, "save_project", { project: { ...(await invoke(page, "load_project", { id: book.id })), listing: { description: "", keywords: [], categories: [] } } });
    await page.reload();
    await panel.waitFor();
    await panel.getByText("No listing yet.", { exact: false }).waitFor();
    assert.equal(await panel.getByRole("button", { name: "Copy all" }).count(), 0);
    assert.deepEqual(errors, []);
  }));

test("publishing checks the answers, shows the derived AI disclosure, refreshes only the stale interior and opens the browser", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    const opened = await recordingBrowser(app);
    const book = await finishedBook(app, {
      listing: { description: "Twenty-four gardens.", keywords: ["garden"], categories: [oldCriticism, "Pets > Unicorns"] },
      pages: { hasText: true },
    });
    await invoke(page, "export_interior", { id: book.id, outPath: null, skipUndrawn: false });
    await invoke(page, "export_cover", { id: book.id, outPath: null });
    // A change only the interior shows: its PDF is out of date, the cover's is not.
    await invoke(page, "save_project", { project: { ...(await invoke(page, "load_project", { id: book.id })), export: { ...book.export, maxDpi: 250 } } });

    // The helper is set up (its folder prepared and paired) before a hand-off.
    await invoke(page, "prepare_vellora_helper_folder", {});
    await openBookTab(page, book, "export", ".listing-panel");
    await page.getByRole("button", { name: "Publish with KDP" }).click();
    const sheet = page.getByRole("dialog", { name: "Publish your paperback" });
    const go = sheet.getByRole("button", { name: "Prepare in KDP" });

    // An older spelling counts as the current placement; the unknown path blocks.
    await sheet.getByRole("alert").getByText("Pets > Unicorns").waitFor();
    await sheet.getByText("set up Cindral in Settings", { exact: false }).waitFor();
    const blockers = sheet.locator(".publish-blockers li");
    await blockers.getByText("Choose current KDP categories in the listing before publishing: Pets > Unicorns").waitFor();
    assert.equal(await go.isDisabled(), true);
    await sheet.getByRole("button", { name: "Remove Pets > Unicorns" }).click();
    assert.equal(await sheet.getByRole("alert").count(), 0);

    const find = sheet.getByRole("searchbox", { name: "Find a category" });
    await find.fill("CRITICISM  architecture");
    await sheet.getByText("1 matching placement.").waitFor();
    assert.equal(await sheet.getByRole("button", { name: `Selected ${criticism}` }).isDisabled(), true);
    await find.fill("residential arch");
    await sheet.getByText("2 matching placements.").waitFor();
    await sheet.getByRole("button", { name: `Add ${residential}` }).click();
    await sheet.getByText("Categories (2/3)").waitFor();

    // What the hand-off will disclose, read from the book's records before sending.
    const disclosure = sheet.getByRole("group", { name: "AI disclosure" });
    await disclosure.getByText("Texts: Some sections, with minimal or no editing", { exact: false }).waitFor();
    assert.equal(await disclosure.getByText("Images:").count(), 0, "pictures the user brought are not disclosed");

    // Direct publication wants a valid price, the rights and the agreement; an answer changed unticks it.
    await sheet.getByRole("radio", { name: "Publish directly after validation" }).check();
    const publish = sheet.getByRole("button", { name: "Publish on KDP" });
    assert.equal(await publish.isDisabled(), true);
    await sheet.getByRole("textbox", { name: "Amazon.com price (USD)" }).fill("9.999");
    await sheet.getByRole("checkbox", { name: "I hold worldwide distribution rights." }).check();
    const agree = sheet.getByRole("checkbox", { name: /I agree to/ });
    await agree.check();
    // The back end's own refusals, as it would give them on pressing.
    const price = "Enter a positive Amazon.com price with up to two decimal places";
    await eventually(async () => JSON.stringify(await blockers.allTextContents()) === JSON.stringify([price]), 15000, "the price refusal alone");
    assert.equal(await publish.isDisabled(), true);
    await sheet.getByLabel("Language").selectOption("german");
    assert.equal(await agree.isChecked(), false);
    await blockers.getByText("Confirm worldwide rights and authorize publication at this price").waitFor();
    await screenshot(page, "kdp-publish-direct.png");

    await sheet.getByRole("radio", { name: "Stop at pricing" }).check();
    assert.equal(await sheet.getByRole("textbox", { name: "Amazon.com price (USD)" }).count(), 0);
    await go.click();
    await sheet.getByText("Browser opened.", { exact: false }).waitFor({ timeout: patient(60000) });

    const address = await eventually(async () => (await readFile(opened, "utf8").catch(() => "")) !== "", 10000, "the browser").then(() => readFile(opened, "utf8"));
    assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/vellora-helper\/#[0-9a-f]{64}$/);
    const jobs = (await invoke(page, "list_jobs", {})).filter((j) => j.projectId === book.id).map((j) => [j.command, j.status]);
    assert.deepEqual(jobs, [["export_interior", "completed"]], "only the stale interior was exported again");
    const stored = await invoke(page, "load_project", { id: book.id });
    assert.deepEqual(stored.listing.categories, [oldCriticism, residential]);
    assert.equal(stored.publishing.language, "german");
    assert.equal(stored.publishing.completion, "stop-at-pricing");
    assert.equal((await readdir(path.join(host.appData, "projects", book.id, "out"))).filter((n) => n.startsWith(".handoff-")).length, 1);
    assert.deepEqual(errors, []);
  }));

test("publishing errors: everything the hand-off would refuse at once, the helper not set up among them, a refused hand-off, categories that cannot load", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    await recordingBrowser(app);
    const book = await finishedBook(app, { author: null, listing: { description: "", keywords: [], categories: [animals] } });
    await openBookTab(page, book, "export", ".listing-panel");
    await page.getByRole("button", { name: "Publish with KDP" }).click();
    const sheet = page.getByRole("dialog", { name: "Publish your paperback" });
    const go = sheet.getByRole("button", { name: "Prepare in KDP" });
    await sheet.getByText("Search for a subject, then choose up to three placements.").waitFor();
    const blockers = sheet.locator(".publish-blockers li");
    await eventually(async () => (await blockers.count()) > 1, 15000, "the back end's refusals");
    assert.deepEqual(await blockers.allTextContents(), [
      "Set up the browser helper first: use Set up browser helper, load the helper folder it prepares into the browser, then try again Set up browser helper",
      "Enter the author or pen name",
      `Choose current KDP categories in the listing before publishing: ${animals}`,
      "The listing description is missing or too long",
    ]);
    assert.equal(await go.isDisabled(), true);
    await sheet.getByText("The helper can’t file a book here yet", { exact: false }).waitFor();

    // The helper's refusal links the helper's own sheet.
    await sheet.locator(".publish-blockers").getByRole("button", { name: "Set up browser helper" }).click();
    await page.getByRole("dialog", { name: "Set up browser helper" }).getByRole("button", { name: "Done" }).click();
    await invoke(page, "prepare_vellora_helper_folder", {});

    // The back end's own refusal is the status line and a toast; nothing was exported.
    const author = await invoke(page, "create_author", { name: "Bea Quill" });
    await invoke(page, "save_project", {
      project: {
        ...(await invoke(page, "load_project", { id: book.id })),
        authorId: author.id,
        author: author.name,
        listing: { description: "Gardens.", keywords: [], categories: [general] },
      },
    });
    await invoke(page, "export_interior", { id: book.id, outPath: null, skipUndrawn: false });
    await invoke(page, "export_cover", { id: book.id, outPath: null });
    const restore = await failCommand(page, "start_kdp_publishing", "Could not open the publishing browser: no such file");
    await page.reload();
    await page.getByRole("button", { name: "Publish with KDP" }).click();
    await go.click();
    await sheet.getByRole("status").getByText("Could not open the publishing browser: no such file").waitFor();
    await toastShown(page, "Could not open the publishing browser", { kind: "error" });
    assert.deepEqual(await invoke(page, "list_jobs", {}), []);
    await restore();

    // A catalogue that does not load blocks the button with its sentence.
    await page.route("**/kdp-categories-paperback-*.js", (route) => route.abort());
    await page.reload();
    await page.getByRole("button", { name: "Publish with KDP" }).click();
    await sheet.locator(".publish-footer").getByText("Could not load categories. Close and reopen this panel to retry.").waitFor();
    assert.equal(await go.isDisabled(), true);
    assert.deepEqual(errors, []);
  }));

test("the sheet names what the hand-off would refuse before it starts: a 20-page book's page range, a missing front cover with the Cover tab", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    await recordingBrowser(app);
    const book = await finishedBook(app, { pageCount: 20, front: false, listing: { description: "Gardens.", keywords: [], categories: [general] } });
    await invoke(page, "prepare_vellora_helper_folder", {});
    await openBookTab(page, book, "export", ".listing-panel");
    await page.getByRole("button", { name: "Publish with KDP" }).click();
    const sheet = page.getByRole("dialog", { name: "Publish your paperback" });
    const blockers = sheet.locator(".publish-blockers li");
    await eventually(async () => (await blockers.count()) === 2, 15000, "the back end's refusals");
    assert.deepEqual(await blockers.allTextContents(), [
      "Choose a front cover picture on the Cover tab before preparing for KDP Open the Cover tab",
      "The page count is unsupported for the selected ink and paper: this book has 20 interior pages, and this trim and paper take 24 to 590.",
    ]);
    assert.equal(await sheet.getByRole("button", { name: "Prepare in KDP" }).isDisabled(), true);
    await sheet.getByRole("button", { name: "Open the Cover tab" }).click();
    await page.locator(".book-tab[aria-current=page]", { hasText: "Cover" }).waitFor();
    assert.equal(await sheet.count(), 0, "the sheet made way for the tab");
    assert.deepEqual(errors, []);
  }));

test("in Arabic the sheet and the Export checks word the back end's refusals, and set an English sentence they cannot word in its own direction", async () => {
  // A font service on 127.0.0.1 that has no faces: a title face the book asks for fails here, not on the internet.
  const fonts = await fontServiceStandIn([]);
  await withApp({ lang: "ar", hostArgs: ["--fonts-url", fonts.url] }, async (app) => {
    const { page, errors } = app;
    await recordingBrowser(app);
    const book = await finishedBook(app, { pageCount: 20, front: false, listing: { description: "Gardens.", keywords: [], categories: [general] } });
    await invoke(page, "prepare_vellora_helper_folder", {});
    await openBookTab(page, book, "export", ".listing-panel");
    const checks = page.locator(".preflight-list");
    await checks.getByText("يحتاج الكتاب الورقي في KDP إلى 24 صفحة داخلية على الأقل — في هذا الكتاب 20.").waitFor();
    await checks.getByText(/^لا تطبع KDP نصًا على الكعب إلا من 80 صفحة؛ هذا الكعب أضيق من ذلك \(0\.\d{3} بوصة\)\.$/).waitFor();
    await checks.getByText("لم تُختر صورة للغلاف الأمامي.", { exact: true }).waitFor();
    // What the interface cannot word yet is the back end's English, each in a line of its own direction.
    for (const english of await checks.locator("[dir=ltr]").allTextContents()) assert.match(english, /^[\x20-\x7e–—’]+$/, english);
    await page.getByRole("button", { name: "النشر عبر KDP" }).click();
    const sheet = page.getByRole("dialog", { name: "انشر كتابك الورقي" });
    const blockers = sheet.locator(".publish-blockers li");
    await eventually(async () => (await blockers.count()) === 2, 15000, "the back end's refusals");
    assert.deepEqual(await blockers.allTextContents(), [
      "اختر صورة الغلاف الأمامي في تبويب «الغلاف» قبل التحضير لـ KDP افتح تبويب الغلاف",
      "عدد الصفحات غير مدعوم للحبر والورق المختارين: عدد الصفحات الداخلية في هذا الكتاب 20، ويقبل هذا المقاس وهذا الورق من 24 إلى 590.",
    ]);
    for (const line of await blockers.allTextContents()) assert.doesNotMatch(line.replaceAll("KDP", ""), /[A-Za-z]/, line);
    assert.equal(await sheet.locator(".publish-blockers [dir=ltr]").count(), 0);

    // A monochrome book of 24 pages: four not drawn yet, two not traced, one traced with older settings.
    const load = () => invoke(page, "load_project", { id: book.id });
    const mono = await load();
    await invoke(page, "save_project", {
      project: { ...mono, artMode: "monochrome", pages: mono.pages.map((p, i) => (i < 3 ? p : { ...p, monoSkip: true })) },
    });
    await invoke(page, "enqueue_jobs", { requests: [{ command: "process_monochrome_page", args: { id: book.id, pageId: "p3" } }], sequential: false });
    await eventually(async () => (await load()).pages[2].monoProcessed, 20000, "the trace");
    for (let i = 0; i < 4; i++) await invoke(page, "insert_page", { id: book.id, kind: "artwork", beforePageId: null, copyrightText: "" });
    const grown = await load();
    const undrawn = ["Owl", "Fox", "Hare", "Moth"];
    await invoke(page, "save_project", {
      project: {
        ...grown,
        mono: { ...grown.mono, threshold: grown.mono.threshold + 7 },
        pages: grown.pages.map((p, i) => (i < 20 ? p : { ...p, name: undrawn[i - 20] })),
      },
    });
    /** The Export tab again, once it shows each of `lines` whole. */
    const exportShows = async (lines) => {
      await openBookTab(page, book, "export", ".listing-panel");
      for (const line of lines) await checks.getByText(line, { exact: typeof line === "string" }).waitFor();
    };
    await exportShows([
      "4 صفحات لها وصف ولا رسم لها بعد. سيعرض عليك التصدير استبعادها لتحصل على نسخة تجريبية، لكن الكتاب النهائي يحتاج إلى رسمها.",
      "صفحتان لم تُتتبّعا بعد — ستُصدَّران برسمهما الأصلي المصمت.",
      "صفحة واحدة تُتبّعت بإعدادات أقدم — أعد تتبّعها قبل التصدير.",
    ]);
    // Every check in Arabic: no Latin letter outside the page names it links to and the store's name.
    const allArabic = async (fewest) => {
      const said = await checks.evaluate((list) =>
        [...list.querySelectorAll(".notice")].map((notice) => {
          const copy = notice.cloneNode(true);
          for (const link of copy.querySelectorAll("[data-page-link]")) link.remove();
          return copy.textContent;
        }),
      );
      assert.ok(said.length >= fewest, JSON.stringify(said));
      for (const line of said) assert.doesNotMatch(line.replaceAll("KDP", ""), /[A-Za-z]/, line);
      assert.equal(await checks.locator("[dir=ltr]").count(), 0);
    };
    await allArabic(5);

    // The skip question lists the Latin page names in the page's direction, the first at the right.
    await page.getByRole("button", { name: "إنشاء الصفحات", exact: true }).click();
    const skip = page.getByRole("alertdialog", { name: "بعض الصفحات بلا رسم بعد" });
    await skip.getByText("هذه نسخة تجريبية وليست الكتاب. قيس كعب الغلاف لكل الصفحات الـ 24،", { exact: false }).waitFor();
    await screenshot(page, "export-skip-ar.png");
    const listed = await skip.locator("bdi").evaluateAll((names) => names.map((el) => [el.textContent, el.getBoundingClientRect().left]));
    assert.deepEqual(listed.map(([name]) => name), undrawn);
    assert.ok(listed.every(([, left], i) => i === 0 || left < listed[i - 1][1]), JSON.stringify(listed));

    // The rest of the print report's checks: premium colour on an odd count of pages with an automatic
    // blank between designs and no shared picture for it, a frame inside the margin, and a page title
    // with no title font; then standard colour below its range, and white paper above its range.
    const odd = await load();
    await invoke(page, "save_project", {
      project: {
        ...odd,
        paper: "premium-color",
        pdf: { ...odd.pdf, blankPageBetween: true, blankReplacement: { ...odd.pdf.blankReplacement, enabled: true } },
        border: { ...odd.border, enabled: true, insetIn: 0.1 },
        textStyles: [],
        pages: odd.pages.map((p, i) => (i === 0 ? { ...p, title: "Sunrise" } : p)),
      },
    });
    await exportShows([
      "عدد الصفحات الداخلية فردي — تطبع KDP على أوراق، فالعدد الزوجي أسلم.",
      "اختر الرسم المشترك الذي يحل محل الصفحات الفارغة، أو أنشئه، قبل التصدير.",
      "عناوين الصفحات: اختر خطًا لعناوين الصفحات في تبويب الأسلوب قبل إضافة العناوين.",
      /^الصفحات الداخلية ملوّنة: تكلّف طباعة النسخة \$\d+\.\d\d، .* أما بالحبر الأسود فتكلّف طباعة الصفحات الـ 47 نفسها /,
      /^بُعد الإطار عن حافة الصفحة 0\.100 بوصة، وهو داخل الهامش الخارجي لـ KDP البالغ 0\.\d{3} بوصة/,
    ]);
    await allArabic(8);
    await invoke(page, "save_project", { project: { ...(await load()), paper: "standard-color" } });
    await exportShows([
      /^لا تُتاح الألوان العادية إلا من 72 إلى 600 صفحة، وعدد صفحات هذا الكتاب 47\. وبالألوان الممتازة تكلّف طباعة النسخة \$\d+\.\d\d\.$/,
    ]);
    await allArabic(8);
    // A title face the font service does not have: the line names it, the style and the face printing instead, and
    // ends with the loader's own reason as it comes.
    const titled = await load();
    await invoke(page, "save_project", { project: { ...titled, textStyles: [{ id: "page-title", name: "Page titles", family: "No Such Face" }] } });
    await exportShows([/^عناوين الصفحات: تعذّر تحميل الخط «No Such Face» \(700\)، فيُطبع نمط النص «Page titles» بخط Lato Bold بدلًا منه: \S/]);
    const long = await load();
    const many = Array.from({ length: 600 }, (_, i) => ({ ...long.pages[0], id: `m${i + 1}`, name: `Page ${i + 1}`, title: "" }));
    await invoke(page, "save_project", { project: { ...long, paper: "white", pdf: { ...long.pdf, blankPageBetween: false }, pages: many } });
    await exportShows(["تطبع KDP على الورق الأبيض بهذا المقاس من 24 إلى 590 صفحة، وعدد صفحات هذا الكتاب 600."]);
    await allArabic(2);
    assert.deepEqual(errors, []);
  }).finally(fonts.close);
});

test("the refusals are asked again after a save stamped in the same second as the one before", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    await recordingBrowser(app);
    const book = await finishedBook(app, { listing: { description: "Gardens.", keywords: [], categories: [general] } });
    await invoke(page, "prepare_vellora_helper_folder", {});
    await openBookTab(page, book, "export", ".listing-panel");
    await page.getByRole("button", { name: "Publish with KDP" }).click();
    const sheet = page.getByRole("dialog", { name: "Publish your paperback" });
    const blockers = sheet.locator(".publish-blockers li");
    await sheet.getByRole("radio", { name: "Publish directly after validation" }).check();
    await sheet.getByRole("textbox", { name: "Amazon.com price (USD)" }).fill("9.99");
    const confirm = "Confirm worldwide rights and authorize publication at this price";
    await eventually(async () => JSON.stringify(await blockers.allTextContents()) === JSON.stringify([confirm]), 15000, "the agreement asked for alone");

    // From here each save is answered with the stamp of the save before it, as
    // saves within one second are; the rights' save is held until the sheet
    // has asked with the agreement, so that answer is for the book without them.
    const stamp = (await invoke(page, "load_project", { id: book.id })).updatedAt;
    const asked = gate();
    await page.route("**/__folvyn/invoke/save_project", async (route) => {
      await asked.until;
      const response = await route.fetch();
      const answer = await response.json();
      if (answer.ok) answer.value.updatedAt = stamp;
      await route.fulfill({ response, json: answer });
    });
    const authorizedAsk = page.waitForRequest(
      (request) => request.url().endsWith("/kdp_publishing_blockers") && request.postDataJSON().authorized === true,
    );
    await sheet.getByRole("checkbox", { name: "I hold worldwide distribution rights." }).check();
    await sheet.getByRole("checkbox", { name: /I agree to/ }).check();
    await authorizedAsk;
    asked.open();
    await eventually(async () => (await blockers.count()) === 0, 15000, "no refusals once the rights are saved");
    assert.equal(await sheet.getByRole("button", { name: "Publish on KDP" }).isDisabled(), false);
    assert.deepEqual(errors, []);
  }));

test("the helper sheet prepares the extension folder, copies its addresses and saves the package", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    const book = await finishedBook(app, { listing: { description: "", keywords: [], categories: [] } });
    await openBookTab(page, book, "export", ".listing-panel");
    await page.getByRole("button", { name: "Set up browser helper" }).click();
    const sheet = page.getByRole("dialog", { name: "Set up browser helper" });
    await sheet.locator("strong", { hasText: "Microsoft Edge" }).waitFor();

    // A failed preparation leaves the button and the missing path as they were.
    const restore = await failCommand(page, "prepare_vellora_helper_folder", "No space left on device");
    await sheet.getByRole("button", { name: "Prepare extension folder" }).click();
    await toastShown(page, "No space left on device", { kind: "error" });
    assert.equal(await sheet.locator(".helper-folder").count(), 0);
    await restore();

    await sheet.getByRole("button", { name: "Prepare extension folder" }).click();
    await toastShown(page, "Extension folder ready.");
    const folder = path.join(host.appData, "browser-helper", "vellora-helper");
    assert.equal(await sheet.locator(".helper-path").textContent(), folder);
    assert.ok((await stat(path.join(folder, "manifest.json"))).isFile());
    assert.ok((await host.record()).opened.some((uri) => uri.endsWith("/browser-helper/vellora-helper")), "the folder was opened");
    await sheet.getByRole("button", { name: "Refresh extension folder" }).waitFor();

    await sheet.getByRole("button", { name: "Copy Edge extensions address" }).click();
    await toastShown(page, "Paste it into Edge’s address bar.");
    assert.equal(await clipboard(page), "edge://extensions");
    await sheet.getByRole("button", { name: "Copy folder path" }).click();
    assert.equal(await clipboard(page), folder);

    const crx = path.join(host.home, "vellora-helper.crx");
    await host.queueDialogAnswers([crx]);
    await sheet.getByText("A saved .crx package cannot receive books from the app: only the helper loaded from the prepared folder is paired with it.").waitFor();
    await sheet.getByRole("button", { name: "Save .crx package" }).click();
    // The path is set left to right in the sentence, whatever the language.
    await toastShown(page, `Helper package saved to \u200e${crx}\u200e`);
    assert.equal((await readFile(crx)).subarray(0, 4).toString(), "Cr24");
    await screenshot(page, "helper-sheet.png");

    // The path stays when the sheet is closed and opened again.
    await sheet.getByRole("button", { name: "Done" }).click();
    await page.getByRole("button", { name: "Set up browser helper" }).click();
    await sheet.locator(".helper-path").waitFor();
    assert.deepEqual(errors, []);
  }));

/**
 * The helper's side of a hand-off: Chromium with the helper loaded unpacked
 * opens the address the program gave the browser, and the run goes on until
 * it ends; answers the run's last state. Everything the test asks of the
 * helper is here.
 */
async function runInHelper(site, address, helperFolder) {
  const browser = await launchHelperBrowser(site, { helperFolder });
  try {
    const tab = await browser.context.newPage();
    await tab.goto(address);
    await browser.sayYes(tab);
    let run = null;
    await eventually(
      async () => {
        run = (await browser.journal()).publishingRun;
        return run && run.status !== "running";
      },
      180000,
      "the helper's run to end",
    );
    return run;
  } finally {
    await browser.close();
  }
}

test("a listing written by hand, without an AI key, with a colouring category reaches KDP's Pricing", { timeout: patient(360000) }, () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const site = await kdpSite();
    try {
      const opened = await recordingBrowser(app);
      const book = await finishedBook(app, { listing: { description: "", keywords: [], categories: [] } });
      const stored = async () => (await invoke(page, "load_project", { id: book.id })).listing;
      await openBookTab(page, book, "export", ".listing-panel");
      const panel = page.locator(".listing-panel");
      const description = "Twenty-four gardens to colour, drawn by hand.";
      await panel.getByRole("textbox", { name: "Description" }).fill(description);
      await panel.getByRole("textbox", { name: "Keyword 1" }).fill("garden coloring book");
      await panel.getByRole("textbox", { name: "Keyword 2" }).fill("flower patterns");
      await eventually(async () => (await stored()).keywords.length === 2, 15000, "the keywords to be saved");

      // Only what the hand-off takes can be picked; the rest is marked before.
      await panel.getByRole("searchbox", { name: "Find a category" }).fill("grown-ups");
      assert.equal(await panel.getByRole("button", { name: `${animals} The helper can’t file a book here yet`, exact: false }).isDisabled(), true);
      await panel.getByRole("button", { name: `Add ${general}` }).click();
      await eventually(async () => (await stored()).categories.length === 1, 15000, "the category to be saved");
      // Undone like every edit, and chosen again.
      await page.getByRole("button", { name: "Undo", exact: true }).click();
      await eventually(async () => (await stored()).categories.length === 0, 15000, "the category to be undone");
      await panel.getByRole("button", { name: `Add ${general}` }).click();
      await eventually(async () => (await stored()).categories.length === 1, 15000, "the category to be saved again");
      assert.deepEqual(await stored(), { description, keywords: ["garden coloring book", "flower patterns"], categories: [general] });

      const helperFolder = await invoke(page, "prepare_vellora_helper_folder", {});
      await page.getByRole("button", { name: "Publish with KDP" }).click();
      const sheet = page.getByRole("dialog", { name: "Publish your paperback" });
      await sheet.getByText("Categories (1/3)").waitFor();
      const go = sheet.getByRole("button", { name: "Prepare in KDP" });
      await eventually(async () => !(await go.isDisabled()), 15000, "the run to be allowed");
      await go.click();
      await sheet.getByText("Browser opened.", { exact: false }).waitFor({ timeout: patient(120000) });
      const address = await readFile(opened, "utf8");

      const run = await runInHelper(site, address, helperFolder);
      assert.equal(run.status, "pricing-ready", run.message);
      const [draft] = [...site.drafts.values()];
      assert.equal(draft.details.title, "Garden Dreams");
      assert.match(draft.details.description, /Twenty-four gardens to colour, drawn by hand\./);
      assert.deepEqual(draft.details.keywords, ["garden coloring book", "flower patterns", "", "", "", "", ""]);
      assert.deepEqual(draft.categories, ["14279722011"]);
      assert.deepEqual(draft.publishes, []);
      assert.deepEqual(errors, []);
    } finally {
      await site.close();
    }
  }));

test("the listing and both sheets in Arabic", () =>
  withApp({ lang: "ar" }, async (app) => {
    const { page, errors } = app;
    const book = await finishedBook(app, {
      listing: { description: "حدائق للتلوين", keywords: ["garden coloring book"], categories: ["Pets > Unicorns"] },
    });
    await openBookTab(page, book, "export", ".listing-panel");
    await page.locator(".listing-panel").getByText("بيانات العرض في KDP").waitFor();
    await screenshot(page, "export-listing-ar.png");
    await page.getByRole("button", { name: "النشر عبر KDP" }).click();
    const sheet = page.getByRole("dialog", { name: "انشر كتابك الورقي" });
    await sheet.getByText("الفئات بحاجة إلى تحديث").waitFor();
    await screenshot(page, "kdp-publish-ar.png");
    await sheet.getByRole("button", { name: "إغلاق انشر كتابك الورقي" }).click();
    await page.getByRole("button", { name: "إعداد مساعد المتصفح" }).click();
    await page.getByRole("dialog", { name: "إعداد مساعد المتصفح" }).locator("strong", { hasText: "Microsoft Edge" }).waitFor();
    await screenshot(page, "helper-sheet-ar.png");
    assert.deepEqual(errors, []);
  }));

test("dimmed category results, scrolled into view, are named by what they show, in the listing panel and the publishing sheet", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await finishedBook(app, { listing: { description: "Gardens.", keywords: [], categories: [] } });
    await openBookTab(page, book, "export", ".listing-panel");
    // Each dimmed row on screen in turn: axe reads only the text that shows.
    const dimmedRowsNameWhatTheyShow = async (picker) => {
      await picker.getByRole("searchbox", { name: "Find a category" }).fill("grown-ups");
      const dimmed = picker.locator(".publish-result.unavailable");
      await dimmed.first().waitFor();
      const count = await dimmed.count();
      assert.ok(count > 1, `${count} dimmed rows`);
      for (let i = 0; i < count; i++) {
        await dimmed.nth(i).scrollIntoViewIfNeeded();
        const axe = await new AxeBuilder({ page }).include(".publish-results").withRules(["label-content-name-mismatch"]).analyze();
        assert.deepEqual(axe.violations.map((v) => v.nodes.map((n) => n.target.join(" "))), [], `dimmed row ${i}`);
      }
      assert.ok(await picker.getByRole("button", { name: `${animals} The helper can’t file a book here yet`, exact: false }).isDisabled());
    };
    await dimmedRowsNameWhatTheyShow(page.locator(".listing-panel .category-picker"));
    await page.getByRole("button", { name: "Publish with KDP" }).click();
    const sheet = page.getByRole("dialog", { name: "Publish your paperback" });
    await dimmedRowsNameWhatTheyShow(sheet.locator(".category-picker"));
    assert.deepEqual(errors, []);
  }));
