// Edits typed just before the page goes away: a reload sends what waits for
// its autosave first (closing the real window is tested in tests/shell).
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { invoke, withApp } from "../lib/ui.mjs";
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
