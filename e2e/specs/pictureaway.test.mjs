// A drawn page or a cover picture whose file is not in the book's folder (a
// sync client that has not brought it yet, a file moved by hand): its card, the
// Cover tab and "Before you upload" say so, in the interface's language, with no
// print resolution for it, and every export refuses it by its page or its side,
// with no path; once the file is back and the window comes to the front again,
// the card shows the picture while the book stays open.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { readdir, rename, writeFile } from "node:fs/promises";
import { AxeBuilder } from "@axe-core/playwright";
import { eventually, invoke, screenshot, withApp } from "../lib/ui.mjs";
import { pngBytes, writePictures } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";

const seriousIn = async (page, selector) =>
  (await new AxeBuilder({ page }).include(selector).analyze()).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => v.id);

/** The toast the page shows after `act`, read from the record of every toast shown (a short one goes in seconds). */
async function toastAfter(page, act) {
  const from = await page.evaluate(() => (window.__toastsShown ?? []).length);
  await act();
  await eventually(async () => (await page.evaluate(() => (window.__toastsShown ?? []).length)) > from, 15000, "a toast");
  return page.evaluate((from) => window.__toastsShown[from], from);
}

const said = {
  en: {
    names: ["Zebra", "Yak", "Lion"],
    away: "Picture not in the book's folder",
    check:
      "Fix before printing · 1 page has its picture missing from the book's folder and cannot print (put the file back, or draw or import the page again): \u2068Yak\u2069",
    badge: "1 of 3 designs is missing its picture",
    designs: "Designs",
    export: "Export",
    layout: "Layout",
    counts: ["Not drawn yet (1)", "Not reviewed (2)", "0 of 3 done", "2 not reviewed"],
    home: ["2 of 3 designs drawn", "2 unreviewed"],
    grayscale: "Create grayscale copy",
    grayscaleWhy: "Put the picture of 1 design back in the book's folder before copying",
  },
  ar: {
    names: ["حمار وحشي", "ياك", "أسد"],
    away: "الصورة ليست في مجلد الكتاب",
    check:
      "أصلحها قبل الطباعة · صفحة واحدة صورتها ليست في مجلد الكتاب ولا يمكن طباعتها (أعد الملف إليه، أو ارسم الصفحة أو استورد صورتها من جديد): \u2068ياك\u2069",
    badge: "تصميم واحد من 3 بلا صورته",
    designs: "التصاميم",
    export: "التصدير",
    layout: "التخطيط",
    counts: ["لم تُرسم بعد (1)", "لم تُراجع (2)", "0 من 3 جاهزة", "2 لم تُراجع"],
    home: ["رُسم 2 من 3 تصاميم", "2 لم تُراجع"],
    grayscale: "إنشاء نسخة بتدرج رمادي",
    grayscaleWhy: "أعد صورة التصميم إلى مجلد الكتاب قبل النسخ",
  },
};

