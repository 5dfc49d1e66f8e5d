// No page name makes a figure beside it read false: a name never keeps a
// direction control, whether it comes from a picture's file name or from a
// book stored with one, and every name set inside a sentence or a list is in
// a run of its own direction. The figures are read in the order their glyphs
// show on the screen, left to right.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { copyFile, mkdir, writeFile } from "node:fs/promises";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { AxeBuilder } from "@axe-core/playwright";
import { invoke, patient, screenshot, withApp } from "../lib/ui.mjs";
import { pngBytes, writePictures } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";
import { holdClock, seriousWhileHeld } from "../lib/clock.mjs";

const seriousIn = async (page, selector) =>
  (await new AxeBuilder({ page }).include(selector).analyze()).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => v.id);

/**
 * The characters of the first `part` in the element's text, in the order their glyphs stand on
 * the screen from left to right: how a figure or a Latin word reads to the eye.
 */
const shownOrder = (locator, part) =>
  locator.evaluate((element, part) => {
    const chars = [];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      for (let i = 0; i < node.data.length; i++) chars.push({ node, i, ch: node.data[i] });
    const at = chars.map((c) => c.ch).join("").indexOf(part);
    if (at < 0) return null;
    const range = document.createRange();
    return chars
      .slice(at, at + part.length)
      .map(({ node, i, ch }) => {
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        return { ch, x: range.getBoundingClientRect().left };
      })
      .sort((a, b) => a.x - b.x)
      .map((c) => c.ch)
      .join("");
  }, part);

/** The print resolution of each page of the book that prints below the store's 300 ppi, by page id. */
async function weakPpi(page, id) {
  const report = await invoke(page, "geometry", { id });
  return new Map(report.preflight.filter((w) => w.kind === "resolution").flatMap((w) => w.pages.map((p) => [p.id, p.ppi])));
}

