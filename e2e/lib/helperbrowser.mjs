// Debian's Chromium with the helper extension loaded unpacked from extension/,
// in a fresh profile, with the KDP host resolved to the stand-in site and its
// test certificate trusted by its key hash for this profile only.
import { chromium } from "playwright-core";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { patient } from "./patience.mjs";

export const extensionDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "extension");
const executablePath = process.env.FOLVYN_CHROMIUM || "/usr/bin/chromium";

export async function launchHelperBrowser(site) {
  const profile = await mkdtemp(path.join(tmpdir(), "folvyn-helper-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    chromiumSandbox: false,
    ignoreDefaultArgs: ["--disable-extensions"],
    args: [
      "--headless=new",
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--disable-extensions-except=${extensionDir}`,
      `--load-extension=${extensionDir}`,
      `--host-resolver-rules=MAP kdp.amazon.com 127.0.0.1:${site.port}`,
      `--ignore-certificate-errors-spki-list=${site.spki}`,
    ],
  });
  context.setDefaultTimeout(patient(30000));
  context.setDefaultNavigationTimeout(patient(30000));
  const worker = async () => context.serviceWorkers().find((w) => w.url().endsWith("/background.mjs")) ?? (await context.waitForEvent("serviceworker", { timeout: patient(15000) }));
  const first = await worker();
  const extensionId = new URL(first.url()).host;
  return {
    context,
    extensionId,
    worker,
    /** Everything the helper keeps in its local storage. */
    journal: async () => (await worker()).evaluate(() => chrome.storage.local.get(null)),
    /** Stops the service worker the way the browser does when it suspends it. */
    async stopWorker() {
      const page = context.pages()[0] ?? (await context.newPage());
      const cdp = await context.newCDPSession(page);
      const { targetInfos } = await cdp.send("Target.getTargets");
      for (const t of targetInfos) {
        if (t.type === "service_worker" && t.url.startsWith(`chrome-extension://${extensionId}/`)) await cdp.send("Target.closeTarget", { targetId: t.targetId });
      }
      await cdp.detach();
    },
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
