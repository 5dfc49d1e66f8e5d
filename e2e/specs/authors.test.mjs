// The authors dialog against the real catalog: create, rename and delete, and a
// list that cannot be read. Every test starts on its own host.
import { test } from "node:test";
import assert from "node:assert/strict";
import { eventually, failCommand, invoke, withApp } from "../lib/ui.mjs";

const authors = (page) => invoke(page, "list_authors");

test("creates, renames and deletes an author", () =>
  withApp({}, async ({ page }) => {
    await page.getByRole("button", { name: "Authors" }).click();
    const sheet = page.getByRole("dialog", { name: "Authors" });
    await sheet.getByText("No authors yet.", { exact: false }).waitFor();
    const create = sheet.getByRole("button", { name: "Create author" });
    assert.equal(await create.isDisabled(), true);
    await sheet.getByPlaceholder("Author or pen name").fill("Anna");
    await create.click();
    const name = sheet.getByRole("textbox", { name: "Name for Anna" });
    await name.waitFor();
    assert.equal(await sheet.getByPlaceholder("Author or pen name").inputValue(), "");
    await sheet.getByText("0 linked books").waitFor();

    const save = sheet.getByRole("button", { name: "Save name" });
    await name.fill("  Anna  ");
    assert.equal(await save.isDisabled(), true, "only blanks differ");
    await name.fill("Anna Lee");
    await save.click();
    await sheet.getByRole("textbox", { name: "Name for Anna Lee" }).waitFor();
    assert.deepEqual((await authors(page)).map((a) => a.name), ["Anna Lee"]);

    await sheet.getByRole("button", { name: "Delete" }).click();
    await sheet.getByText("No authors yet.", { exact: false }).waitFor();
    assert.deepEqual(await authors(page), []);
  }));

test("an author with books cannot be deleted, and the home screen shows the author", () =>
  withApp({}, async ({ page, errors }) => {
    const author = await invoke(page, "create_author", { name: "Sam Reed" });
    await invoke(page, "create_project", { name: "Sam's book", authorId: author.id });
    await page.reload();
    await page.locator(".book-row", { hasText: "Sam Reed" }).waitFor();
    await page.getByRole("button", { name: "Authors" }).click();
    const sheet = page.getByRole("dialog", { name: "Authors" });
    await sheet.getByText("1 linked book", { exact: true }).waitFor();
    assert.equal(await sheet.getByRole("button", { name: "Delete" }).isDisabled(), true);
    await sheet.getByText("Reassign this author’s books before deleting.").waitFor();

    // Renaming reaches the book rows through the authors-changed event.
    await sheet.getByRole("textbox", { name: "Name for Sam Reed" }).fill("Samantha Reed");
    await sheet.getByRole("button", { name: "Save name" }).click();
    await page.keyboard.press("Escape");
    await eventually(async () => (await page.locator(".book-row", { hasText: "Samantha Reed" }).count()) === 1, 5000, "the renamed author on the row");
    assert.deepEqual(errors, []);
  }));

test("a list of authors that cannot be read shows the error with Retry, not an empty list", () =>
  withApp({}, async ({ page }) => {
    const letThrough = await failCommand(page, "list_authors", "database is locked");
    await page.getByRole("button", { name: "Authors" }).click();
    const sheet = page.getByRole("dialog", { name: "Authors" });
    await sheet.getByText("database is locked").waitFor();
    assert.equal(await sheet.getByText("No authors yet.", { exact: false }).count(), 0);
    await letThrough();
    await sheet.getByRole("button", { name: "Retry" }).click();
    await sheet.getByText("No authors yet.", { exact: false }).waitFor();
    assert.equal(await sheet.getByText("database is locked").count(), 0);
  }));
