// The interface by keyboard: every sheet is modal, every Tab stop shows the
// accent focus ring, Tab starts at the header, and the focus never drops to the
// page body when the focused control goes away.
import { test } from "node:test";
import assert from "node:assert/strict";
import { accentRing, eventually, focused, invoke, makeBooks, toastShown, withApp } from "../lib/ui.mjs";

// Each sheet of the interface: how to reach its opener and the dialog's name.
const sheets = [
  { name: "Authors", opener: (page) => page.getByRole("button", { name: "Authors" }) },
  {
    name: "Empty book",
    opener: async (page) => {
      await page.getByText("More options").click();
      return page.getByRole("button", { name: "Empty book" });
    },
  },
  { name: "Background jobs", opener: (page) => page.locator(".jobs-pill") },
];

/** Focusable controls outside `dialogName` that the keyboard or pointer could still reach. */
const reachableBehind = (page, dialogName) =>
  page.evaluate((name) => {
    const dialog = document.querySelector(`[role=dialog][aria-label="${name}"]`);
    const controls = [...document.querySelectorAll("button, input, select, textarea, summary, a[href]")];
    return controls
      .filter((el) => !dialog.contains(el) && !el.closest("[inert]") && el.tabIndex >= 0 && el.getClientRects().length > 0)
      .map((el) => el.getAttribute("aria-label") || el.textContent.trim());
  }, dialogName);

for (const sheet of sheets) {
  test(`the ${sheet.name} sheet is modal for the keyboard`, () =>
    withApp({}, async ({ page, errors }) => {
      await page.getByText("No books yet").waitFor();
      const opener = await sheet.opener(page);
      await opener.focus();
      const openerText = (await focused(page)).text;
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: sheet.name });
      await dialog.waitFor();
      await eventually(async () => (await focused(page)).inDialog === sheet.name, 3000, "the focus in the sheet");
      assert.deepEqual(await reachableBehind(page, sheet.name), [], "everything behind the sheet is inert");

      // Tab and Shift+Tab go round inside the sheet, each stop with the accent ring.
      const stops = [];
      for (let i = 0; i < 60; i++) {
        await page.keyboard.press("Tab");
        const now = await focused(page);
        assert.equal(now.inDialog, sheet.name, `Tab ${i + 1} stays in the sheet (at ${now.text})`);
        assert.equal(now.ring, accentRing, `the ring on ${now.text}`);
        if (stops.includes(now.id)) break;
        stops.push(now.id);
      }
      assert.ok(stops.length < 60, "Tab came round to the first stop again");
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press("Shift+Tab");
        assert.equal((await focused(page)).inDialog, sheet.name);
      }

      await page.keyboard.press("Escape");
      await eventually(async () => (await page.locator('.sheet-layer[data-state="open"]').count()) === 0, 3000, "the sheet to close");
      assert.equal((await focused(page)).text, openerText, "the focus is back on the opener");
      assert.deepEqual(errors, []);
    }));
}

test("Escape inside the author picker closes only its list, then the sheet", () =>
  withApp({}, async ({ page }) => {
    await invoke(page, "create_author", { name: "Anna" });
    await page.getByText("More options").click();
    await page.getByRole("button", { name: "Empty book" }).click();
    const dialog = page.getByRole("dialog", { name: "Empty book" });
    await dialog.getByRole("combobox", { name: "Author" }).focus();
    await dialog.getByRole("listbox", { name: "Authors" }).waitFor();
    await page.keyboard.press("Escape");
    assert.equal(await dialog.getByRole("listbox").count(), 0);
    assert.equal(await page.locator('.sheet-layer[data-state="open"]').count(), 1);
    await page.keyboard.press("Escape");
    await eventually(async () => (await page.locator('.sheet-layer[data-state="open"]').count()) === 0, 3000, "the sheet to close");
  }));

