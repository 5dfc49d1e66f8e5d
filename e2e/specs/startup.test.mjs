// Start-up: the remembered language sets the page's language and direction
// before anything is drawn, and the empty library shows its empty state.
import { test } from "node:test";
import assert from "node:assert/strict";
import { openApp, screenshot } from "../lib/ui.mjs";

test("starts in English, left to right, on the home screen", async () => {
  const app = await openApp();
  try {
    const { page } = app;
    await page.getByText("No books yet").waitFor();
    assert.equal(await page.getAttribute("html", "lang"), "en");
    assert.equal(await page.getAttribute("html", "dir"), "ltr");
    assert.equal(await page.locator('img[alt="Folvyn"]').getAttribute("src"), "/brand/folvyn-wordmark.svg");
    assert.equal(await page.locator(".jobs-pill").getAttribute("aria-label"), "Jobs, 0 active");
    assert.equal(await page.evaluate(() => window.localStorage.getItem("quelb.screen")), null);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test("starts in Arabic, right to left, with the Arabic texts and font", async () => {
  const app = await openApp({ lang: "ar" });
  try {
    const { page } = app;
    await page.getByText("لا توجد كتب بعد").waitFor();
    assert.equal(await page.getAttribute("html", "lang"), "ar");
    assert.equal(await page.getAttribute("html", "dir"), "rtl");
    assert.match(await page.evaluate(() => getComputedStyle(document.body).fontFamily), /Noto Sans Arabic/);
    await page.getByRole("button", { name: "المؤلفون" }).waitFor();
    await screenshot(page, "home-ar-empty.png");
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test("an unreadable stored language or screen starts in English on the home screen", async () => {
  const app = await openApp({ lang: "AR" });
  try {
    const { page } = app;
    await page.evaluate(() => window.localStorage.setItem("quelb.screen", '{"kind":"settings"}'));
    await page.reload();
    await page.getByText("No books yet").waitFor();
    assert.equal(await page.getAttribute("html", "dir"), "ltr");
    assert.equal(await page.evaluate(() => window.localStorage.getItem("quelb.screen")), null);
  } finally {
    await app.close();
  }
});
