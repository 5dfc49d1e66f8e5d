// Layout at the edges: the smallest window, Arabic drop-down lists, and the
// contrast of hint text on every surface it sits on.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { invoke, makeBooks, patient, screenshot, withApp } from "../lib/ui.mjs";
import { openBookTab } from "../lib/booktab.mjs";
import { writePictures } from "../lib/pictures.mjs";

/**
 * Rectangles of the visible controls of the screen that the jobs pill overlaps;
 * only the part of a control inside the scrolling screen is visible.
 */
const controlsUnderPill = (page) =>
  page.evaluate(() => {
    const pill = document.querySelector(".jobs-pill").getBoundingClientRect();
    const screen = document.querySelector(".screen").getBoundingClientRect();
    const overlaps = (r) =>
      Math.max(r.left, screen.left) < pill.right &&
      Math.min(r.right, screen.right) > pill.left &&
      Math.max(r.top, screen.top) < pill.bottom &&
      Math.min(r.bottom, screen.bottom) > pill.top;
    return [...document.querySelectorAll(".screen :is(button, input, select, textarea, summary)")]
      .filter((el) => el.getClientRects().length > 0 && overlaps(el.getBoundingClientRect()))
      .map((el) => el.getAttribute("aria-label") || el.textContent.trim());
  });

test("at 1000×680 the pager is reachable and the jobs pill covers no control", () =>
  withApp({ viewport: { width: 1000, height: 680 } }, async ({ page }) => {
    await makeBooks(page, 7);
    await page.reload();
    await page.getByText("Page 1 of 2").waitFor();
    assert.deepEqual(await controlsUnderPill(page), [], "at the top");
    const next = page.getByRole("button", { name: "Next page" });
    await next.scrollIntoViewIfNeeded();
    assert.deepEqual(await controlsUnderPill(page), [], "scrolled to the pager");
    const hit = await next.evaluate((button) => {
      const r = button.getBoundingClientRect();
      return button.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
    });
    assert.equal(hit, true, "nothing lies over the pager");
    await next.click();
    await page.getByText("Page 2 of 2").waitFor();
    await screenshot(page, "home-1000x680.png");
  }));

test("in Arabic, drop-down lists lay out by their own text", () =>
  withApp({ lang: "ar" }, async ({ page }) => {
    await page.locator("details.more-options > summary").click();
    await page.getByRole("button", { name: "كتاب فارغ" }).click();
    const trim = page.getByRole("combobox", { name: "مقاس القص (Trim)" });
    await trim.waitFor();
    // A closed list lays out its chosen label in its own direction: 8.5 x 8.5" reads
    // left to right (its inch mark after the digits) with the arrow at that end,
    // while a list showing an Arabic label stays right to left.
    const layout = (select) =>
      select.evaluate((el) => {
        const style = getComputedStyle(el);
        return { direction: style.direction, arrowAtRight: style.backgroundPositionX.startsWith("calc(100%") || style.backgroundPositionX === "right 0.75rem" };
      });
    assert.deepEqual(await layout(trim), { direction: "ltr", arrowAtRight: true });
    assert.deepEqual(await layout(page.getByRole("combobox", { name: "الورق" })), { direction: "rtl", arrowAtRight: false });
    const optionDirs = await trim.evaluate((select) => [...select.options].map((o) => o.dir));
    assert.ok(optionDirs.every((d) => d === "auto"), "the open list lays out each option by its own text");
    await screenshot(page, "empty-book-ar.png");
  }));

test("hint text meets 4.5:1 contrast on the surfaces it sits on", () =>
  withApp({}, async ({ page }) => {
    await invoke(page, "create_author", { name: "Anna" });
    await page.reload();
    await page.getByText("More options").click();
    await page.getByRole("button", { name: "Empty book" }).click();
    await page.getByRole("dialog", { name: "Empty book" }).getByRole("combobox", { name: "Author" }).focus();
    await page.getByRole("listbox").locator("li").nth(1).hover();
    const ratios = await page.evaluate(() => {
      const channels = (colour) => colour.match(/[\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const lin = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
      };
      // The background a text sits on: the nearest opaque one, with translucent layers over it mixed in.
      const backdrop = (el) => {
        const layers = [];
        for (let node = el; node; node = node.parentElement) {
          const c = channels(getComputedStyle(node).backgroundColor);
          const alpha = c.length > 3 ? c[3] : 1;
          if (alpha > 0) layers.push([...c.slice(0, 3), alpha]);
          if (alpha === 1) break;
        }
        let mixed = [9, 9, 11];
        for (const [r, g, b, a] of layers.reverse()) mixed = [r * a + mixed[0] * (1 - a), g * a + mixed[1] * (1 - a), b * a + mixed[2] * (1 - a)];
        return mixed;
      };
      return [...document.querySelectorAll(".hint")]
        .filter((el) => el.getClientRects().length > 0 && !el.closest("[inert]"))
        .map((el) => {
          const [a, b] = [luminance(channels(getComputedStyle(el).color)), luminance(backdrop(el))];
          return { text: el.textContent.slice(0, 40), ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
        });
    });
    assert.ok(ratios.length >= 4, `hints found: ${ratios.length}`);
    for (const { text, ratio } of ratios) assert.ok(ratio >= 4.5, `${text}: ${ratio.toFixed(2)}:1`);
  }));

// Rows of a bar: how many distinct tops its visible children have.
const rowsOf = (locator) =>
  locator.evaluate((bar) => new Set([...bar.children].filter((el) => el.getClientRects().length > 0).map((el) => Math.round(el.getBoundingClientRect().top + el.getBoundingClientRect().height / 2))).size);

test("the book header stays one row at 1000 px, a drawn card keeps its tools on one row at 1400 px, and a slider at its end leaves its + free", { timeout: patient(120000) }, () =>
  withApp({ viewport: { width: 1000, height: 680 } }, async ({ host, page }) => {
    const made = await invoke(page, "create_project", { name: "A book whose name is long enough to crowd the header of its screen", authorId: null });
    const paths = await writePictures(path.join(host.home, "fixture"), ["Owl", "Fox"]);
    const [book] = await invoke(page, "add_pages", { id: made.id, paths });
    await invoke(page, "save_project", { project: { ...book, inkDarkness: 100 } });
    await openBookTab(page, book, "pages", ".designs-tab");
    assert.equal(await rowsOf(page.locator(".book-header")), 1, "the header on one row");

    await page.setViewportSize({ width: 1400, height: 900 });
    await page.locator(".page-card .card-bar").first().waitFor();
    assert.equal(await rowsOf(page.locator(".page-card .card-bar").first()), 1, "the card's tools on one row");

    await openBookTab(page, book, "layout", ".layout-tab");
    const row = page.locator(".step-slider", { hasText: "Darkness" }).locator(".step-slider-row");
    const [knob, plus] = await Promise.all([row.locator(".slider-knob").boundingBox(), row.locator(".step-btn").last().boundingBox()]);
    assert.ok(knob.x + knob.width <= plus.x, `the knob ends at ${knob.x + knob.width}, the + starts at ${plus.x}`);
  }));