for (const lang of ["en", "ar"]) {
  test(`a page whose picture is away says so on its card and before upload, and shows the picture once it is back (${lang})`, () =>
    withApp({ lang }, async ({ page, host, errors }) => {
      const n = said[lang];
      const made = await invoke(page, "create_project", { name: "Zoo one", authorId: null });
      const [book] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), n.names) });
      const yak = book.pages[1];
      const art = path.join(await invoke(page, "project_folder", { id: book.id }), "art");
      const away = path.join(host.home, "away.png");
      await rename(path.join(art, yak.file), away);

      await openBookTab(page, book, "pages", ".designs-tab");
      const card = page.locator(".page-card").nth(1);
      await card.locator(".picture-away-mark", { hasText: n.away }).waitFor();
      // Its kept measurements say nothing now: no resolution chip on it, beside those of the pictures that are there.
      await page.locator(".page-card .ppi-chip").first().waitFor();
      assert.equal(await card.locator(".ppi-chip").count(), 0);
      assert.equal(await page.locator(".page-card .ppi-chip").count(), 2);
      assert.equal(await page.locator(".picture-away-mark").count(), 1);
      await screenshot(page, `picture-away-${lang}.png`);

      await page.locator(".book-tab", { hasText: n.export }).click();
      const item = page.locator('.preflight-item[data-kind="picture-missing"]');
      await item.waitFor();
      assert.equal((await item.innerText()).trim(), n.check);
      await page.getByText(n.badge, { exact: true }).waitFor();
      // The resolution warning names the two pictures that are there, not Yak.
      assert.doesNotMatch(await page.locator('.preflight-item[data-kind="resolution"]').innerText(), new RegExp(n.names[1]));

      // Put back while the book is open: the window coming to the front asks again.
      await rename(away, path.join(art, yak.file));
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await item.waitFor({ state: "detached" });
      await page.locator(".book-tab", { hasText: n.designs }).click();
      await card.locator(".preview-button img").waitFor();
      await eventually(async () => (await card.locator(".ppi-chip").count()) === 1, 15000, "Yak's resolution chip");
      assert.equal(await page.locator(".picture-away-mark").count(), 0);
      assert.deepEqual(errors, []);
    }));
}

