// Edits typed just before the page goes away: a reload sends what waits for
// its autosave first (closing the real window is tested in tests/shell).
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { AxeBuilder } from "@axe-core/playwright";
import { failCommand, invoke, toastShown, withApp } from "../lib/ui.mjs";
import { openBookTab } from "../lib/booktab.mjs";
import { writePictures } from "../lib/pictures.mjs";

async function fixtureBook({ host, page }) {
  const made = await invoke(page, "create_project", { name: "Leaving Book", authorId: null });
  const paths = await writePictures(path.join(host.home, "fixture"), ["Owl"]);
  const [book] = await invoke(page, "add_pages", { id: made.id, paths });
  return book;
}

const stored = (page, book) => invoke(page, "load_project", { id: book.id });

test("a page rename and a cover prompt typed right before a reload are kept", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app);
    await openBookTab(page, book, "pages", ".designs-tab");
    await page.getByRole("textbox", { name: "Page name" }).fill("Owl at night");
    await page.reload();
    await page.locator(".designs-tab").waitFor();
    assert.equal((await stored(page, book)).pages[0].name, "Owl at night");
    assert.equal(await page.getByRole("textbox", { name: "Page name" }).inputValue(), "Owl at night");

    await page.getByRole("button", { name: "Cover" }).click();
    const front = page.getByRole("textbox", { name: "Front cover" });
    await front.fill("A barn owl on a fence post at dusk");
    await page.reload();
    await page.locator(".cover-tab").waitFor();
    assert.equal((await stored(page, book)).cover.frontPrompt, "A barn owl on a fence post at dusk");
    assert.deepEqual(errors, []);
  }));

// A rename whose save fails stays on screen; the header says it is not saved and why, and the
// window's close flush sends it again and names it while it still fails.
const unsaved = {
  en: {
    note: "Not saved",
    reason: "Not saved: Database or disk is full. It is sent again with the next edit and when you leave the book.",
    asked: "The last changes to “\u2068Leaving Book again\u2069” are not saved: Database or disk is full\n\nClose the window anyway? Those changes will be lost.",
  },
  ar: {
    note: "غير محفوظ",
    reason: "غير محفوظ: Database or disk is full. يُرسل مرة أخرى مع التعديل التالي وعند مغادرة الكتاب.",
    asked: "آخر التغييرات في «\u2068Leaving Book again\u2069» غير محفوظة: Database or disk is full\n\nأتغلق النافذة مع ذلك؟ ستضيع تلك التغييرات.",
  },
};

for (const [lang, words] of Object.entries(unsaved)) {
  test(`a rename whose save fails reads "not saved" until the close flush saves it (${lang})`, () =>
    withApp({ lang }, async (app) => {
      const { page } = app;
      const book = await fixtureBook(app);
      await openBookTab(page, book, "pages", ".designs-tab");
      const allow = await failCommand(page, "save_project", "Database or disk is full");
      await page.locator(".book-title").click();
      await page.locator(".book-title-input").fill("Leaving Book again");
      await page.keyboard.press("Enter");
      const note = page.locator(".book-header .not-saved");
      await note.waitFor();
      await toastShown(page, "Database or disk is full", { kind: "error" });
      assert.deepEqual([await note.locator("span[aria-hidden]").innerText(), await note.getAttribute("title")], [words.note, words.reason]);
      assert.deepEqual(
        (await new AxeBuilder({ page }).include(".book-header").analyze()).violations
          .filter((v) => v.impact === "serious" || v.impact === "critical")
          .map((v) => v.id),
        [],
      );
      assert.equal(await page.evaluate(() => window.__folvynFlush()), words.asked);
      assert.equal((await stored(page, book)).name, "Leaving Book");

      await allow();
      assert.equal(await page.evaluate(() => window.__folvynFlush()), "");
      await note.waitFor({ state: "detached" });
      assert.equal((await stored(page, book)).name, "Leaving Book again");
    }));
}
