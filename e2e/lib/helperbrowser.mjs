// Debian's Chromium with the helper extension loaded unpacked, in a fresh
// profile, with the KDP host resolved to the stand-in site and its test
// certificate trusted by its key hash for this profile only. The helper is a
// copy of extension/ paired with the test's stand-in endpoints by their key,
// as the program pairs the folder it prepares, or a folder the program
// prepared itself.
import { chromium } from "playwright-core";
import { cp, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { patient } from "./patience.mjs";

export const extensionDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "extension");
const executablePath = process.env.FOLVYN_CHROMIUM || "/usr/bin/chromium";

/** `helperFolder`: a helper the program prepared; else a copy of extension/ paired with `pairingKey`. */
export async function launchHelperBrowser(site, { helperFolder, pairingKey } = {}) {
  const profile = await mkdtemp(path.join(tmpdir(), "folvyn-helper-"));
  let helper = helperFolder;
  if (!helper) {
    const { pairingKey: testKey } = await import("../../extension/test/support.mjs");
    helper = path.join(profile, "..", `${path.basename(profile)}-extension`);
    await cp(extensionDir, helper, { recursive: true, filter: (src) => src !== path.join(extensionDir, "test") });
    await writeFile(path.join(helper, "pairing.json"), JSON.stringify({ key: pairingKey ?? testKey }), { mode: 0o600 });
  }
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
      `--disable-extensions-except=${helper}`,
      `--load-extension=${helper}`,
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
    /** On a page where the helper asks for the user's yes: the summary it shows, once shown. */
    async question(page) {
      const card = page.locator("#confirm-card");
      await card.waitFor({ state: "visible", timeout: patient(60000) });
      const text = (id) => page.locator(`#${id}`).textContent();
      return {
        title: await text("confirm-title"),
        author: await text("confirm-author"),
        price: await text("confirm-price"),
        presses: await page.locator("#confirm-presses li").allTextContents(),
      };
    },
    /** On a tab the helper turned into its confirmation page: the summary shown, then the yes pressed. */
    async sayYes(page) {
      const summary = await this.question(page);
      await page.getByRole("button", { name: "Yes, go ahead" }).click();
      return summary;
    },
    /**
     * Presses a button of the helper's progress panel on a KDP page. The panel
     * lives in a closed shadow root, which only the DevTools protocol reaches.
     */
    async pressPanel(page, label, ms = 60000) {
      const cdp = await context.newCDPSession(page);
      const find = (node) => {
        if (node.nodeName === "BUTTON" && node.children?.some((c) => c.nodeType === 3 && c.nodeValue === label)) return node;
        for (const child of [...(node.children ?? []), ...(node.shadowRoots ?? [])]) {
          const found = find(child);
          if (found) return found;
        }
        return null;
      };
      try {
        const end = Date.now() + ms;
        for (;;) {
          const { root } = await cdp.send("DOM.getDocument", { depth: -1, pierce: true });
          const button = find(root);
          const box = button && (await cdp.send("DOM.getBoxModel", { backendNodeId: button.backendNodeId }).catch(() => null));
          if (box) {
            const [x1, y1, , , x3, y3] = box.model.content;
            await page.mouse.click((x1 + x3) / 2, (y1 + y3) / 2);
            return;
          }
          if (Date.now() > end) throw new Error(`the progress panel shows no ${label} button`);
          await new Promise((r) => setTimeout(r, 250));
        }
      } finally {
        await cdp.detach();
      }
    },
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
      if (!helperFolder) await rm(helper, { recursive: true, force: true });
    },
  };
}
