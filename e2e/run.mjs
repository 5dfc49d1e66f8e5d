// Runs the browser suite: each spec file in a process of its own, as many at
// once as the machine's cores and free memory allow (a spec holds a test host
// and one or two Chromium instances at a time). Every spec starts its own
// hosts, browsers and stand-ins on free ports in folders of their own, so
// specs never wait for each other.
//
//   node run.mjs [spec files…]    (all of specs/ by default)
//   FOLVYN_E2E_JOBS    specs run at once (cores, bounded by memory)
//   FOLVYN_E2E_SLACK   how much longer than on an idle machine a wait may take (3)
import { spawn } from "node:child_process";
import { readdirSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const bytesPerSpec = 1.5 * 2 ** 30;
const jobs =
  Number(process.env.FOLVYN_E2E_JOBS) ||
  Math.max(1, Math.min(os.availableParallelism(), Math.floor(os.freemem() / bytesPerSpec)));

// The longest specs start first, so that no long one is left to run alone at
// the end; a spec's size is a fair guess at its length.
let specs = process.argv.slice(2);
if (!specs.length) {
  const folder = path.join(here, "specs");
  specs = readdirSync(folder)
    .filter((name) => name.endsWith(".test.mjs"))
    .map((name) => path.join("specs", name))
    .sort((a, b) => statSync(path.join(here, b)).size - statSync(path.join(here, a)).size);
}

console.log(`browser suite: ${specs.length} spec files, ${jobs} at a time`);
// A spec file that hangs fails after 30 minutes instead of holding the run.
const child = spawn(process.execPath, ["--test", `--test-concurrency=${jobs}`, "--test-timeout=1800000", ...specs], {
  cwd: here,
  stdio: "inherit",
});
child.on("exit", (code, signal) => process.exit(signal ? 1 : code));
