// The settings cards of the book tabs hold one form layout at 1280 and 1000 px,
// in English and Arabic: choices in a row never wrap or split a word (they
// become a drop-down when there is no room), the controls of a card's rows
// start at one edge, and a drop-down is wide enough for its chosen text.
// Screenshots of each tab are kept in artifacts/forms-*.png.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { invoke, patient, screenshot, withApp } from "../lib/ui.mjs";
import { openBookTab } from "../lib/booktab.mjs";
import { writePictures } from "../lib/pictures.mjs";

const tabs = [
  ["styles", ".style-tab"],
  ["layout", ".layout-tab"],
  ["border", ".border-tab"],
  ["mono", ".mono-tab"],
  ["cover", ".cover-tab"],
];

/** What breaks the form layout on the page as it is drawn, one sentence each. */
const layoutFaults = (page) =>
  page.evaluate(() => {
    const faults = [];
    const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
    const rtl = document.documentElement.dir === "rtl";
    for (const group of document.querySelectorAll(".segmented")) {
      if (!visible(group)) continue;
      const buttons = [...group.querySelectorAll("button")];
      const tops = new Set(buttons.map((b) => Math.round(b.getBoundingClientRect().top)));
      const names = buttons.map((b) => b.textContent).join(" / ");
      if (tops.size > 1) faults.push(`choices wrap: ${names}`);
      for (const b of buttons) {
        const line = parseFloat(getComputedStyle(b).lineHeight) || 20;
        if (b.getBoundingClientRect().height > line * 1.6 + 16) faults.push(`a choice breaks its words: ${b.textContent}`);
      }
      const box = group.getBoundingClientRect();
      const card = group.closest(".card")?.getBoundingClientRect();
      if (card && (box.left < card.left - 1 || box.right > card.right + 1)) faults.push(`choices leave their card: ${names}`);
    }
    const canvas = document.createElement("canvas").getContext("2d");
    for (const select of document.querySelectorAll("select")) {
      if (!visible(select)) continue;
      const style = getComputedStyle(select);
      canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const text = select.selectedOptions[0]?.textContent ?? "";
      if (select.getBoundingClientRect().width < canvas.measureText(text).width + 28) faults.push(`a drop-down cuts its text: ${text}`);
    }
    for (const card of document.querySelectorAll(".card")) {
      if (!visible(card)) continue;
      const edges = new Set();
      for (const row of card.querySelectorAll(".field-row:not(.wide)")) {
        if (!visible(row) || row.closest(".card") !== card) continue;
        const label = row.querySelector(".field-label").getBoundingClientRect();
        const control = row.querySelector(".field-control").getBoundingClientRect();
        if (control.top >= label.bottom - 1) continue; // stacked below its label: a narrow card
        edges.add(Math.round(rtl ? control.right : control.left));
      }
      if (edges.size > 1) faults.push(`controls of one card start at ${edges.size} places: ${card.querySelector(".card-title")?.textContent}`);
      for (const button of card.querySelectorAll("button")) {
        if (!visible(button) || button.closest(".segmented")) continue;
        const b = button.getBoundingClientRect();
        const c = card.getBoundingClientRect();
        if (b.left < c.left - 1 || b.right > c.right + 1) faults.push(`a button leaves its card: ${button.textContent || button.getAttribute("aria-label")}`);
      }
    }
    return [...new Set(faults)];
  });

for (const lang of ["en", "ar"]) {
  for (const viewport of [{ width: 1280, height: 900 }, { width: 1000, height: 680 }]) {
    test(`the settings cards hold their form at ${viewport.width} px (${lang})`, { timeout: patient(180000) }, () =>
      withApp({ lang, viewport }, async ({ host, page, errors }) => {
        const made = await invoke(page, "create_project", { name: "Form Book", authorId: null });
        const paths = await writePictures(path.join(host.home, "fixture"), ["01-morning-walk", "03-lantern-festival"]);
        const [book] = await invoke(page, "add_pages", { id: made.id, paths });
        const found = [];
        for (const [tab, ready] of tabs) {
          await openBookTab(page, book, tab, ready);
          await page.waitForTimeout(400);
          found.push(...(await layoutFaults(page)).map((f) => `${tab}: ${f}`));
          await screenshot(page, `forms-${tab}-${lang}-${viewport.width}.png`);
        }
        // User text keeps its own direction: English typed in the Arabic interface starts at the left.
        if (lang === "ar") {
          const title = page.locator(".cover-tab textarea").first();
          await openBookTab(page, book, "cover", ".cover-tab");
          await title.fill("A barn owl at dusk");
          assert.equal(await title.evaluate((el) => getComputedStyle(el).direction), "ltr");
        }
        // The design cards: whole page names, and the remove confirmation inside its card.
        await openBookTab(page, book, "pages", ".designs-tab");
        const card = page.locator(".page-card").first();
        // A long name wraps onto more lines and shows whole, and is there in full on hover and to a screen reader.
        const longName = "Giraffe at the waterhole in the early evening light, with two zebras 03";
        const nameField = card.getByRole("textbox", { name: lang === "en" ? "Page name" : "اسم الصفحة" });
        await nameField.fill(longName);
        assert.equal(await nameField.getAttribute("title"), longName);
        assert.ok((await nameField.evaluate((el) => el.clientHeight)) > (await nameField.evaluate((el) => parseFloat(getComputedStyle(el).lineHeight))) * 1.5);
        await card.getByRole("button", { name: lang === "en" ? "Remove page" : "إزالة الصفحة" }).click();
        found.push(
          ...(await page.evaluate(() => {
            const faults = [];
            for (const name of document.querySelectorAll(".page-name"))
              if (name.scrollWidth > name.clientWidth + 1 || name.scrollHeight > name.clientHeight + 1)
                faults.push(`designs: a page name is cut: ${name.value}`);
            for (const card of document.querySelectorAll(".page-card")) {
              const c = card.getBoundingClientRect();
              for (const b of card.querySelectorAll(".card-bar button")) {
                const r = b.getBoundingClientRect();
                if (r.left < c.left - 1 || r.right > c.right + 1) faults.push(`designs: a button leaves its card: ${b.getAttribute("aria-label")}`);
              }
            }
            return faults;
          })),
        );
        await screenshot(page, `forms-designs-${lang}-${viewport.width}.png`);
        assert.deepEqual(found, []);
        assert.deepEqual(errors, []);
      }));
  }
}
