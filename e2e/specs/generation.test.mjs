// Drawing pages against a stand-in OpenAI image server: a run over three
// undrawn pages queued as jobs with the cost figures shown, then stopped; and
// drawing and refining from the lightbox.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { imageStandIn } from "../lib/standins.mjs";
import { writePictures } from "../lib/pictures.mjs";
import { eventually, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";


test("queues three undrawn pages with their cost, and stops the run", async () => {
  const images = await imageStandIn(4000);
  try {
    await withApp({ hostArgs: ["--openai-url", images.url] }, async ({ page }) => {
      await invoke(page, "save_settings", { patch: { openaiKey: "sk-test-images", imageProvider: "open-ai", imageSource: "provider" } });
      const plan = { title: "Three Crabs", pages: [1, 2, 3].map((n) => ({ name: `Crab ${n}`, prompt: `a crab number ${n}` })) };
      const { project } = await invoke(page, "create_book_from_json", { spec: {}, json: JSON.stringify(plan), styleId: null });
      await page.reload();
      await page.locator(".book-row", { hasText: "Three Crabs" }).locator(".book-open").click();
      await page.getByRole("button", { name: "Generate pages" }).click();
      const sheet = page.getByRole("dialog", { name: "Generate pages" });
      await sheet.getByText("Spent so far", { exact: true }).waitFor();
      await sheet.getByText("nothing drawn yet").waitFor();
      await sheet.getByText("3 undrawn").waitFor();
      await screenshot(page, "generation-run.png");
      await sheet.getByRole("button", { name: "Generate 3 pages" }).click();
      await page.getByText("3 pages queued — progress is available in Jobs").waitFor();
      const stop = sheet.getByRole("button", { name: "Stop generation" });
      await stop.click();
      await eventually(async () => (await sheet.getByRole("button", { name: /^Generate \d+ page/ }).count()) === 1, 30000, "the run to end");
      const jobs = await invoke(page, "list_jobs", {});
      const list = (Array.isArray(jobs) ? jobs : jobs.jobs).filter((j) => j.projectId === project.id);
      assert.equal(list.length, 3);
      assert.ok(list.some((j) => j.status === "cancelled"), "the waiting jobs were cancelled");
      // Drawings run two at a time, so at most the first two reached the server.
      assert.ok(images.requests.length <= 2, "no page started after the stop");
    });
  } finally {
    await images.close();
  }
});

test("draws a page as a job and refines it from the lightbox", async () => {
  const images = await imageStandIn(0, { count: 2 });
  try {
    await withApp({ hostArgs: ["--openai-url", images.url] }, async ({ page, errors }) => {
      await invoke(page, "save_settings", { patch: { openaiKey: "sk-test-images", imageProvider: "open-ai", imageSource: "provider" } });
      const plan = { title: "Lone Crab", pages: [{ name: "Crab", prompt: "a crab on a rock" }] };
      await invoke(page, "create_book_from_json", { spec: {}, json: JSON.stringify(plan), styleId: null });
      await page.reload();
      await page.locator(".book-row", { hasText: "Lone Crab" }).locator(".book-open").click();
      await page.locator(".page-card").first().getByRole("button", { name: "Open full size" }).click();
      const box = page.getByRole("dialog", { name: "Crab" });
      await box.waitFor();
      await box.getByRole("button", { name: "Generate", exact: true }).click();
      await toastShown(page, "Page generated", { timeoutMs: 30000 });
      await box.getByRole("button", { name: "Regenerate", exact: true }).waitFor();
      const jobs = await invoke(page, "list_jobs", {});
      const drawn = (Array.isArray(jobs) ? jobs : jobs.jobs).filter((j) => j.command === "generate_page_image");
      assert.equal(drawn.length, 1, "the drawing ran as a job");

      const refine = box.getByRole("button", { name: "Refine", exact: true });
      await box.getByRole("textbox", { name: "Refine this drawing" }).fill("   ");
      assert.equal(await refine.isDisabled(), true, "an instruction of spaces cannot be sent");
      await box.getByRole("textbox", { name: "Refine this drawing" }).fill("  thicker outlines ");
      await refine.click();
      await toastShown(page, "Refined — the previous version is kept in the history below", { timeoutMs: 30000 });
      assert.equal(await box.getByRole("textbox", { name: "Refine this drawing" }).inputValue(), "");
      assert.ok(images.requests.some((u) => u.endsWith("/v1/images/edits")), "the refinement sent the drawing back");
      await screenshot(page, "lightbox-art.png");
      assert.deepEqual(errors, []);
    });
  } finally {
    await images.close();
  }
});

test("Stop in the lightbox keeps a drawing already paid for as a version, and the page keeps its picture", async () => {
  const images = await imageStandIn(6000);
  try {
    await withApp({ hostArgs: ["--openai-url", images.url] }, async ({ page, host, errors }) => {
      await invoke(page, "save_settings", { patch: { openaiKey: "sk-test-images", imageProvider: "open-ai", imageSource: "provider" } });
      const plan = { title: "Stopped Crab", pages: [{ name: "Crab", prompt: "a crab on a rock" }] };
      const { project } = await invoke(page, "create_book_from_json", { spec: {}, json: JSON.stringify(plan), styleId: null });
      const [picture] = await writePictures(path.join(host.home, "fixture"), ["Crab"]);
      const drawn = await invoke(page, "replace_page_art", { id: project.id, pageId: project.pages[0].id, path: picture });
      const before = drawn.pages[0].file;
      await page.reload();
      await page.locator(".book-row", { hasText: "Stopped Crab" }).locator(".book-open").click();
      await page.locator(".page-card").first().getByRole("button", { name: "Open full size" }).click();
      const box = page.getByRole("dialog", { name: "Crab" });
      await box.getByRole("button", { name: "Regenerate", exact: true }).click();
      // Stop is offered where the drawing was started, once its request is on its way.
      const stop = box.getByRole("button", { name: "Stop", exact: true });
      await stop.waitFor();
      await eventually(async () => images.requests.length === 1, 20000, "the request in flight");
      await stop.click();
      await toastShown(page, "Stopped. The drawing was already paid for", { timeoutMs: 30000 });

      const book = await invoke(page, "load_project", { id: project.id });
      assert.equal(book.pages[0].file, before, "the page keeps its picture");
      assert.match(book.pages[0].history[0].how, /after Stop$/);
      assert.notEqual(book.pages[0].history[0].file, before);
      const jobs = await invoke(page, "list_jobs", {});
      const job = (Array.isArray(jobs) ? jobs : jobs.jobs).find((j) => j.command === "generate_page_image");
      assert.equal(job.status, "cancelled");
      assert.match(job.error, /kept among the page's earlier drawings; the page was not changed/);
      assert.equal(await page.getByText("Page generated").count(), 0);
      assert.deepEqual(errors, []);
    });
  } finally {
    await images.close();
  }
});
