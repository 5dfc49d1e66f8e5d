// What the Export tab says when an export refuses by the program's own rules,
// in the interface's language, and the skip question of a book whose every
// design is still a prompt, which offers no export at all.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { AxeBuilder } from "@axe-core/playwright";
import { invoke, screenshot, withApp } from "../lib/ui.mjs";
import { pngBytes } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";

const said = {
  en: {
    generate: "Generate interior",
    saveAs: "Save as…",
    blankArt: "Choose or generate artwork for the global blank-page replacement, or turn it off before exporting.",
    nothingTitle: "Nothing to export yet",
    nothing: "Neither design has been drawn yet. There is nothing to export until a page is drawn.",
    noDesign: "The book has no design yet, only copyright or blank pages. There is nothing to export until a design is drawn.",
    insertPage: "Insert page",
    kinds: { copyright: "Copyright page", blank: "Blank page" },
    names: { copyright: "Copyright", blank: "Blank page" },
    inserted: "Page inserted",
    beforeUpload:
      "2 pages have a prompt but no artwork yet, and they are the book's only designs: there is nothing to export until a page is drawn.",
    close: "Close",
  },
  ar: {
    generate: "إنشاء الصفحات",
    saveAs: "حفظ باسم…",
    blankArt: "اختر الرسم المشترك الذي يحل محل الصفحات الفارغة أو أنشئه، أو أوقف استبداله، قبل التصدير.",
    nothingTitle: "لا شيء للتصدير بعد",
    nothing: "التصميمان كلاهما ما زالا وصفًا فقط. لا شيء للتصدير حتى تُرسم صفحة.",
    noDesign: "ليس في الكتاب تصميم بعد، بل صفحات حقوق أو صفحات فارغة فقط. لا شيء للتصدير حتى يُرسم تصميم.",
    insertPage: "إدراج صفحة",
    kinds: { copyright: "صفحة الحقوق", blank: "صفحة فارغة" },
    names: { copyright: "صفحة الحقوق", blank: "صفحة فارغة" },
    inserted: "تم إدراج الصفحة",
    beforeUpload: "صفحتان لهما وصف ولا رسم لهما بعد، وهما كل تصاميم الكتاب: لا شيء للتصدير حتى تُرسم صفحة.",
    close: "إغلاق",
  },
};

const seriousIn = async (page, selector) =>
  (await new AxeBuilder({ page }).include(selector).analyze()).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => v.id);

/** The toasts shown since `from`, once there are `count` of them. */
async function toastsFrom(page, from, count) {
  await page.waitForFunction(([from, count]) => (window.__toastsShown ?? []).length >= from + count, [from, count]);
  return page.evaluate((from) => window.__toastsShown.slice(from), from);
}
const toastCount = (page) => page.evaluate(() => (window.__toastsShown ?? []).length);

