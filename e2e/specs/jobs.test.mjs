// The jobs sheet against the real job queue: a job appears, runs to its end and
// leads to its book; a failed job's error can be read and copied, and the
// pill's dot clears once it has been seen. Every test starts on its own host.
import { test } from "node:test";
import assert from "node:assert/strict";
import { eventually, invoke, withApp } from "../lib/ui.mjs";

const ended = new Set(["completed", "failed", "cancelled", "interrupted"]);
const exportRequest = (id) => ({ command: "export_interior", args: { id, outPath: null, skipUndrawn: false } });

test("a queued job appears in the jobs sheet and finishes", () =>
  withApp({}, async ({ page, errors }) => {
    await invoke(page, "create_project", { name: "Other book", authorId: null });
    const book = await invoke(page, "create_project", { name: "Job book", authorId: null });
    await page.reload();
    await page.getByRole("button", { name: "Jobs, 0 active" }).click();
    const sheet = page.getByRole("dialog", { name: "Background jobs" });
    await sheet.getByText("Generation and export jobs appear here.").waitFor();

    const [job] = await invoke(page, "enqueue_jobs", { requests: [exportRequest(book.id)], sequential: false });
    const card = sheet.locator(`.job-card[data-job-id="${job.id}"]`);
    await card.waitFor();
    assert.match(await card.textContent(), /Export interior PDF/);
    await eventually(async () => ended.has(await card.getAttribute("data-status")), 20000, "the job to end");
    const status = await card.getAttribute("data-status");
    const badge = { completed: "Completed", failed: "Failed", cancelled: "Cancelled", interrupted: "Interrupted" }[status];
    await card.locator(".badge", { hasText: badge }).waitFor();

    // Opened over another book, the job's book replaces it, and one back action leads home.
    await page.keyboard.press("Escape");
    await page.locator(".book-row", { hasText: "Other book" }).locator(".book-open").click();
    await page.locator(".book-title", { hasText: "Other book" }).waitFor();
    await page.locator(".jobs-pill").click();
    await card.getByRole("button", { name: "Open book" }).click();
    await page.locator(".book-title", { hasText: "Job book" }).waitFor();
    assert.equal(await page.locator('.jobs-layer[data-state="open"]').count(), 0);
    assert.deepEqual(JSON.parse(await page.evaluate(() => window.localStorage.getItem("quelb.screen"))), { kind: "project", id: book.id });
    await page.evaluate(() => history.back());
    await page.locator(".book-row", { hasText: "Job book" }).waitFor();
    assert.equal(await page.evaluate(() => window.localStorage.getItem("quelb.screen")), null);
    assert.deepEqual(errors, []);
  }));

test("Escape closes the jobs sheet and the pill counts active jobs", () =>
  withApp({}, async ({ page }) => {
    await page.locator(".jobs-pill").click();
    await page.locator('.jobs-layer[data-state="open"]').waitFor();
    await page.keyboard.press("Escape");
    await eventually(async () => (await page.locator('.jobs-layer[data-state="open"]').count()) === 0, 3000, "the sheet to close");
    assert.match(await page.locator(".jobs-pill").getAttribute("aria-label"), /^Jobs, \d+ active$/);
  }));

test("a failed job's error wraps between words and can be selected, and the pill's dot clears once seen", () =>
  withApp({}, async ({ page }) => {
    const book = await invoke(page, "create_project", { name: "Job book", authorId: null });
    const [job] = await invoke(page, "enqueue_jobs", {
      requests: [{ command: "export_cover", args: { id: book.id, outPath: null } }], // a book without a front picture
      sequential: false,
    });
    await eventually(async () => (await invoke(page, "get_job", { id: job.id })).job.status === "failed", 20000, "the job to fail");
    const { error } = (await invoke(page, "get_job", { id: job.id })).job;
    assert.ok(error.includes(" "), `an error of several words: ${error}`);
    const dot = page.locator(".jobs-pill .pill-dot");
    await dot.waitFor();

    await page.locator(".jobs-pill").click();
    const text = page.locator(`.job-card[data-job-id="${job.id}"] .job-error`);
    await text.waitFor();
    const style = await text.evaluate((el) => {
      const s = getComputedStyle(el);
      return { userSelect: s.userSelect || s.webkitUserSelect, wordBreak: s.wordBreak };
    });
    assert.deepEqual(style, { userSelect: "text", wordBreak: "normal" });
    await text.click({ clickCount: 3 });
    assert.equal((await page.evaluate(() => window.getSelection().toString())).trim(), error);

    await page.keyboard.press("Escape");
    await eventually(async () => (await page.locator('.jobs-layer[data-state="open"]').count()) === 0, 3000, "the sheet to close");
    assert.equal(await dot.count(), 0, "the dot is gone once the failure was seen");
  }));

test("a queue error from the back end becomes an error toast", () =>
  withApp({}, async ({ page, host }) => {
    const toast = page.locator(".toast-error", { hasText: "Job queue: the job table is locked" });
    // The event stream connects asynchronously: emit until the toast shows.
    await eventually(async () => {
      if ((await toast.count()) > 0) return true;
      await host.emit("jobs-error", "the job table is locked");
      return false;
    }, 10000, "the queue error toast");
  }));