for (const lang of ["en", "ar"]) {
  test(`a page whose picture is away counts as not drawn on the Designs tab as on the home card, and a tab switch finds it (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
      const n = said[lang];
      const made = await invoke(page, "save_project", {
        project: { ...(await invoke(page, "create_project", { name: "Zoo two", authorId: null })), artMode: "color" },
      });
      const [book] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), n.names) });
      const art = path.join(await invoke(page, "project_folder", { id: book.id }), "art");
      await openBookTab(page, book, "pages", ".designs-tab");
      await page.locator(".page-card .preview-button img").nth(2).waitFor();
      const reports = [];
      page.on("request", (request) => request.url().endsWith("/invoke/geometry") && reports.push(request.url()));

      // Taken out of the folder while the book is open, with the window in front all along.
      await rename(path.join(art, book.pages[1].file), path.join(host.home, "away.png"));
      await page.locator(".book-tab", { hasText: n.layout }).click();
      const copy = page.locator(".layout-tab").getByRole("button", { name: n.grayscale });
      await eventually(async () => (await copy.getAttribute("title")) === n.grayscaleWhy, 15000, "the grayscale copy's reason");
      assert.equal(await copy.isDisabled(), true);
      assert.equal(reports.length, 1);

      await page.locator(".book-tab", { hasText: n.designs }).click();
      await page.locator(".picture-away-mark").waitFor();
      const tab = page.locator(".designs-tab");
      const [undrawn, unreviewed, done, notReviewed] = n.counts;
      for (const option of [undrawn, unreviewed]) await tab.locator("option", { hasText: option }).waitFor({ state: "attached" });
      assert.deepEqual(await tab.locator(".designs-head .row > span").allInnerTexts(), [done, notReviewed]);
      await tab.locator(".designs-toolbar select").selectOption({ label: undrawn });
      assert.equal(await tab.locator(".page-card").count(), 1);
      assert.equal(reports.length, 2);
      await screenshot(page, `picture-away-counts-${lang}.png`);

      // The home card, from the back end's summary of the same folder, says the same.
      await page.evaluate(() => window.localStorage.removeItem("quelb.screen"));
      await page.reload();
      const facts = page.locator(`.book-row[data-book-id="${book.id}"] .book-facts`);
      for (const text of n.home) await facts.getByText(text, { exact: true }).waitFor();
      assert.deepEqual(errors, []);
    }));
}

const coverSaid = {
  en: {
    badge: "Front cover picture not in the book's folder",
    check:
      "The front cover picture is not in the book's folder and cannot print (put the file back, or choose or make it again on the Cover tab).",
    refusal:
      "The front cover picture is not in the book's folder. Put it back, or choose or make it again on the Cover tab, then export.",
    archive: "A front cover picture is missing from the book's folder. Put it back, then try again.",
    away: "Picture not in the book's folder",
    generateCover: "Generate cover",
    zip: "Export book ZIP",
    grayscale: "Create grayscale copy",
    removeImage: "Remove image",
    copyImage: "Copy image",
  },
  ar: {
    badge: "صورة الغلاف الأمامي ليست في مجلد الكتاب",
    check:
      "صورة الغلاف الأمامي ليست في مجلد الكتاب ولا يمكن طباعتها (أعد الملف إليه، أو اخترها أو أنشئها من جديد في تبويب الغلاف).",
    refusal: "صورة الغلاف الأمامي ليست في مجلد الكتاب. أعدها إليه، أو اخترها أو أنشئها من جديد في تبويب الغلاف، ثم صدّر.",
    archive: "إحدى صور الغلاف الأمامي ليست في مجلد الكتاب. أعدها إليه، ثم حاول مرة أخرى.",
    away: "الصورة ليست في مجلد الكتاب",
    generateCover: "إنشاء الغلاف",
    zip: "تصدير الكتاب ZIP",
    grayscale: "إنشاء نسخة بتدرج رمادي",
    removeImage: "إزالة الصورة",
    copyImage: "نسخ الصورة",
  },
};

for (const lang of ["en", "ar"]) {
  test(`a front cover picture that is away is said on the Export and Cover tabs, and every export refuses it by its side (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
      const n = coverSaid[lang];
      const made = await invoke(page, "create_project", { name: "Zoo cover", authorId: null });
      const [grown] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), ["Yak"]) });
      // A colour book, which offers its grayscale copy.
      const book = await invoke(page, "save_project", { project: { ...grown, artMode: "color" } });
      const front = path.join(host.home, "front.png");
      await writeFile(front, pngBytes(300, 400, [30, 90, 160]));
      await invoke(page, "set_cover_image", { id: book.id, slot: "front", path: front });
      const covers = path.join(await invoke(page, "project_folder", { id: book.id }), "cover");
      for (const file of await readdir(covers)) await rename(path.join(covers, file), path.join(host.home, `away-${file}`));

      await openBookTab(page, book, "export", ".export-tab");
      await page.locator(".export-tab .badge", { hasText: n.badge }).waitFor();
      const item = page.locator('.preflight-item[data-kind="picture-missing"]');
      assert.equal((await item.innerText()).trim(), n.check);
      for (const button of [n.generateCover, "PNG"]) {
        const said = await toastAfter(page, () => page.getByRole("button", { name: button, exact: true }).click());
        assert.equal(said, n.refusal, button);
      }
      await host.queueDialogAnswers([path.join(host.home, "zoo.zip")]);
      assert.equal(await toastAfter(page, () => page.getByRole("button", { name: n.zip, exact: true }).click()), n.archive);
      await screenshot(page, `cover-away-export-${lang}.png`);
      assert.deepEqual(await seriousIn(page, ".export-tab"), []);

      await openBookTab(page, book, "cover", ".cover-tab");
      await page.locator(".cover-sheet .cover-away-mark", { hasText: n.away }).waitFor();
      assert.equal(await page.locator(".cover-sheet img.cover-picture").count(), 0);
      // Nothing to copy: not offered, and the back end refuses it by its side, with no path.
      const card = page.locator('.cover-panel-card[data-slot="front"]');
      await card.getByRole("button", { name: n.removeImage, exact: true }).waitFor();
      assert.equal(await card.getByRole("button", { name: n.copyImage, exact: true }).count(), 0);
      await assert.rejects(invoke(page, "copy_cover_image", { id: book.id, slot: "front" }), (e) => {
        assert.match(String(e), /The front cover picture is not in the book's folder, so it cannot be copied/);
        assert.doesNotMatch(String(e), /\//);
        return true;
      });
      await screenshot(page, `cover-away-cover-${lang}.png`);
      assert.deepEqual(await seriousIn(page, ".cover-tab"), []);

      await openBookTab(page, book, "layout", ".layout-tab");
      const grayscale = page.getByRole("button", { name: n.grayscale, exact: true });
      assert.equal(await toastAfter(page, () => grayscale.click()), n.archive);
      assert.deepEqual(errors, []);
    }));
}

