// The AI activity sheet over a log written as the back end writes it: totals,
// the kind filter, prompts, the price table and clearing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { eventually, invoke, screenshot, toastShown, withApp } from "../lib/ui.mjs";

const entries = [
  {
    id: "e1",
    at: "2026-01-02T03:04:05Z",
    kind: "image",
    provider: "gemini",
    model: "gemini-3-pro-image-preview",
    bookId: "b1",
    bookName: "Woodland",
    pageName: "Fox",
    prompt: "A fox in a forest, clean outlines",
    ok: true,
    ms: 12345,
    width: 1024,
    height: 1536,
    bytes: 4096,
  },
  {
    id: "e2",
    at: "2026-01-02T03:05:00Z",
    kind: "text",
    provider: "open-ai",
    model: "gpt-5.1",
    bookName: "Woodland",
    bookId: "b1",
    ok: false,
    error: "Planning failed (429 Too Many Requests): slow down",
  },
  {
    id: "e3",
    at: "2026-01-02T03:06:00Z",
    kind: "vision",
    provider: "gemini",
    model: "gemini-3.1-pro-preview",
    ok: true,
    usage: { inputTokens: 1000, outputTokens: 500 },
  },
];

async function writeLog(host) {
  await writeFile(path.join(host.appData, "ai-log.jsonl"), entries.map((e) => JSON.stringify(e)).join("\n") + "\n");
}

const tile = (sheet, label) => sheet.locator(".stat-tile", { hasText: label }).locator(".stat-value");

test("filters the log, shows a prompt, edits prices and clears the log", () =>
  withApp({}, async ({ page, host, errors }) => {
    await writeLog(host);
    await page.getByRole("button", { name: "AI log" }).click();
    const sheet = page.getByRole("dialog", { name: "AI activity" });
    await sheet.locator(".ai-entry").first().waitFor();
    assert.equal(await sheet.locator(".ai-entry").count(), 3);
    assert.equal(await tile(sheet, "Requests").innerText(), "3");
    assert.equal(await tile(sheet, "Failed").innerText(), "1");
    assert.equal(await tile(sheet, "Images").innerText(), "1");
    // The image at the table's flat rate plus the vision tokens: 0.134 + 0.002 + 0.006.
    assert.equal(await tile(sheet, "Estimated spend").innerText(), "$0.14");
    const fox = sheet.locator('[data-entry-id="e1"]');
    for (const part of ["Fox", "Woodland", "1024×1536", "4 KB", "12.3s", "2026-01-02 03:04:05"]) await fox.getByText(part, { exact: true }).waitFor();
    await sheet.locator('[data-entry-id="e3"]').getByText("1000→500 tok").waitFor();

    await sheet.getByRole("button", { name: "Failed" }).click();
    assert.equal(await sheet.locator(".ai-entry").count(), 1);
    await sheet.getByText("Planning failed (429 Too Many Requests): slow down").waitFor();
    await sheet.getByRole("button", { name: "Vision" }).click();
    assert.deepEqual(await sheet.locator(".ai-entry").evaluateAll((l) => l.map((e) => e.dataset.entryId)), ["e3"]);
    await sheet.getByRole("button", { name: "Image", exact: true }).click();
    await fox.getByRole("button", { name: "Show prompt" }).click();
    await fox.locator("pre", { hasText: "A fox in a forest" }).waitFor();
    await fox.getByRole("button", { name: "Hide prompt" }).click();
    assert.equal(await fox.locator("pre").count(), 0);
    await sheet.getByRole("button", { name: "All", exact: true }).click();

    // A price edit reprices the log; a negative price is stored as 0.
    await sheet.getByRole("button", { name: "Prices" }).click();
    await sheet.getByText("Price table", { exact: true }).waitFor();
    const imagePrice = sheet.getByRole("textbox", { name: "gemini-3-pro-image-preview /image" });
    await imagePrice.fill("0.5");
    await imagePrice.press("Enter");
    await toastShown(page, "Prices saved");
    let prices = await invoke(page, "load_prices");
    const row = prices.models.find((m) => m.id === "gemini-3-pro-image-preview" && m.kind === "image");
    assert.equal(row.imageUsd, 0.5);
    assert.equal(row.imageUsd4k, 0.24, "fields the sheet does not edit pass through");
    const textIn = sheet.getByRole("textbox", { name: "gpt-5.1 in" });
    await textIn.fill("-1");
    await textIn.press("Enter");
    await eventually(async () => (await invoke(page, "load_prices")).models.find((m) => m.id === "gpt-5.1").inputUsdPerMtok === 0, 5000, "the price stored as 0");
    await sheet.getByRole("button", { name: "Refresh" }).click();
    await fox.getByText("$0.50").waitFor();
    await screenshot(page, "ailog-en.png");

    await sheet.getByRole("button", { name: "Clear log" }).click();
    await toastShown(page, "Log cleared");
    await sheet.getByText("Nothing logged yet").waitFor();
    assert.equal(await tile(sheet, "Requests").innerText(), "0");
    assert.equal(await tile(sheet, "Estimated spend").innerText(), "$0.00");
    assert.equal(await sheet.getByRole("button", { name: "Clear log" }).isDisabled(), true);
    assert.deepEqual(errors, []);
  }));

test("the AI activity sheet in Arabic", () =>
  withApp({ lang: "ar", viewport: { width: 1280, height: 1600 } }, async ({ page, host, errors }) => {
    await writeLog(host);
    await page.getByRole("button", { name: "سجل الذكاء الاصطناعي" }).click();
    const sheet = page.getByRole("dialog", { name: "نشاط الذكاء الاصطناعي" });
    await sheet.locator(".ai-entry").first().waitFor();
    await sheet.getByRole("button", { name: "الأسعار" }).click();
    await sheet.getByText("جدول الأسعار").waitFor();
    await screenshot(page, "ailog-ar.png");
    assert.deepEqual(errors, []);
  }));
