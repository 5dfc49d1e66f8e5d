// The publishing hand-off end to end: the program packs a finished book and
// serves it on its loopback endpoint (start_kdp_publishing), the browser
// helper loaded into Debian's Chromium receives it from there, and the run
// fills in the KDP stand-in up to Pricing. The helper is the folder the
// program prepared (with the key that pairs it with the program), and the
// user says yes in it. The "browser" the program starts is a script that
// keeps the address, which the test then opens in the helper's Chromium, as
// the real browser would in a new tab.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdir, readdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { startTestHost } from "../lib/testhost.mjs";
import { launchHelperBrowser } from "../lib/helperbrowser.mjs";
import { kdpSite } from "../lib/kdpsite.mjs";
import { pngBytes } from "../lib/pictures.mjs";
import { patient } from "../lib/ui.mjs";

async function eventually(probe, what, ms = 90000) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    last = await probe().catch((e) => ({ failed: e.message }));
    if (last && !last.failed) return last;
    if (Date.now() > end) throw new Error(`waiting for ${what}: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

test("a book handed off by the program is received by the helper and filled in up to Pricing", { timeout: patient(240000) }, async () => {
  const host = await startTestHost();
  const site = await kdpSite();
  let browser;
  try {
    const invoke = async (name, args) => {
      const reply = await host.request(`/__folvyn/invoke/${name}`, { method: "POST", body: args });
      if (!reply.ok) throw new Error(`${name}: ${reply.error}`);
      return reply.value;
    };
    const opened = path.join(host.home, "opened.txt");
    const script = path.join(host.home, "browser.sh");
    await writeFile(script, `#!/bin/sh\n[ "$1" = "--new-tab" ] && printf '%s' "$2" > '${opened}'\n`);
    await chmod(script, 0o755);
    await invoke("save_settings", { patch: { browserPath: script } });

    const author = await invoke("create_author", { name: "Ada Inkwell" });
    const made = await invoke("create_project", { name: "Garden Dreams", authorId: author.id });
    const folder = path.join(host.appData, "projects", made.id);
    await mkdir(path.join(folder, "art"), { recursive: true });
    await writeFile(path.join(folder, "art", "art.png"), pngBytes(60, 80, [20, 20, 20]));
    const front = path.join(host.home, "front.png");
    await writeFile(front, pngBytes(60, 80, [30, 90, 160]));
    const project = {
      ...made,
      listing: { description: "Twenty-four gardens to colour.", keywords: ["garden", "flowers"], categories: ["Arts & Photography > Architecture > Criticism"] },
      pdf: { ...made.pdf, blankPageBetween: false, blankAfterLast: false, padToEven: false },
      cover: { ...made.cover, layout: "full-wrap", lettering: { ...made.cover.lettering, mode: "drawn" } },
      pages: Array.from({ length: 24 }, (_, i) => ({ id: `p${i + 1}`, name: `Page ${i + 1}`, file: "art.png" })),
    };
    await invoke("save_project", { project });
    await invoke("set_cover_image", { id: made.id, slot: "front", path: front });

    await assert.rejects(invoke("start_kdp_publishing", { id: made.id, authorized: false }), /Set up the browser helper first/);
    const helperFolder = await invoke("prepare_vellora_helper_folder", {});

    const disclosure = await invoke("kdp_ai_disclosure", { id: made.id });
    assert.deepEqual(disclosure.images, { extent: "None", tools: "" }, "pictures the user brought are not disclosed");

    assert.equal(await invoke("start_kdp_publishing", { id: made.id, authorized: false }), null);
    const address = await eventually(() => readFile(opened, "utf8"), "the browser to be started", 10000);
    assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/vellora-helper\/#[0-9a-f]{64}$/);
    const out = path.join(folder, "out");
    assert.equal((await readdir(out)).filter((n) => n.startsWith(".handoff-")).length, 1);

    browser = await launchHelperBrowser(site, { helperFolder });
    const page = await browser.context.newPage();
    await page.goto(address);
    const summary = await browser.sayYes(page);
    assert.deepEqual([summary.title, summary.author], ["Garden Dreams", "Ada Inkwell"]);
    await eventually(async () => ((await readdir(out)).some((n) => n.startsWith(".handoff-")) ? null : true), "the receipt");
    const run = await eventually(async () => {
      const r = (await browser.journal()).publishingRun;
      return r && r.status !== "running" ? r : null;
    }, "the run to end");
    assert.equal(run.status, "pricing-ready", run.message);
    const [draft] = [...site.drafts.values()];
    assert.equal(draft.details.title, "Garden Dreams");
    assert.equal(draft.details.authorLast, "Ada Inkwell");
    assert.deepEqual(draft.categories, ["1002"]);
    assert.deepEqual(draft.publishes, []);
  } finally {
    if (browser) await browser.close();
    await site.close();
    await host.stop();
  }
});
