// The page's clock, held by a test that reads something the page shows for a set
// time (a toast, a "copied" mark): however long a loaded machine takes between
// two steps, the page's timers wait for the test.
//
// Playwright's clock belongs to the browser context, not to one page: every page
// of the context shares it, and each move of the clock reaches all of them.
import { AxeBuilder } from "@axe-core/playwright";

const installed = new WeakSet();

/** Stops the page's timers where they stand; the page goes on with everything else. */
export async function holdClock(page) {
  if (!installed.has(page.context())) {
    await page.clock.install();
    installed.add(page.context());
  }
  // Later than the page's clock can be by the time this arrives, however slowly: the timers due
  // meanwhile run once, as when a paused clock is moved on.
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + 10000);
}

/** Moves a held clock on by `ms`, running every timer due meanwhile; it stays held. */
export const moveClock = (page, ms) => page.clock.runFor(ms);

/** Lets a held clock run again from where it stands. */
export const releaseClock = (page) => page.clock.resume();

/**
 * Runs `read`, which waits on timers of its own, while the page's held clock moves on by hand,
 * 1 ms a step and each step at least 20 ms apart: a timer due 3 s later waits more than a minute.
 * `read` must open and close no page of the context meanwhile: a step that meets a page
 * while it closes fails with "Target page, context or browser has been closed".
 */
export async function withClockStepping(page, read) {
  let done = false;
  const reading = read();
  const settled = reading.then(
    () => (done = true),
    () => (done = true),
  );
  while (!done) {
    await page.clock.runFor(1);
    await new Promise((r) => setTimeout(r, 20));
  }
  await settled;
  return reading;
}

/**
 * An axe run that stays inside the page: in its default mode axe finishes its run in a blank
 * page it opens and closes in the same context, which a step of a held clock may meet while it
 * closes. The run inside the page reads the same rules; it leaves out only frames of another
 * origin, which the app has none of.
 */
export const axeInPage = (page) => new AxeBuilder({ page }).setLegacyMode();

/** The serious and critical axe findings in `selector` while the page's clock is held. */
export const seriousWhileHeld = async (page, selector) =>
  (await withClockStepping(page, () => axeInPage(page).include(selector).analyze())).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => v.id);