const names = ["Ant", "Bee", "Cat", "Dog", "Eel", "Fox", "Gnu", "Hen", "Ibis", "Jay"];
const first = names.slice(0, 8).map((name) => `\u2068${name}\u2069`);
const pagesSaid = {
  en: {
    zip: "Export book ZIP",
    zipRefusal: `Pictures of 10 pages are missing from the book's folder: ${first.join(", ")}, and 2 more. Put them back, then try again.`,
    blocker: `The pictures of 10 pages are not in the book's folder: ${first.join(", ")}, and 2 more. Put them back, or draw or import the pages again, then export.`,
    publish: "Publish with KDP",
    publishTitle: "Publish your paperback",
    openFull: "Open full size",
    copyImage: "Copy image",
    away: "Picture not in the book's folder",
  },
  ar: {
    zip: "تصدير الكتاب ZIP",
    zipRefusal: `صور 10 صفحات ليست في مجلد الكتاب: ${first.join("، ")}، و2 أخرى. أعدها إليه، ثم حاول مرة أخرى.`,
    blocker: `صور 10 صفحات ليست في مجلد الكتاب: ${first.join("، ")}، و2 أخرى. أعدها إليه، أو ارسم الصفحات أو استورد صورها من جديد، ثم صدّر.`,
    publish: "النشر عبر KDP",
    publishTitle: "انشر كتابك الورقي",
    openFull: "فتح بالحجم الكامل",
    copyImage: "نسخ الصورة",
    away: "الصورة ليست في مجلد الكتاب",
  },
};

for (const lang of ["en", "ar"]) {
  test(`with every picture away the book ZIP and the publishing sheet name the pages, and the page view offers no copy (${lang})`, () =>
    withApp({ lang, viewport: { width: 1440, height: 900 } }, async ({ page, host, errors }) => {
      const n = pagesSaid[lang];
      const made = await invoke(page, "create_project", { name: "Zoo ten", authorId: null });
      const [book] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), names) });
      const art = path.join(await invoke(page, "project_folder", { id: book.id }), "art");
      for (const file of await readdir(art)) await rename(path.join(art, file), path.join(host.home, `away-${file}`));

      await openBookTab(page, book, "export", ".export-tab");
      await page.locator('.preflight-item[data-kind="picture-missing"]').waitFor();
      await host.queueDialogAnswers([path.join(host.home, "ten.zip")]);
      assert.equal(await toastAfter(page, () => page.getByRole("button", { name: n.zip, exact: true }).click()), n.zipRefusal);

      // The sheet's blockers hold the refusal the interior export would give.
      await page.getByRole("button", { name: n.publish, exact: true }).click();
      const sheet = page.getByRole("dialog", { name: n.publishTitle });
      await sheet.locator(".publish-blockers li", { hasText: n.blocker }).waitFor();
      assert.deepEqual(await seriousIn(page, "[role=dialog]"), []);
      await page.keyboard.press("Escape");
      await sheet.waitFor({ state: "detached" });

      // The page view: no measurements of a file that is not there, and nothing to copy.
      await openBookTab(page, book, "pages", ".designs-tab");
      await page.locator(".page-card").first().getByRole("button", { name: n.openFull }).click();
      const box = page.getByRole("dialog", { name: names[0] });
      await box.locator(".picture-away-mark").first().waitFor();
      assert.equal(await box.getByRole("button", { name: n.copyImage, exact: true }).count(), 0);
      assert.equal((await box.locator("dl.facts dd").nth(1).innerText()).trim(), n.away);
      assert.deepEqual(errors, []);
    }));
}
