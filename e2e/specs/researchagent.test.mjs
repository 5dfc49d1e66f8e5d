// The research agent panel against a scripted tool-calling model: the live
// trail from "agent-step" events, Stop with its wrapping-up state, the ideas
// of the closing answer and the run filed in the library; a run whose answer
// is unusable; and a run whose store cannot be reached. The research browser
// is set to a program that does not exist, so every store tool fails before
// any browser starts, or reaches the store only at a closed loopback port:
// nothing leaves the machine.
import { test } from "node:test";
import assert from "node:assert/strict";
import { scriptedModel } from "../lib/agentmodel.mjs";
import { eventually, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { storeSite } from "../lib/storesite.mjs";
import { freePort } from "../lib/testhost.mjs";

const ideas = {
  ideas: [
    {
      topic: "Ocean animals", title: "Under the Sea Coloring Book", subtitle: "", audience: "kids 4-8", designCount: 0,
      why: "Quiet listings rank on page one.", evidence: "", query: "ocean coloring book", risk: "",
    },
  ],
  notes: "Both searches failed, so this rests on the words alone.",
};

async function prepare(page) {
  await invoke(page, "save_settings", {
    patch: {
      openaiKey: "sk-test-agent", textProvider: "open-ai", visionProvider: "open-ai", browserPath: "/nonexistent/chromium",
    },
  });
  await page.reload();
  await page.locator(".app-root").waitFor();
}

async function openResearch(page, name = "Research") {
  await page.getByRole("button", { name, exact: true }).click();
  await page.locator(".research-screen").waitFor();
}

for (const lang of ["en", "ar"]) {
  test(`an agent run shows its trail live, stops on request and files its ideas (${lang})`, async () => {
    const model = await scriptedModel([
      { hold: true, text: "Start with the broad words.", calls: [
        { name: "amazon_search", args: { query: "ocean coloring book" } },
        { name: "amazon_product", args: { asin: "B0OCEAN001" } },
      ] },
      { hold: true, calls: [{ name: "amazon_search", args: { query: "coral reef coloring" } }] },
      { content: "```json\n" + JSON.stringify(ideas) + "\n```" },
    ]);
    const en = lang === "en";
    try {
      await withApp({ lang, hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
        await prepare(page);
        await openResearch(page, en ? "Research" : "البحث");
        const panel = page.locator(".research-agent");
        await panel.getByRole("textbox").fill("ocean animals");
        await panel.getByRole("textbox").press("Enter");
        if (en) await panel.getByText("Deciding where to look…").waitFor();
        await eventually(() => model.bodies.length === 1, 15000, "the first model request");
        assert.ok(model.bodies[0].tools.some((t) => t.function.name === "amazon_search"), "the store tools are offered");
        model.release();

        // Both calls of round 1 fail (no browser at that path) and stay in one group.
        await eventually(() => model.bodies.length === 2, 15000, "the second model request");
        await eventually(async () => (await page.locator(".trail-step[data-state=failed]").count()) === 2, 15000, "two failed lines");
        assert.equal(await page.locator(".trail-group").count(), 1);
        await page.locator(".trail-thinking", { hasText: "Start with the broad words." }).waitFor();
        await page.locator(".trail-step", { hasText: "no browser at /nonexistent/chromium" }).first().waitFor();
        await screenshot(page, `research-agent-running-${lang}.png`);

        // The panel shows it is wrapping up at once; the round is let go only once the
        // back end has taken the stop, or the round could be carried out before it.
        const stopTaken = page.waitForResponse((r) => r.url().endsWith("/__folvyn/invoke/stop_research"));
        await panel.getByRole("button", { name: en ? "Stop" : "إيقاف" }).click();
        const wrapping = panel.getByRole("button", { name: en ? "Wrapping up…" : "جارٍ الإنهاء…" });
        await wrapping.waitFor();
        assert.equal(await wrapping.isDisabled(), true);
        if (en) await panel.getByText("Stopped searching.", { exact: false }).waitFor();
        assert.equal((await stopTaken).ok(), true);
        model.release();

        // The round answered after Stop is not carried out; the model is asked once more, without tools.
        await panel.locator(".research-idea", { hasText: "Under the Sea Coloring Book" }).waitFor({ timeout: patient(20000) });
        assert.equal(model.bodies.length, 3);
        assert.equal(model.bodies[2].tools, undefined);
        await panel.getByRole("button", { name: en ? "Find me ideas" : "اقترح عليّ أفكارًا" }).waitFor();
        assert.equal(await panel.getByText("Stopped searching.", { exact: false }).count(), 0);
        const rows = await invoke(page, "list_research", {});
        assert.deepEqual(rows.map((r) => [r.kind, r.label]), [["ideas", "ocean animals"]]);
        await page.locator(".research-header .badge", { hasText: "1" }).waitFor();
        if (en) {
          await panel.getByText("“ocean coloring book” · for kids 4-8").waitFor();
          await panel.getByText("What it searched and what it rejected").click();
          await panel.getByText("Both searches failed", { exact: false }).waitFor();
        }
        await screenshot(page, `research-agent-ideas-${lang}.png`);
        assert.deepEqual(errors, []);
      });
    } finally {
      await model.close();
    }
  });
}

test("a run whose answer is not a list of ideas keeps its trail and says so", async () => {
  const model = await scriptedModel([
    { calls: [{ name: "amazon_search", args: { query: "dinosaur coloring book" } }] },
    { content: "I could not find anything useful, sorry." },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      await prepare(page);
      await openResearch(page);
      const panel = page.locator(".research-agent");
      await panel.getByRole("button", { name: "Find me ideas" }).click();
      await toastShown(page, "usable list of ideas", { kind: "error", timeoutMs: 20000 });
      await panel.locator(".trail-step[data-state=failed]", { hasText: "amazon_search" }).waitFor();
      assert.equal(await panel.locator(".research-idea").count(), 0);
      await panel.getByRole("button", { name: "Find me ideas" }).waitFor();
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("a run whose store cannot be reached says so, not that the model failed", async () => {
  const model = await scriptedModel([
    { calls: [{ name: "amazon_search", args: { query: "owl coloring book" } }] },
    { content: "I could not reach Amazon, so I have nothing to suggest." },
  ]);
  // The research browser reaches the store only at the stand-in's port, closed before the run.
  const store = await storeSite();
  const browser = store.storeBrowser();
  await store.close();
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      await prepare(page);
      await invoke(page, "save_settings", { patch: { browserPath: browser.path, browserPort: await freePort() } });
      try {
        await openResearch(page);
        const panel = page.locator(".research-agent");
        await panel.getByRole("button", { name: "Find me ideas" }).click();
        const unreachable = "the store could not be reached — check the internet connection";
        await toastShown(page, "The store could not be reached — check the internet connection", { kind: "error", timeoutMs: 60000 });
        await panel.locator(".trail-step[data-state=failed]", { hasText: unreachable }).waitFor();
        assert.equal(await page.locator(".toast", { hasText: "usable list of ideas" }).count(), 0);
        assert.equal(model.bodies.length, 2);
        await panel.getByRole("button", { name: "Find me ideas" }).waitFor();
        assert.deepEqual(errors, []);
      } finally {
        await invoke(page, "chrome_quit").catch(() => {});
      }
    });
  } finally {
    browser.remove();
    await model.close();
  }
});