for (const lang of ["en", "ar"]) {
  test(`a page named with a right-to-left override still reads its 183 ppi before upload (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
      // Probes of the same shape, each in proportion to what the one before printed at, find the
      // size of a picture that prints at 183 ppi.
      const picture = (width) => pngBytes(width, Math.round(width * 1.25), [20, 20, 20]);
      await mkdir(path.join(host.home, "picked"), { recursive: true });
      const probe = await invoke(page, "create_project", { name: "Probe", authorId: null });
      let width = 600;
      for (let i = 0; i < 4; i++) {
        const file = path.join(host.home, "picked", `Probe ${i}.png`);
        await writeFile(file, picture(width));
        const [probed] = await invoke(page, "add_pages", { id: probe.id, paths: [file] });
        const ppi = (await weakPpi(page, probe.id)).get(probed.pages.at(-1).id);
        if (Math.round(ppi) === 183) break;
        width = Math.round((width * 183) / ppi);
      }

      const made = await invoke(page, "create_project", { name: "Lions", authorId: null });
      const picked = path.join(host.home, "picked", "Lion\u202e.png");
      await writeFile(picked, picture(width));
      const [book] = await invoke(page, "add_pages", { id: made.id, paths: [picked] });
      assert.equal(book.pages[0].name, "Lion");
      assert.equal(Math.round((await weakPpi(page, book.id)).get(book.pages[0].id)), 183);

      await openBookTab(page, book, "export", ".export-tab");
      const link = page.locator(".preflight-list [data-page-link]");
      await link.waitFor();
      assert.equal(await shownOrder(link, "183"), "183");
      if (lang === "en") assert.equal(await shownOrder(link, "ppi"), "ppi");
      await screenshot(page, `page-name-override-ppi-${lang}.png`);
      assert.deepEqual(await seriousIn(page, ".preflight-list"), []);
      assert.deepEqual(errors, []);
    }));
}

test("a proof toast naming a page stored with an isolate's end and an override reads 12 pages and PDF (ar)", () =>
  withApp({ lang: "ar", viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
    // Twelve drawn pages, and a book folder beside them, stored with a prompt page whose name
    // closes the run the sentence gives it and overrides the rest of the line.
    const made = await invoke(page, "create_project", { name: "Drawn", authorId: null });
    const names = Array.from({ length: 12 }, (_, i) => `P${i + 1}`);
    const [drawn] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "drawn"), names) });
    const from = path.join(await invoke(page, "project_folder", { id: made.id }), "art");
    const book = {
      ...drawn,
      id: randomUUID(),
      name: "Escape",
      pages: [...drawn.pages, { id: randomUUID(), name: "\u2069\u202eEscape 34" }],
      pdf: { ...drawn.pdf, blankPageBetween: false },
    };
    const folder = path.join(path.dirname(path.dirname(from)), book.id);
    await mkdir(path.join(folder, "art"), { recursive: true });
    for (const p of drawn.pages) await copyFile(path.join(from, p.file), path.join(folder, "art", p.file));
    await writeFile(path.join(folder, "project.json"), JSON.stringify(book));
    assert.equal((await invoke(page, "load_project", { id: book.id })).pages[12].name, "Escape 34");

    await openBookTab(page, book, "export", ".export-tab");
    await page.getByRole("button", { name: "إنشاء الصفحات", exact: true }).click();
    // The toast leaves 9 s after it came, by the page's clock, which a loaded machine can spend on the reads below.
    await holdClock(page);
    await page.getByRole("alertdialog").getByRole("button", { name: "تصدير 12 صفحة", exact: true }).click();
    const proof = page.locator(".toast-text", { hasText: "استُبعدت" });
    await proof.waitFor({ timeout: patient(60000) });
    assert.match(await proof.textContent(), /ملف PDF هذا نسخة تجريبية من 12 صفحة/);
    assert.equal(await shownOrder(proof, "PDF"), "PDF");
    assert.equal(await shownOrder(proof, "12"), "12");
    assert.equal(await shownOrder(proof, "Escape"), "Escape");
    await screenshot(page, "page-name-override-proof-ar.png");
    assert.deepEqual(errors, []);
  }));

test("a book ZIP named with a right-to-left override imports with a toast that reads 3 of 12 pages (ar)", () =>
  withApp({ lang: "ar", viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
    // Twelve pages, three drawn, in a book ZIP whose book is named "Lions" and an override, as
    // someone else's earlier version could write it.
    const made = await invoke(page, "create_project", { name: "Lions", authorId: null });
    const drawnNames = ["One", "Two", "Three"];
    let [book] = await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "drawn"), drawnNames) });
    for (let i = 0; i < 9; i++) book = await invoke(page, "new_page", { id: book.id, name: `Prompt ${i + 1}` });
    assert.equal(book.pages.length, 12);
    const archive = path.join(host.home, "lions.zip");
    await invoke(page, "export_book_zip", { id: book.id, path: archive });
    const rename = [
      "import json, sys, zipfile",
      "src, out = sys.argv[1], sys.argv[2]",
      "with zipfile.ZipFile(src) as a, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as b:",
      "    for item in a.infolist():",
      "        data = a.read(item)",
      "        if item.filename == 'project.json':",
      "            doc = json.loads(data); doc['name'] = 'Lions\u202e'; data = json.dumps(doc).encode()",
      "        b.writestr(item.filename, data)",
    ].join("\n");
    const overridden = path.join(host.home, "lions-override.zip");
    await promisify(execFile)("python3", ["-c", rename, archive, overridden]);

    // The toast leaves 3.2 s after it came, by the page's clock, which a loaded machine can spend on the
    // reads below: the clock stands still from the import on, and moves by hand only while axe reads.
    await holdClock(page);
    await host.queueDialogAnswers([overridden]);
    await page.getByRole("button", { name: "استيراد ZIP لكتاب", exact: true }).click();
    const toast = page.locator(".toast-text", { hasText: "تم استيراد" });
    await toast.waitFor({ timeout: patient(30000) });
    assert.match(await toast.textContent(), /3 من 12 صفحة فيها رسوم/);
    assert.equal(await shownOrder(toast, "12"), "12");
    assert.equal(await shownOrder(toast, "Lions"), "Lions");
    await screenshot(page, "book-name-override-import-ar.png");
    assert.deepEqual(await seriousWhileHeld(page, ".toast"), []);
    assert.equal(await toast.count(), 1);
    assert.deepEqual(errors, []);
  }));
