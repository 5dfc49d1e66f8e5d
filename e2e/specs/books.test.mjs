// The books home screen against the real catalog: creating an empty book,
// listing and paging, opening, deleting, outside text shown as text, and what
// the screen does when the library or a creation step fails. Every test starts
// on its own host with the books it needs.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { rename, writeFile } from "node:fs/promises";
import { writePictures } from "../lib/pictures.mjs";
import { bookTotal, eventually, failCommand, focused, invoke, makeBooks, screenshot, toastShown, withApp } from "../lib/ui.mjs";

const htmlName = '<b>Bold</b> <img src=x onerror="window.__injected=1">';
const rows = (page) => page.locator(".book-row");

async function openEmptyBookDialog(page) {
  await page.getByText("More options").click();
  await page.getByRole("button", { name: "Empty book" }).click();
  const dialog = page.getByRole("dialog", { name: "Empty book" });
  await dialog.waitFor();
  return dialog;
}

// Every frame drawn between "Create book" and the book screen shows a screen with something on it:
// the home screen, "Loading book…" or the book. An empty frame is the dark background alone, the
// black flash a new book used to open with while the book screen's code was still being fetched.
test("creating a book never shows an empty screen on the way to the book", () =>
  withApp({}, async ({ page, errors }) => {
    const dialog = await openEmptyBookDialog(page);
    await dialog.getByRole("textbox", { name: "Title" }).fill("Night Owls");
    await page.evaluate(() => {
      const seen = (window.__frames = { drawn: 0, empty: 0 });
      const tick = () => {
        const screen = document.querySelector(".app-root > .screen");
        const shown = screen !== null && screen.getBoundingClientRect().height > 0 && screen.textContent.trim() !== "";
        seen.drawn += 1;
        if (!shown) seen.empty += 1;
        if (!document.querySelector(".book-screen .book-title")) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await dialog.getByRole("button", { name: "Create book" }).click();
    await page.locator(".book-title", { hasText: "Night Owls" }).waitFor();
    const frames = await page.evaluate(() => window.__frames);
    assert.ok(frames.drawn > 1, `frames were sampled: ${frames.drawn}`);
    assert.equal(frames.empty, 0, `${frames.empty} of ${frames.drawn} frames showed an empty screen`);
    assert.deepEqual(errors, []);
  }));

test("creates an empty book from its dialog and opens it", () =>
  withApp({}, async ({ page }) => {
    const dialog = await openEmptyBookDialog(page);
    const create = dialog.getByRole("button", { name: "Create book" });
    assert.equal(await create.isDisabled(), true, "no title, no creation");
    await dialog.getByRole("textbox", { name: "Title" }).fill("  Woodland Animals  ");
    await dialog.getByRole("combobox", { name: "Trim size" }).selectOption('8.5 x 11"');
    await dialog.getByRole("button", { name: "Full colour" }).click();
    await create.click();
    await page.locator(".book-title", { hasText: "Woodland Animals" }).waitFor();
    await toastShown(page, 'Created "\u2068Woodland Animals\u2069" — add pictures on the Designs tab');
    const stored = JSON.parse(await page.evaluate(() => window.localStorage.getItem("quelb.screen")));
    assert.equal(stored.kind, "project");
    const book = await invoke(page, "load_project", { id: stored.id });
    assert.deepEqual([book.name, book.trim, book.artMode], ["Woodland Animals", { width: 8.5, height: 11 }, "color"]);

    // The dialog closed and the book opened in one go: one back action leads home.
    await page.evaluate(() => history.back());
    await rows(page).first().waitFor();
    assert.equal(await page.evaluate(() => window.localStorage.getItem("quelb.screen")), null);
    await rows(page).first().locator(".book-open").click();
    await page.locator(".book-title", { hasText: "Woodland Animals" }).waitFor();

    await page.reload();
    await page.locator(".book-title", { hasText: "Woodland Animals" }).waitFor();
    await page.getByRole("button", { name: "Back to books" }).click();
    await rows(page).first().waitFor();
    assert.equal(await page.evaluate(() => window.localStorage.getItem("quelb.screen")), null);
    assert.equal(await rows(page).count(), 1);
  }));

test("a creation whose later step fails leaves one book, says which step failed, and finishes on the next press", () =>
  withApp({}, async ({ page, errors }) => {
    const dialog = await openEmptyBookDialog(page);
    await dialog.getByRole("textbox", { name: "Title" }).fill("Sea Creatures");
    await dialog.getByRole("button", { name: "Greyscale" }).click();
    const letThrough = await failCommand(page, "save_project", "the disk is full");
    const create = dialog.getByRole("button", { name: "Create book" });
    await create.click();
    await page
      .locator(".toast-error", {
        hasText: 'The book "\u2068Sea Creatures\u2069" was made, but saving its print setup failed: the disk is full. Press Create book again to finish it.',
      })
      .waitFor();
    assert.equal(await bookTotal(page), 1);
    // The list behind the dialog was read again and shows the book.
    await rows(page).filter({ hasText: "Sea Creatures" }).waitFor({ state: "attached" });
    await eventually(async () => !(await create.isDisabled()), 5000, "the button to be usable again");

    await create.click();
    await page.locator(".toast-error").first().waitFor(); // still failing: no second book
    await eventually(async () => !(await create.isDisabled()), 5000, "the second attempt to end");
    assert.equal(await bookTotal(page), 1);

    await letThrough();
    await create.click();
    await page.locator(".book-title", { hasText: "Sea Creatures" }).waitFor();
    assert.equal(await bookTotal(page), 1);
    const { items } = await invoke(page, "list_projects", { page: 0, pageSize: 5 });
    assert.equal((await invoke(page, "load_project", { id: items[0].id })).artMode, "grayscale");
    assert.deepEqual(errors, []);
  }));

test("a failed library load shows the error with Retry, not an empty library", () =>
  withApp({ before: (page) => failCommand(page, "list_projects", "database is locked") }, async ({ page, prepared: letThrough }) => {
    const alert = page.locator(".book-list [role=alert]");
    await alert.getByText("Cannot read the library: database is locked").waitFor();
    assert.equal(await page.getByText("No books yet").count(), 0);
    await letThrough();
    await alert.getByRole("button", { name: "Retry" }).click();
    await page.getByText("No books yet").waitFor();
    assert.equal(await alert.count(), 0);
  }));

test("actions that do nothing yet are not offered", () =>
  withApp({}, async ({ page }) => {
    await page.getByText("No books yet").waitFor();
    await page.getByText("More options").click();
    const buttons = await page.locator(".screen button").evaluateAll((list) => list.filter((b) => b.disabled).map((b) => b.textContent));
    assert.deepEqual(buttons, []);
  }));

test("lists books five to a page, pages through them, and comes back from a book to the same page", () =>
  withApp({}, async ({ page }) => {
    await makeBooks(page, 7);
    await page.reload();
    await page.getByText("Page 1 of 2").waitFor();
    assert.equal(await rows(page).count(), 5);
    assert.equal(await page.getByRole("button", { name: "Previous page" }).isDisabled(), true);
    await screenshot(page, "home.png");
    await page.getByRole("button", { name: "Next page" }).click();
    await page.getByText("Page 2 of 2").waitFor();
    await eventually(async () => (await rows(page).count()) === 2, 5000, "two rows on page 2");
    assert.equal(await page.getByRole("button", { name: "Next page" }).isDisabled(), true);

    const name = await rows(page).last().locator(".book-name").textContent();
    await rows(page).last().locator(".book-open").click();
    await page.locator(".book-title", { hasText: name }).waitFor();
    await page.getByRole("button", { name: "Back to books" }).click();
    await page.getByText("Page 2 of 2").waitFor();
    await eventually(async () => (await focused(page)).text?.startsWith(name), 5000, "the focus on the book's row");

    await page.getByRole("button", { name: "Previous page" }).click();
    await page.getByText("Page 1 of 2").waitFor();
  }));

test("shows a book name holding HTML as literal text", () =>
  withApp({}, async ({ page }) => {
    await invoke(page, "create_project", { name: htmlName, authorId: null });
    await page.reload();
    const row = rows(page).filter({ hasText: "<b>Bold</b>" });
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
  }));

test("deletes after confirmation, and adopts the last page when its rows are gone", () =>
  withApp({}, async ({ page, errors }) => {
    await makeBooks(page, 8);
    await page.reload();
    await page.getByText("Page 1 of 2").waitFor();
    const first = rows(page).first();
    await first.hover();
    await first.getByRole("button", { name: "Delete book" }).click();
    await first.getByText("Delete for good?").waitFor();
    // Asking on another row moves the question there.
    const second = rows(page).nth(1);
    await second.hover();
    await second.getByRole("button", { name: "Delete book" }).click();
    assert.equal(await page.getByText("Delete for good?").count(), 1);
    await second.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await page.getByText("Delete for good?").count(), 0);
    assert.equal(await bookTotal(page), 8);

    await page.getByRole("button", { name: "Next page" }).click();
    await page.getByText("Page 2 of 2").waitFor();
    for (let left = 3; left > 0; left--) {
      const row = rows(page).first();
      await row.hover();
      await row.getByRole("button", { name: "Delete book" }).click();
      await row.getByRole("button", { name: "Delete" }).click();
      await toastShown(page, "Book deleted");
      await eventually(async () => (await bookTotal(page)) === 5 + left - 1, 5000, "the deletion");
      if (left > 1) await eventually(async () => (await rows(page).count()) === left - 1, 5000, "one row fewer");
    }
    // Five books remain: one page, shown without a pager.
    await eventually(async () => (await rows(page).count()) === 5, 5000, "page 1 adopted");
    assert.equal(await page.getByText(/Page \d of \d/).count(), 0);
    assert.deepEqual(errors, []);
  }));

const backupSaid = {
  en: {
    more: "More options",
    backups: "Backups",
    now: "Back up now",
    waiting: /^3 books waiting to be backed up to .*backups · last backup just now$/,
    failed: /^Backing up failed — .*\(and 2 more books\)$/,
    all: "Back up all books",
    upToDate: /^All 1 book backed up to .*backups · /,
    allFailed: /^Saving all books in one ZIP failed: /,
  },
  ar: {
    more: "خيارات أخرى",
    backups: "النسخ الاحتياطية",
    now: "نسخ احتياطي الآن",
    waiting: /^3 كتب بانتظار النسخ إلى .*backups · آخر نسخ الآن$/,
    failed: /^تعذّر النسخ الاحتياطي — .*\(ومعه كتابان آخران\)$/,
    all: "نسخ كل الكتب",
    upToDate: /backups/,
    allFailed: /^تعذّر حفظ كل الكتب في ملف ZIP واحد: /,
  },
};

for (const lang of ["en", "ar"]) {
  test(`Back up now that fails for three books says so in the status line at once, not at the next poll (${lang})`, () =>
    withApp({ lang }, async ({ page, host, errors }) => {
      const n = backupSaid[lang];
      const folder = path.join(host.home, "backups");
      const books = [];
      for (const i of [1, 2, 3]) {
        const made = await invoke(page, "create_project", { name: `Zoo ${i}`, authorId: null });
        const paths = await writePictures(path.join(host.home, `in${i}`), [`Yak ${i}`]);
        books.push((await invoke(page, "add_pages", { id: made.id, paths }))[0]);
      }
      await invoke(page, "set_backup_folder", { folder });
      // The pass that choosing the folder starts has backed every book up.
      await eventually(
        async () => {
          const status = await invoke(page, "backup_status");
          return status.lastRun && status.pending === 0 && !status.lastError;
        },
        30000,
        "the first backup",
      );
      // Each book changed since, its picture out of its folder: none can be packed.
      for (const book of books) {
        const art = path.join(await invoke(page, "project_folder", { id: book.id }), "art");
        await rename(path.join(art, book.pages[0].file), path.join(host.home, `${book.id}.png`));
        await invoke(page, "save_project", { project: { ...book, name: `${book.name} again` } });
      }
      await page.reload();
      await page.getByText(n.more, { exact: true }).click();
      await page.getByText(n.backups, { exact: true }).click();
      await page.locator(".backup-line").getByText(n.waiting).waitFor();

      const toasts = await page.evaluate(() => window.__toastsShown.length);
      await page.getByRole("button", { name: n.now }).click();
      await page.waitForFunction((from) => window.__toastsShown.length > from, toasts);
      // Read in the same turn as the toast: the answer's failure, before any poll could bring it.
      const [toast, shown, warned] = await page.evaluate((from) => {
        const status = document.querySelector(".backup-line");
        return [window.__toastsShown[from], status.textContent, status.classList.contains("warn")];
      }, toasts);
      assert.match(toast, n.failed);
      assert.deepEqual([shown, warned], [toast, true]);
      assert.deepEqual(errors, []);
    }));
}

for (const lang of ["en", "ar"]) {
  test(`Back up all books that fails takes the status line's check mark away (${lang})`, () =>
    withApp({ lang }, async ({ page, host, errors }) => {
      const n = backupSaid[lang];
      const made = await invoke(page, "create_project", { name: "Zoo", authorId: null });
      await invoke(page, "add_pages", { id: made.id, paths: await writePictures(path.join(host.home, "in"), ["Yak"]) });
      await invoke(page, "set_backup_folder", { folder: path.join(host.home, "backups") });
      await eventually(
        async () => {
          const status = await invoke(page, "backup_status");
          return status.lastRun && status.pending === 0 && !status.lastError;
        },
        30000,
        "the first backup",
      );
      await page.reload();
      await page.getByText(n.more, { exact: true }).click();
      await page.getByText(n.backups, { exact: true }).click();
      const line = page.locator(".backup-line");
      await line.getByText(n.upToDate).waitFor();
      assert.equal(await line.evaluate((el) => el.classList.contains("warn")), false);
      // A ZIP that cannot be written: its folder is a file.
      await writeFile(path.join(host.home, "not-a-folder"), "x");
      await host.queueDialogAnswers([path.join(host.home, "not-a-folder", "all.zip")]);
      await page.getByRole("button", { name: n.all }).click();
      await line.getByText(n.allFailed).waitFor();
      assert.equal(await line.evaluate((el) => el.classList.contains("warn")), true);
      assert.deepEqual(errors, []);
    }));
}
