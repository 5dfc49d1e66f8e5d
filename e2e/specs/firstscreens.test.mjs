// What the book screen shows first: the tracing bar names the page it traces,
// a tab opens at its top, a long name in the header is cut at its own end with
// the whole of it in the tooltip, and the Export tab warns of cover lettering
// that would print without its letters, as the Cover tab does.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { AxeBuilder } from "@axe-core/playwright";
import { eventually, invoke, screenshot, withApp } from "../lib/ui.mjs";
import { pngBytes, writePictures } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";

const seriousIn = async (page, selector) =>
  (await new AxeBuilder({ page }).include(selector).analyze()).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => v.id);

test("the tracing bar names the page being traced, not its id", () =>
  withApp({ viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
    const made = await invoke(page, "create_project", { name: "Ink", authorId: null });
    const [book] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), ["Lion", "Owl"]) });
    const owl = book.pages[1];
    // A trace job held running on the second page: the job list answers it beside the real ones.
    const now = new Date().toISOString();
    const held = {
      id: "held-trace",
      projectId: book.id,
      pageId: owl.id,
      label: "Trace",
      status: "running",
      command: "process_monochrome_page",
      done: 0,
      total: 1,
      note: "",
      createdAt: now,
      updatedAt: now,
    };
    await page.route("**/__folvyn/invoke/list_jobs", async (route) => {
      const reply = await route.fetch();
      const body = await reply.json();
      await route.fulfill({ response: reply, json: { ...body, value: [...(body.value ?? []), held] } });
    });
    await openBookTab(page, book, "mono", ".mono-tab");
    const head = page.locator(".mono-tab .progress-head");
    await head.waitFor();
    assert.equal(await head.locator("span").first().textContent(), "\u2068Owl\u2069");
    assert.doesNotMatch(await head.innerText(), new RegExp(owl.id));
    assert.equal((await head.locator(".num").innerText()).trim(), "0 / 1");
    await screenshot(page, "tracing-bar.png");
    assert.deepEqual(await seriousIn(page, ".mono-tab"), []);
    assert.deepEqual(errors, []);
  }));

test("a tab opens at its top, whatever the tab before it was scrolled to", () =>
  withApp({ viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
    const made = await invoke(page, "create_project", { name: "Scrolled", authorId: null });
    const [book] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), ["A", "B", "C", "D", "E", "F"]) });
    await openBookTab(page, book, "cover", ".cover-tab");
    const area = page.locator(".book-tab-area");
    for (const [next, ready] of [
      ["Export", ".export-tab"],
      ["Designs", ".designs-tab"],
    ]) {
      await area.evaluate((el) => el.scrollTo(0, el.scrollHeight));
      await eventually(async () => (await area.evaluate((el) => el.scrollTop)) > 200, 5000, "the tab scrolled down");
      await page.locator(".book-tab", { hasText: next }).click();
      await page.locator(ready).waitFor();
      assert.equal(await area.evaluate((el) => el.scrollTop), 0, next);
      // Back to the long Cover tab for the next round.
      await page.locator(".book-tab", { hasText: "Cover" }).click();
      await page.locator(".cover-tab").waitFor();
      assert.equal(await area.evaluate((el) => el.scrollTop), 0, "Cover");
    }
    assert.deepEqual(errors, []);
  }));

const longName = "مغامرات القطة الصغيرة في الغابة الكبيرة المسحورة عند شروق الشمس الذهبية فوق الجبال البعيدة الزرقاء";

