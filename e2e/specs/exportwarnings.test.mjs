// What the interior, cover and ebook exports say beside their files, in the
// interface's language with its counts agreeing: pages left out of a proof,
// pictures printing soft, cover lettering a front-only cover leaves off, and
// lettering that is part of the ebook's page images.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { AxeBuilder } from "@axe-core/playwright";
import { invoke, screenshot, withApp } from "../lib/ui.mjs";
import { pngBytes } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";

// What each language shows. The page names and the product and format names stay in Latin letters;
// in Arabic each page listed is in a run of its own direction, so the first is read first.
const said = {
  en: {
    generate: "Generate interior",
    confirm: "Export 1 page",
    written: "Interior PDF written — 2 pages,",
    leftOut:
      "3 pages with no artwork were left out: \u2068Sketch 1\u2069, \u2068Sketch 2\u2069, \u2068Sketch 3\u2069. This PDF is a 2-page proof — the cover's spine is still sized for the whole book, so regenerate the interior and the cover together before uploading.",
    soft: /^1 page prints below 200 ppi and will look soft or blocky: \u2068P 1\u2069 \(\d+ ppi\)$/,
    cover: "Generate cover",
    coverWritten: "Cover PDF written — 1 page,",
    front: /^The front cover picture prints at \d+ ppi, below 200 ppi, and will look soft or blocky\.$/,
    leftOff: 'The back text "\u2068Read me\u2069" was left off: a front-only cover has no back',
    ebook: "Export ebook PDF",
    inImages:
      "Some lettering is part of the page images. Its appearance is preserved, but readers cannot select or resize that text. Review legibility in Kindle Create.",
  },
  ar: {
    generate: "إنشاء الصفحات",
    confirm: "تصدير صفحة واحدة",
    written: "تمت كتابة ملف الصفحات PDF — صفحتان،",
    leftOut:
      "استُبعدت 3 صفحات لا رسم لها: \u2068Sketch 1\u2069، \u2068Sketch 2\u2069، \u2068Sketch 3\u2069. ملف PDF هذا نسخة تجريبية من صفحتين — ما زال كعب الغلاف مقيسًا للكتاب كله، فأعد إنشاء ملف الصفحات والغلاف معًا قبل الرفع.",
    soft: /^صفحة واحدة تُطبع بأقل من 200 نقطة في البوصة وستبدو باهتة أو مربّعة: \u200f\u2068P 1\u2069 \(\d+ نقطة في البوصة\)$/,
    cover: "إنشاء الغلاف",
    coverWritten: "تمت كتابة ملف الغلاف PDF — صفحة واحدة،",
    front: /^صورة الغلاف الأمامي تُطبع بدقة \d+ نقطة في البوصة، أقل من 200، وستبدو باهتة أو مربّعة\.$/,
    leftOff: "تُرك النص على الغلاف الخلفي «\u2068Read me\u2069» خارج الغلاف: لا ظهر لغلاف أمامي فقط",
    ebook: "تصدير الكتاب الإلكتروني PDF",
    inImages:
      "بعض الكتابة جزء من صور الصفحات. يبقى مظهرها كما هو، لكن القرّاء لا يستطيعون تحديد ذلك النص أو تغيير حجمه. راجع وضوحه في Kindle Create.",
  },
};

/** The toasts shown since `from`, once there are `count` of them. */
async function toastsFrom(page, from, count) {
  await page.waitForFunction(([from, count]) => (window.__toastsShown ?? []).length >= from + count, [from, count]);
  return page.evaluate((from) => window.__toastsShown.slice(from), from);
}
const toastCount = (page) => page.evaluate(() => (window.__toastsShown ?? []).length);

/** Latin letters left once the page names and the names that stay in Latin letters are taken out. */
const latinIn = (line) => /[A-Za-z]/.test(["Sketch", "P 1", "Read me", "Kindle Create", "PDF", "ppi"].reduce((l, name) => l.replaceAll(name, ""), line));

for (const lang of ["en", "ar"]) {
  test(`the interior, cover and ebook exports say their warnings in the interface's language, counts agreeing (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
      const n = said[lang];
      // A line-art book: one drawn page, small enough to print soft, and three pages not drawn yet; the
      // proof left has a blank after its one page.
      const made = await invoke(page, "create_project", { name: "Sketchbook", authorId: null });
      const picture = path.join(host.home, "P 1.png");
      await writeFile(picture, pngBytes(100, 130, [20, 20, 20]));
      await invoke(page, "add_pages", { id: made.id, paths: [picture] });
      for (let i = 0; i < 3; i++) await invoke(page, "insert_page", { id: made.id, kind: "artwork", beforePageId: null, copyrightText: "" });
      const grown = await invoke(page, "load_project", { id: made.id });
      // A cover of the front alone, with a text for the back it does not have; the ebook leaves the undrawn pages out.
      const front = path.join(host.home, "front.png");
      await writeFile(front, pngBytes(200, 260, [37, 99, 235]));
      await invoke(page, "set_cover_image", { id: made.id, slot: "front", path: front });
      const covered = await invoke(page, "load_project", { id: made.id });
      const back = { ...(await invoke(page, "cover_text_preset", { role: "custom", slot: "back", existing: [] })), text: "Read me" };
      const book = await invoke(page, "save_project", {
        project: {
          ...covered,
          cover: { ...covered.cover, layout: "front", lettering: { ...covered.cover.lettering, mode: "typeset" }, texts: [back] },
          pages: grown.pages.map((p, i) => (i === 0 ? { ...p, hasText: true } : { ...p, name: `Sketch ${i}`, ebookExcluded: true })),
        },
      });

      // The interior, leaving the undrawn pages out: the written toast, then each warning as its own toast.
      await openBookTab(page, book, "export", ".export-tab");
      let from = await toastCount(page);
      await page.getByRole("button", { name: n.generate, exact: true }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: n.confirm }).click();
      const interior = await toastsFrom(page, from, 3);
      assert.ok(interior[0].startsWith(n.written), interior[0]);
      assert.equal(interior[1], n.leftOut);
      assert.match(interior[2], n.soft);
      // The PDF was written: what it warns of looks like a warning, not a failure.
      assert.deepEqual(await page.evaluate((from) => window.__toastKindsShown.slice(from, from + 3), from), ["ok", "warn", "warn"]);
      await screenshot(page, `export-warnings-${lang}.png`);

      // The cover: its front picture prints soft, and the back's text is left off.
      from = await toastCount(page);
      await page.getByRole("button", { name: n.cover, exact: true }).click();
      const cover = await toastsFrom(page, from, 3);
      assert.ok(cover[0].startsWith(n.coverWritten), cover[0]);
      assert.equal(cover.filter((line) => n.front.test(line)).length, 1, JSON.stringify(cover));
      assert.ok(cover.includes(n.leftOff), JSON.stringify(cover));

      // The ebook: lettering drawn into a page's picture cannot be selected by its readers.
      await page.getByRole("button", { name: n.ebook, exact: true }).click();
      const note = page.locator(".ebook-result .notice");
      await note.waitFor();
      assert.equal(await note.textContent(), n.inImages);
      assert.equal(await page.locator(".ebook-result [dir=ltr]").count(), 0);

      if (lang === "ar") for (const line of [...interior.slice(1), ...cover.slice(1), n.inImages]) assert.equal(latinIn(line), false, line);
      const axe = await new AxeBuilder({ page }).include(".export-tab").analyze();
      assert.deepEqual(
        axe.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id),
        [],
      );
      assert.deepEqual(errors, []);
    }));
}
