// The jobs sheet against the real job queue: a job appears, runs to its end,
// and leads to its book.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { eventually, invoke, openApp } from "../lib/ui.mjs";

let app;
let page;

before(async () => {
  app = await openApp();
  page = app.page;
});
after(async () => {
  await app?.close();
});

const ended = new Set(["completed", "failed", "cancelled", "interrupted"]);

test("a queued job appears in the jobs sheet and finishes", async () => {
  await invoke(page, "create_project", { name: "Other book", authorId: null });
  const book = await invoke(page, "create_project", { name: "Job book", authorId: null });
  await page.reload();
  await page.getByRole("button", { name: "Jobs, 0 active" }).click();
  const sheet = page.getByRole("dialog", { name: "Background jobs" });
  await sheet.getByText("Generation and export jobs appear here.").waitFor();

  const [job] = await invoke(page, "enqueue_jobs", {
    requests: [{ command: "export_interior", args: { id: book.id, outPath: null, skipUndrawn: false } }],
    sequential: false,
  });
  const card = sheet.locator(`.job-card[data-job-id="${job.id}"]`);
  await card.waitFor();
  assert.match(await card.textContent(), /Export interior PDF/);
  await eventually(async () => ended.has(await card.getAttribute("data-status")), 20000, "the job to end");
  const status = await card.getAttribute("data-status");
  const badge = { completed: "Completed", failed: "Failed", cancelled: "Cancelled", interrupted: "Interrupted" }[status];
  await card.locator(".badge", { hasText: badge }).waitFor();
  if (status === "failed") {
    const stored = await invoke(page, "get_job", { id: job.id });
    await card.getByText(stored.job.error).waitFor();
    await card.getByRole("button", { name: "Retry" }).waitFor();
  }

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
  await page.locator(".book-row", { hasText: "Job book" }).locator(".book-open").click();
  await page.locator(".book-title", { hasText: "Job book" }).waitFor();
  assert.deepEqual(app.errors, []);
});

test("Escape closes the jobs sheet and the pill counts active jobs", async () => {
  await page.locator(".jobs-pill").click();
  await page.locator('.jobs-layer[data-state="open"]').waitFor();
  await page.keyboard.press("Escape");
  await eventually(async () => (await page.locator('.jobs-layer[data-state="open"]').count()) === 0, 3000, "the sheet to close");
  await page.locator(".book-title").waitFor();
  assert.match(await page.locator(".jobs-pill").getAttribute("aria-label"), /^Jobs, \d+ active$/);
});

test("a queue error from the back end becomes an error toast", async () => {
  const toast = page.locator(".toast-error", { hasText: "Job queue: the job table is locked" });
  // The event stream connects asynchronously: emit until the toast shows.
  await eventually(async () => {
    if ((await toast.count()) > 0) return true;
    await app.host.emit("jobs-error", "the job table is locked");
    return false;
  }, 10000, "the queue error toast");
});