test("with a new name typed, the author picker highlights its Create option, and only that one", () =>
  withApp({}, async ({ page }) => {
    await invoke(page, "create_author", { name: "Anna" });
    await page.getByText("More options").click();
    await page.getByRole("button", { name: "Empty book" }).click();
    const dialog = page.getByRole("dialog", { name: "Empty book" });
    const field = dialog.getByRole("combobox", { name: "Author" });
    await field.focus();
    await dialog.getByRole("listbox", { name: "Authors" }).waitFor();
    await page.keyboard.type("Mira Lee");
    // What the eye takes for the highlight: the accent ring or an accent text.
    const accented = () =>
      dialog.locator("[role=option]").evaluateAll((options) =>
        options
          .filter((li) => {
            const style = getComputedStyle(li);
            return style.boxShadow.includes("rgb(245, 158, 11)") || style.color === "rgb(245, 158, 11)";
          })
          .map((li) => li.textContent),
      );
    await eventually(async () => (await accented()).length === 1, 3000, "one highlighted option");
    assert.deepEqual(await accented(), ["Create “\u2068Mira Lee\u2069”"]);
    const active = await field.getAttribute("aria-activedescendant");
    assert.equal(await dialog.locator(`[id="${active}"]`).textContent(), "Create “\u2068Mira Lee\u2069”");
    await page.keyboard.press("Enter");
    await eventually(async () => (await field.inputValue()) === "Mira Lee", 5000, "the new author chosen");
  }));

test("every Tab stop of the home screen and the empty-book dialog shows the accent ring, the selected option included", () =>
  withApp({}, async ({ page }) => {
    await makeBooks(page, 6);
    await page.reload();
    await page.getByText("Page 1 of 2").waitFor();
    await page.locator("details.more-options").evaluate((details) => (details.open = true));
    const seen = [];
    const ids = [];
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press("Tab");
      const now = await focused(page);
      if (now.body || ids.includes(now.id)) break;
      assert.equal(now.ring, accentRing, `the ring on ${now.text}`);
      ids.push(now.id);
      seen.push(now.text);
    }
    for (const expected of ["AI log", "Styles", "Settings", "More options", "Empty book", "Authors", "Book ", "Delete book", "Next page", "Jobs, 0 active"])
      assert.ok(seen.some((text) => text.startsWith(expected)), `${expected} is a Tab stop: ${seen.join(" | ")}`);
    assert.equal(seen[0], "AI log", "the first stop is the screen's own header, not the jobs pill");
    assert.equal(seen[seen.length - 1], "Jobs, 0 active", "the jobs pill comes last");

    await page.getByRole("button", { name: "Empty book" }).click();
    const dialog = page.getByRole("dialog", { name: "Empty book" });
    await dialog.getByRole("button", { name: "Line art" }).focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    const selected = await focused(page);
    assert.equal(selected.text, "Line art");
    assert.equal(selected.ring, accentRing);
    const offset = await dialog.getByRole("button", { name: "Line art" }).evaluate((b) => getComputedStyle(b).outlineOffset);
    assert.notEqual(offset, "0px", "the ring stands off the accent-coloured option");
  }));

test("Tab starts at the header, and the focus never drops to the page body", () =>
  withApp({}, async ({ page }) => {
    await makeBooks(page, 2);
    await page.reload();
    const row = page.locator(".book-row", { hasText: "Book 1" });
    await row.locator(".book-open").click();
    await page.locator(".book-title", { hasText: "Book 1" }).waitFor();
    // A fresh page on the remembered book: the focus starts on the open tab, not on the body.
    await page.reload();
    await page.locator(".book-title", { hasText: "Book 1" }).waitFor();
    await eventually(async () => !(await focused(page)).body, 3000, "the focus on the open tab");
    await page.getByRole("button", { name: "Back to books" }).first().focus();
    const first = await focused(page);
    assert.equal(first.text, "Back to books");
    assert.equal(first.inHeader, true);

    // Leaving the book: the focus lands on the book's row, not on the body.
    await page.keyboard.press("Enter");
    await eventually(async () => (await focused(page)).text?.startsWith("Book 1"), 5000, "the focus on the row");

    // Deleting by keyboard: the focus moves on with each control that goes away.
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).text, "Delete book");
    await page.keyboard.press("Enter");
    await eventually(async () => !(await focused(page)).body, 3000, "the focus after asking");
    assert.equal((await focused(page)).text, "Delete");
    await page.keyboard.press("Enter");
    await toastShown(page, "Book deleted");
    await eventually(async () => (await page.locator(".book-row").count()) === 1, 5000, "the row to go");
    const after = await focused(page);
    assert.equal(after.body, false, "the focus stayed on the page's controls");
    assert.ok(after.text.startsWith("Book 2"), `focus on ${after.text}`);
  }));