for (const lang of ["en", "ar"]) {
  test(`a long Arabic book name is cut at its end in the header, and its tooltip holds all of it (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, errors }) => {
      const book = await invoke(page, "create_project", { name: longName, authorId: null });
      await openBookTab(page, book, "pages", ".designs-tab");
      const name = page.locator(".book-header .book-title-name");
      await name.waitFor();
      const seen = await name.evaluate((el) => {
        const box = el.getBoundingClientRect();
        const text = el.firstChild;
        const word = (from, to) => {
          const range = document.createRange();
          range.setStart(text, from);
          range.setEnd(text, to);
          const r = range.getBoundingClientRect();
          return r.left >= box.left - 1 && r.right <= box.right + 1;
        };
        const full = text.textContent;
        return {
          cut: el.scrollWidth > el.clientWidth,
          first: word(0, full.indexOf(" ")),
          last: word(full.lastIndexOf(" ") + 1, full.length),
          dir: getComputedStyle(el).direction,
        };
      });
      assert.deepEqual(seen, { cut: true, first: true, last: false, dir: "rtl" });
      const title = await page.locator(".book-header .book-title").getAttribute("title");
      assert.ok(title.includes(longName), title);
      assert.ok(title.endsWith(lang === "ar" ? "إعادة التسمية" : "Rename"), title);
      await screenshot(page, `header-long-name-${lang}.png`);
      assert.deepEqual(await seriousIn(page, ".book-header"), []);

      // Renamed, the name takes the title's room: the header's last button stays in the window.
      await page.locator(".book-header .book-title").click();
      const input = page.locator(".book-header .book-title-input");
      await input.waitFor();
      const fits = await page.evaluate(() => {
        const last = [...document.querySelectorAll(".book-header > *")].at(-1).getBoundingClientRect();
        return { inside: last.left >= 0 && last.right <= window.innerWidth, scrolled: document.scrollingElement.scrollLeft };
      });
      assert.deepEqual(fits, { inside: true, scrolled: 0 });
      await input.press("Enter");
      assert.deepEqual(errors, []);
    }));
}

const letterSaid = {
  en: { badge: "Cover lettering lacks letters", ready: "Front cover ready", missing: /^The cover font has no letters for: .+ — choose another face for this title$/ },
  ar: { badge: "خط كتابة الغلاف تنقصه حروف", ready: "الغلاف الأمامي جاهز", missing: /^\u200f?ليس في خط العنوان على الغلاف حروف لهذه الرموز: .+ — اختر له خطًا آخر$/ },
};

for (const lang of ["en", "ar"]) {
  test(`the Export tab does not call a cover ready whose lettering lacks its letters, and lists it before upload (${lang})`, () =>
    withApp({ lang, viewport: { width: 1440, height: 900 } }, async ({ page, host, errors }) => {
      const n = letterSaid[lang];
      const made = await invoke(page, "create_project", { name: "قطط المدينة", authorId: null });
      const [grown] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), ["Cat"]) });
      const front = path.join(host.home, "front.png");
      await writeFile(front, pngBytes(1800, 2400, [37, 99, 235]));
      const covered = await invoke(page, "set_cover_image", { id: grown.id, slot: "front", path: front });
      // The title lettered by the app in the default title face, which has no Arabic letters.
      const cover = { ...covered.cover, layout: "front", includeTitle: true, lettering: { ...covered.cover.lettering, mode: "typeset" } };
      const texts = await invoke(page, "cover_text_defaults", { cover });
      const book = await invoke(page, "save_project", { project: { ...covered, cover: { ...cover, texts } } });
      const report = await invoke(page, "geometry", { id: book.id });
      const issues = report.coverTexts.layers.flatMap((l) => l.issues).filter((i) => i.code === "font-missing-letters");
      assert.equal(issues.length, 1, JSON.stringify(report.coverTexts));

      await openBookTab(page, book, "export", ".export-tab");
      await page.locator(".export-tab .badge.badge-amber", { hasText: n.badge }).waitFor();
      assert.equal(await page.locator(".export-tab .badge", { hasText: n.ready }).count(), 0);
      const lines = await page.locator(".preflight-list .notice").allInnerTexts();
      assert.equal(lines.filter((line) => n.missing.test(line.trim())).length, 1, JSON.stringify(lines));
      // The rail counts it with the print's own warnings.
      const count = report.warnings.length + 1;
      assert.ok(count <= 10, String(count));
      const rail =
        lang === "en"
          ? `${count} ${count === 1 ? "issue" : "issues"} — see Export`
          : { 1: "مشكلة واحدة", 2: "مشكلتان" }[count] ?? `${count} مشكلات`;
      assert.equal((await page.locator(".book-tabs .hint.warn").innerText()).replace(/\u200f/g, "").trim(), lang === "en" ? rail : `${rail} — انظر التصدير`);
      await screenshot(page, `export-letters-missing-${lang}.png`);
      assert.deepEqual(await seriousIn(page, ".export-tab"), []);
      assert.deepEqual(errors, []);
    }));
}
