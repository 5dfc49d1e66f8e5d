// Debian's Chromium driven by playwright-core; never downloads a browser.
// Each call gets a fresh profile folder, removed when the context closes.
import { chromium } from "playwright-core";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { patient } from "./patience.mjs";

const executablePath = process.env.FOLVYN_CHROMIUM || "/usr/bin/chromium";

export async function launchBrowser() {
  const profile = await mkdtemp(path.join(tmpdir(), "folvyn-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    chromiumSandbox: false,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  // Playwright's own limits (30 s for an action or a wait) with the run's slack.
  context.setDefaultTimeout(patient(30000));
  context.setDefaultNavigationTimeout(patient(30000));
  const close = async () => {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  };
  return { context, close };
}