// Each screen change by keyboard: the opener, and the control or heading the focus must land on
// (never the jobs pill, which is all that is left of the window while a screen loads).
const screenChanges = [
  { name: "opening a book", opener: (page) => page.locator(".book-row", { hasText: "Book 1" }).locator(".book-open"), lands: /^Designs/ },
  { name: "Settings", opener: (page) => page.getByRole("button", { name: "Settings", exact: true }), lands: /^Settings$/ },
  { name: "Styles", opener: (page) => page.getByRole("button", { name: "Styles", exact: true }), lands: /^Styles$/ },
  { name: "Research", opener: (page) => page.getByRole("button", { name: "Research", exact: true }), lands: /^Market research$/ },
  {
    name: "Open the Cover tab in the publishing sheet",
    opener: async (page) => {
      // A new book has no front cover: the sheet links its Cover tab beside that refusal.
      await page.locator(".book-row", { hasText: "Book 1" }).locator(".book-open").click();
      await page.locator(".book-tab", { hasText: "Export" }).click();
      await page.getByRole("button", { name: "Publish with KDP" }).click();
      const link = page.locator(".publish-blockers").getByRole("button", { name: "Open the Cover tab" }).first();
      await link.waitFor({ timeout: 15000 });
      return link;
    },
    lands: /^Cover$/,
  },
];

test("after every screen change the focus is on the new screen's heading or open tab", () =>
  withApp({}, async ({ page, errors }) => {
    await makeBooks(page, 1);
    await page.reload();
    for (const change of screenChanges) {
      await page.locator(".book-rows").waitFor();
      const opener = await change.opener(page);
      if ((await opener.count()) === 0 && change.name === "Research") continue; // no research browser on this machine
      await opener.focus();
      await page.keyboard.press("Enter");
      await eventually(async () => change.lands.test((await focused(page)).text ?? ""), 10000, `the focus after ${change.name}`);
      await page.evaluate(() => window.localStorage.removeItem("quelb.screen"));
      await page.reload();
    }
    assert.deepEqual(errors, []);
  }));

// Settings opened from a book's header, by keyboard, in each language and window size: the focus
// lands in Settings (never on the jobs pill), and Back closes it to the home screen, as Settings always does.
const fromBook = {
  en: { opener: "API keys and models", settings: "Settings", back: "Back" },
  ar: { opener: "مفاتيح API والنماذج", settings: "الإعدادات", back: "رجوع" },
};
for (const lang of ["en", "ar"]) {
  test(`Settings opened from a book takes the focus, and Back closes it to the home screen (${lang})`, () =>
    withApp({ lang }, async ({ page, errors }) => {
      const n = fromBook[lang];
      const [book] = await makeBooks(page, 1);
      for (const size of [{ width: 1280, height: 800 }, { width: 1000, height: 680 }]) {
        const where = `${lang} ${size.width}×${size.height}`;
        await page.setViewportSize(size);
        await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), book.id);
        await page.reload();
        await page.locator(".designs-tab").waitFor();
        await page.getByRole("button", { name: n.opener }).focus();
        await page.keyboard.press("Enter");
        await page.locator(".settings-screen").waitFor();
        await eventually(async () => (await focused(page)).text === n.settings, 10000, `the focus on the Settings heading (${where})`);
        await page.keyboard.press("Shift+Tab");
        assert.equal((await focused(page)).text, n.back, `the keyboard goes on from the heading (${where})`);
        await page.keyboard.press("Enter");
        await page.locator(".settings-screen").waitFor({ state: "detached" });
        assert.equal(await page.locator(".book-screen").count(), 0, `Settings closes to the home screen (${where})`);
      }
      assert.deepEqual(errors, []);
    }));
}

test("a pressed button that turns disabled leaves the focus beside it, and gets it back once enabled", () =>
  withApp({}, async ({ page }) => {
    await page.getByText("No books yet").waitFor();
    await page.getByRole("button", { name: "Authors" }).click();
    const sheet = page.getByRole("dialog", { name: "Authors" });
    await sheet.waitFor();
    // A button that disables itself when pressed, as a busy one does.
    await page.evaluate(() => {
      const field = document.querySelector('[role=dialog] input');
      const button = document.createElement('button');
      button.textContent = 'Busy for a moment';
      button.addEventListener('click', () => {
        button.disabled = true;
        setTimeout(() => (button.disabled = false), 600);
      });
      field.after(button);
    });
    await sheet.getByRole("button", { name: "Busy for a moment" }).focus();
    await page.keyboard.press("Enter");
    await eventually(async () => { const f = await focused(page); return !f.body && f.text !== "Busy for a moment"; }, 3000, "the focus beside the disabled button");
    await eventually(async () => (await focused(page)).text === "Busy for a moment", 5000, "the focus back on the button");
  }));
