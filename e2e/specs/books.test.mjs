// The books home screen against the real catalog: creating an empty book,
// listing and paging, opening, deleting, and outside text shown as text.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { bookTotal, eventually, invoke, openApp, screenshot } from "../lib/ui.mjs";

let app;
let page;
const htmlName = '<b>Bold</b> <img src=x onerror="window.__injected=1">';

before(async () => {
  app = await openApp();
  page = app.page;
});
after(async () => {
  await app?.close();
});

const rows = () => page.locator(".book-row");

test("creates an empty book from its dialog and opens it", async () => {
  await page.getByText("More options").click();
  await page.getByRole("button", { name: "Empty book" }).click();
  const dialog = page.getByRole("dialog", { name: "Empty book" });
  await dialog.waitFor();
  const create = dialog.getByRole("button", { name: "Create book" });
  assert.equal(await create.isDisabled(), true, "no title, no creation");
  await dialog.getByRole("textbox", { name: "Title" }).fill("  Woodland Animals  ");
  await dialog.getByRole("combobox", { name: "Trim size" }).selectOption('8.5 x 11"');
  await dialog.getByRole("button", { name: "Full colour" }).click();
  await create.click();
  await page.locator(".book-title", { hasText: "Woodland Animals" }).waitFor();
  await page.getByText('Created "Woodland Animals" — add pictures on the Designs tab').waitFor();
  const stored = JSON.parse(await page.evaluate(() => window.localStorage.getItem("quelb.screen")));
  assert.equal(stored.kind, "project");
  const book = await invoke(page, "load_project", { id: stored.id });
  assert.deepEqual([book.name, book.trim, book.artMode], ["Woodland Animals", { width: 8.5, height: 11 }, "color"]);

  // The dialog closed and the book opened in one go: one back action leads home.
  await page.evaluate(() => history.back());
  await rows().first().waitFor();
  assert.equal(await page.evaluate(() => window.localStorage.getItem("quelb.screen")), null);
  await rows().first().locator(".book-open").click();
  await page.locator(".book-title", { hasText: "Woodland Animals" }).waitFor();

  await page.reload();
  await page.locator(".book-title", { hasText: "Woodland Animals" }).waitFor();
  await page.getByRole("button", { name: "Back to books" }).click();
  await rows().first().waitFor();
  assert.equal(await page.evaluate(() => window.localStorage.getItem("quelb.screen")), null);
  assert.equal(await rows().count(), 1);
});

test("lists books five to a page and pages through them", async () => {
  await invoke(page, "create_project", { name: htmlName, authorId: null });
  for (let i = 2; i <= 7; i++) await invoke(page, "create_project", { name: `Book ${i}`, authorId: null });
  await page.reload();
  await page.getByText("Page 1 of 2").waitFor();
  assert.equal(await rows().count(), 5);
  assert.equal(await page.getByRole("button", { name: "Previous page" }).isDisabled(), true);
  await screenshot(page, "home.png");
  // Buttons of features not offered yet are disabled and look it: no accent colour.
  const fromJson = page.getByRole("button", { name: "Create from JSON" });
  assert.equal(await fromJson.isDisabled(), true);
  const [background, color] = await fromJson.evaluate((b) => [getComputedStyle(b).backgroundColor, getComputedStyle(b).color]);
  assert.notEqual(background, "rgb(245, 158, 11)", "a disabled primary button drops the accent colour");
  assert.equal(color, "rgb(124, 124, 133)");
  await page.getByRole("button", { name: "Next page" }).click();
  await page.getByText("Page 2 of 2").waitFor();
  await eventually(async () => (await rows().count()) === 3, 5000, "three rows on page 2");
  assert.equal(await page.getByRole("button", { name: "Next page" }).isDisabled(), true);
  await page.getByRole("button", { name: "Previous page" }).click();
  await page.getByText("Page 1 of 2").waitFor();
});

test("shows a book name holding HTML as literal text", async () => {
  const row = rows().filter({ hasText: "<b>Bold</b>" });
  if ((await row.count()) === 0) await page.getByRole("button", { name: "Next page" }).click();
  await row.first().waitFor();
  const name = row.first().locator(".book-name");
  assert.equal(await name.textContent(), htmlName);
  assert.equal(await name.locator("b, img").count(), 0);
  assert.equal(await page.evaluate(() => window.__injected), undefined);
  await row.first().locator(".book-open").click();
  const title = page.locator(".book-title");
  await title.waitFor();
  assert.equal(await title.textContent(), htmlName);
  assert.equal(await title.locator("b, img").count(), 0);
  await page.getByRole("button", { name: "Back to books" }).click();
  await page.getByText("Page 1 of 2").waitFor();
});

test("deletes after confirmation, and adopts the last page when its rows are gone", async () => {
  assert.equal(await bookTotal(page), 8);
  const first = rows().first();
  await first.hover();
  await first.getByRole("button", { name: "Delete book" }).click();
  await first.getByText("Delete for good?").waitFor();
  // Asking on another row moves the question there.
  const second = rows().nth(1);
  await second.hover();
  await second.getByRole("button", { name: "Delete book" }).click();
  assert.equal(await page.getByText("Delete for good?").count(), 1);
  await second.getByRole("button", { name: "Cancel" }).click();
  assert.equal(await page.getByText("Delete for good?").count(), 0);
  assert.equal(await bookTotal(page), 8);

  await page.getByRole("button", { name: "Next page" }).click();
  await page.getByText("Page 2 of 2").waitFor();
  for (let left = 3; left > 0; left--) {
    const row = rows().first();
    await row.hover();
    await row.getByRole("button", { name: "Delete book" }).click();
    await row.getByRole("button", { name: "Delete" }).click();
    await page.getByText("Book deleted").first().waitFor();
    await eventually(async () => (await bookTotal(page)) === 5 + left - 1, 5000, "the deletion");
    if (left > 1) await eventually(async () => (await rows().count()) === left - 1, 5000, "one row fewer");
  }
  // Five books remain: one page, shown without a pager.
  await eventually(async () => (await rows().count()) === 5, 5000, "page 1 adopted");
  assert.equal(await page.getByText(/Page \d of \d/).count(), 0);
  assert.deepEqual(app.errors, []);
});
