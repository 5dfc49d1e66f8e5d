// The Style tab against the real back end: a library preset sets the look and
// the art mode in one undoable edit, the look-edited remark, and page titles.
import { test } from "node:test";
import assert from "node:assert/strict";
import { eventually, invoke, withApp } from "../lib/ui.mjs";
import { openBookTab } from "../lib/booktab.mjs";

const openStyles = (page, book) => openBookTab(page, book, "styles", ".style-tab");

const stored = (page, book) => invoke(page, "load_project", { id: book.id });

test("a monochrome preset sets look and mode in one edit, and page titles are set up once", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await invoke(page, "create_project", { name: "Style Book", authorId: null });
    const styles = await invoke(page, "list_styles");
    const mono = styles.find((s) => s.artMode === "monochrome");
    assert.ok(mono, "the library offers a monochrome style");
    await openStyles(page, book);

    await page.getByRole("combobox", { name: "Style" }).selectOption(mono.id);
    await eventually(async () => {
      const b = await stored(page, book);
      return b.style.preset === mono.id && b.artMode === "monochrome" && b.style.prompt === mono.prompt;
    }, 5000, "the preset, look and mode");
    const look = page.getByRole("textbox", { name: "Look" });
    await look.fill(`${mono.prompt} Softer.`);
    await page.getByText("look edited for this book").waitFor();
    await look.fill(`  ${mono.prompt}  `);
    await page.getByText("look edited for this book").waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Set up page titles" }).click();
    await page.getByRole("button", { name: "Set up page titles" }).waitFor({ state: "detached" });
    await eventually(async () => {
      const b = await stored(page, book);
      return (b.textStyles ?? []).filter((s) => s.id === "page-title").length === 1;
    }, 5000, "one page-title style");
    const size = page.getByRole("textbox", { name: "Size" });
    await size.fill("300");
    await size.press("Enter");
    await eventually(async () => (await stored(page, book)).textStyles.find((s) => s.id === "page-title").sizePt === 200, 5000, "a clamped size");
    assert.deepEqual(errors, []);
  }));
