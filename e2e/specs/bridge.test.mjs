import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startTestHost } from "../lib/testhost.mjs";
import { launchBrowser } from "../lib/browser.mjs";

let host;
let browser;
let page;

before(async () => {
  host = await startTestHost();
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(host.url);
  await page.waitForFunction(() => typeof window.folvyn === "object");
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

test("the page calls a command through the real dispatcher", async () => {
  const info = await page.evaluate(() => window.folvyn.invoke("platform_info"));
  assert.deepEqual(Object.keys(info), ["os", "mobile", "browser", "localCli", "reveal", "pickToSave"]);
  assert.equal(info.os, "linux");
  const refusal = await page.evaluate(() => window.folvyn.invoke("no_such_command", {}).catch((e) => e));
  assert.equal(refusal, "command no_such_command not found");
});

test("unknown paths answer the entry page with its policy", async () => {
  const response = await page.request.get(host.origin + "/settings");
  assert.equal(response.status(), 200);
  assert.match(await response.text(), /<script src="\/__folvyn\/bridge.js"><\/script>/);
  assert.match(response.headers()["content-security-policy"], /script-src 'self'( 'sha256-[A-Za-z0-9+\/=]{44}')+/);
});

test("requests without the token are refused", async () => {
  const response = await fetch(host.origin + "/");
  assert.equal(response.status, 403);
  const call = await fetch(host.origin + "/__folvyn/invoke/platform_info", { method: "POST", body: "{}" });
  assert.equal(call.status, 403);
});

test("events reach listeners until they unlisten", async () => {
  await page.evaluate(() => {
    window.__seen = [];
    window.__unlisten = window.folvyn.listen("agent-step", (payload) => window.__seen.push(payload));
  });
  // The event stream connects asynchronously: emit until the first arrives.
  await assert.doesNotReject(async () => {
    for (let i = 0; i < 50; i++) {
      await host.emit("agent-step", { step: i });
      if (await page.evaluate(() => window.__seen.length > 0)) return;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error("no event arrived");
  });
  await page.evaluate(() => { window.__unlisten(); window.__seen = []; });
  await host.emit("agent-step", { step: "late" });
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await page.evaluate(() => window.__seen), []);
});

test("dialogs and the opener are scripted fakes behind the capability", async () => {
  await host.queueDialogAnswers([["/tmp/a.png", "/tmp/b.png"], true]);
  const picked = await page.evaluate(() => window.folvyn.dialog.open({ multiple: true, filters: [{ name: "Pictures", extensions: ["png"] }] }));
  assert.deepEqual(picked, ["/tmp/a.png", "/tmp/b.png"]);
  assert.equal(await page.evaluate(() => window.folvyn.dialog.confirm("Delete this book?")), true);
  assert.equal(await page.evaluate(() => window.folvyn.dialog.save({ defaultPath: "book.pdf" })), null); // nothing queued: cancelled

  await page.evaluate(() => window.folvyn.opener.openUrl("https://www.amazon.com/dp/B0TEST"));
  const refused = await page.evaluate(() => window.folvyn.opener.openUrl("https://evil.test/").catch((e) => e));
  assert.equal(refused, "the address is not allowed: https://evil.test/");
  const fs = await page.evaluate(() => window.folvyn.service("fs", "read_file", { path: "/etc/passwd" }).catch((e) => e));
  assert.equal(fs, "fs.read_file is not allowed");

  const record = await host.record();
  assert.deepEqual(record.opened, ["https://www.amazon.com/dp/B0TEST"]);
  assert.deepEqual(record.dialogs.map((d) => d.operation), ["open", "confirm", "save"]);
});

test("book files show through the asset protocol within its scope", async () => {
  const { mkdir, writeFile } = await import("node:fs/promises");
  const path = await import("node:path");
  const folder = path.join(host.appData, "projects", "book-1", "art");
  await mkdir(folder, { recursive: true });
  const file = path.join(folder, "page 1.png");
  const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==", "base64");
  await writeFile(file, png);
  const result = await page.evaluate(async ({ file, settings }) => {
    const load = (src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve("error");
      img.src = src;
    });
    const ranged = await fetch(window.folvyn.assetUrl(file), { headers: { Range: "bytes=1-3" } });
    return {
      width: await load(window.folvyn.assetUrl(file)),
      rangeStatus: ranged.status,
      range: await ranged.text(),
      settings: (await fetch(window.folvyn.assetUrl(settings))).status,
      escape: (await fetch(window.folvyn.assetUrl(file + "/../../../../settings.json"))).status,
      missing: (await fetch(window.folvyn.assetUrl(file + ".gone"))).status,
    };
  }, { file, settings: path.join(host.appData, "jobs.sqlite3") });
  assert.deepEqual(result, { width: 1, rangeStatus: 206, range: "PNG", settings: 403, escape: 403, missing: 404 });
});
