// The cover faces the interface declares load from the embedded font files,
// and the font commands answer through the bridge.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { invoke, openApp } from "../lib/ui.mjs";

let app;
let page;

before(async () => {
  app = await openApp();
  page = app.page;
});
after(async () => {
  await app?.close();
});

test("every cover face of the manifest loads in the window", async () => {
  const result = await page.evaluate(async () => {
    const manifest = await (await fetch("/fonts/cover/manifest.json")).json();
    const failed = [];
    for (const entry of manifest) {
      const spec = `${entry.weight} 32px "${entry.family}"`;
      try {
        const faces = await document.fonts.load(spec, "Abc");
        if (faces.length === 0) failed.push(`${entry.family}: no face`);
      } catch (error) {
        failed.push(`${entry.family}: ${error}`);
      }
    }
    return { count: manifest.length, failed };
  });
  assert.equal(result.count, 52);
  assert.deepEqual(result.failed, []);
});

test("local_fonts and preview_font answer through the bridge", async () => {
  assert.deepEqual(await invoke(page, "local_fonts"), []);
  const book = await invoke(page, "create_project", { name: "Fonts book" });
  const kept = await invoke(page, "preview_font", { id: book.id, family: "Sigmar", weight: 400, save: true });
  assert.equal(kept.family, "Sigmar");
  assert.equal(kept.error, null);
  const listed = await invoke(page, "local_fonts");
  assert.deepEqual(listed.map((f) => [f.family, f.weight]), [["Sigmar", 400]]);
});
