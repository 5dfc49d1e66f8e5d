// A drawn page whose picture file is not in the book's folder (a sync client
// that has not brought it yet, a file moved by hand): its card and "Before you
// upload" say so, in the interface's language, with no print resolution for it;
// once the file is back and the window comes to the front again, the card shows
// the picture while the book stays open.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { rename } from "node:fs/promises";
import { eventually, invoke, screenshot, withApp } from "../lib/ui.mjs";
import { writePictures } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";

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