for (const lang of ["en", "ar"]) {
  test(`an export refused by the book's own settings says why in the interface's language (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
      const n = said[lang];
      // Two drawn pages with an automatic blank between them that the shared blank-page picture
      // would fill, switched on without a picture.
      const made = await invoke(page, "create_project", { name: "Blanks", authorId: null });
      const paths = [];
      for (const name of ["Owl", "Fox"]) {
        paths.push(path.join(host.home, `${name}.png`));
        await writeFile(paths.at(-1), pngBytes(600, 780, [20, 20, 20]));
      }
      const [grown] = await invoke(page, "add_pages", { id: made.id, paths });
      const book = await invoke(page, "save_project", {
        project: {
          ...grown,
          pdf: { ...grown.pdf, blankPageBetween: true, blankReplacement: { ...grown.pdf.blankReplacement, enabled: true } },
        },
      });

      await openBookTab(page, book, "export", ".export-tab");
      const from = await toastCount(page);
      await page.getByRole("button", { name: n.generate, exact: true }).click();
      const [refusal] = await toastsFrom(page, from, 1);
      assert.equal(refusal, n.blankArt);
      if (lang === "ar") assert.doesNotMatch(refusal, /[A-Za-z]/);
      await screenshot(page, `export-refusal-${lang}.png`);
      assert.deepEqual(errors, []);
    }));

  // A copyright page and a blank page are no designs: with both prompts undrawn, or with no design
  // at all, there is no proof to make, and the rail counts the designs the Export tab counts.
  test(`with no design drawn the skip question offers no export and says why (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, errors }) => {
      const n = said[lang];
      const prompts = await invoke(page, "create_project", { name: "Prompts", authorId: null });
      for (const kind of ["artwork", "artwork", "copyright", "blank"])
        await invoke(page, "insert_page", { id: prompts.id, kind, beforePageId: null, copyrightText: "" });
      // The other book gets its copyright and blank pages from Insert page, named in the interface's language.
      const bare = await invoke(page, "create_project", { name: "Bare", authorId: null });
      await openBookTab(page, bare, "pages", ".designs-tab");
      for (const kind of ["copyright", "blank"]) {
        await page.getByRole("button", { name: n.insertPage, exact: true }).first().click();
        const dialog = page.getByRole("dialog", { name: n.insertPage });
        await dialog.getByRole("button", { name: n.kinds[kind], exact: true }).click();
        await dialog.getByRole("button", { name: n.insertPage, exact: true }).click();
        await dialog.waitFor({ state: "detached" });
      }
      const bareStored = await invoke(page, "load_project", { id: bare.id });
      assert.deepEqual(
        bareStored.pages.map((p) => [p.kind, p.name]),
        [
          ["copyright", n.names.copyright],
          ["blank", n.names.blank],
        ],
      );
      const sent = [];
      page.on("request", (request) => {
        if (request.url().endsWith("/enqueue_jobs")) sent.push(request.postData());
      });

      for (const [book, designs, nothing, beforeUpload] of [
        [prompts, 2, n.nothing, n.beforeUpload],
        [bareStored, 0, n.noDesign, null],
      ]) {
        await openBookTab(page, book, "export", ".export-tab");
        const tile = page.locator(".export-tab .stat-tile").first();
        assert.equal(await tile.locator(".stat-value").textContent(), String(designs));
        const rail = page.locator(".tab-count");
        assert.deepEqual(await rail.allTextContents(), designs > 0 ? [String(designs)] : []);
        // The list before upload promises no proof either.
        if (beforeUpload) await page.locator(".export-tab .notice", { hasText: beforeUpload }).waitFor();
        else await page.locator(".export-tab .badge", { hasText: n.nothingTitle }).waitFor();
        for (const button of [n.generate, n.saveAs]) {
          await page.getByRole("button", { name: button, exact: true }).first().click();
          const dialog = page.getByRole("alertdialog");
          await dialog.waitFor();
          assert.equal(await dialog.getAttribute("aria-label"), n.nothingTitle);
          assert.ok((await dialog.textContent()).includes(nothing), await dialog.textContent());
          // Nothing in it can start an export: its one button closes it.
          const enabled = await dialog.locator("button:enabled").allTextContents();
          assert.deepEqual(enabled, [n.close]);
          // The backdrop closes it too, and is named so.
          assert.equal(await page.locator(".dialog-layer .sheet-backdrop").getAttribute("aria-label"), n.close);
          if (button === n.generate) {
            await screenshot(page, `export-nothing-drawn-${designs}-${lang}.png`);
            assert.deepEqual(await seriousIn(page, "[role=alertdialog]"), []);
          }
          await dialog.getByRole("button", { name: n.close, exact: true }).click();
          await dialog.waitFor({ state: "detached" });
        }
        if (designs === 0) assert.deepEqual(await seriousIn(page, ".export-tab"), []);
      }
      assert.deepEqual(sent, []);
      assert.deepEqual(errors, []);
    }));
}
