// Starts quelb-testhost with a fresh application-data folder and home folder
// and returns what a spec needs to drive it. The binary is taken from
// $FOLVYN_TESTHOST, else $FOLVYN_BUILD_DIR/quelb-testhost, else ../build.
import { spawn } from "node:child_process";
import { mkdtemp, rm, mkdir, writeFile } from "node:fs/promises";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createInterface } from "node:readline";
import { patient } from "./patience.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

/** A loopback port nothing listens on right now. */
export async function freePort() {
  const server = net.createServer();
  await new Promise((resolve, reject) => server.once("error", reject).listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

export function testHostBinary() {
  if (process.env.FOLVYN_TESTHOST) return process.env.FOLVYN_TESTHOST;
  const build = process.env.FOLVYN_BUILD_DIR || path.join(here, "..", "..", "build");
  return path.join(build, "quelb-testhost");
}

// `args` go to the host after the folders (e.g. "--openai-url", a stand-in's address).
// With `dataInHome` the application-data folder is where the program keeps it
// on a user's machine, under the home folder (~/.local/share/com.tarnel.quelb).
export async function startTestHost({ startTimeoutMs = 20000, args = [], dataInHome = false } = {}) {
  const root = await mkdtemp(path.join(tmpdir(), "folvyn-e2e-"));
  const home = path.join(root, "home");
  const appData = dataInHome ? path.join(home, ".local", "share", "com.tarnel.quelb") : path.join(root, "app-data");
  await mkdir(home, { recursive: true });
  // The browser's debugging port starts as a free one of this host's own, not
  // the program's default: another browser on the machine (another test's, or
  // one the user runs) must never answer in its place.
  await mkdir(appData, { recursive: true });
  await writeFile(path.join(appData, "settings.json"), JSON.stringify({ browserPort: await freePort() }));
  const child = spawn(testHostBinary(), ["--app-data", appData, "--home", home, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));

  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("quelb-testhost did not start in time:\n" + stderr)), patient(startTimeoutMs));
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => { clearTimeout(timer); resolve(line.trim()); });
    child.once("error", (error) => { clearTimeout(timer); reject(error); });
    exited.then(({ code }) => { clearTimeout(timer); reject(new Error(`quelb-testhost exited (${code}):\n${stderr}`)); });
  });
  const parsed = new URL(url);
  const token = parsed.searchParams.get("token");
  const origin = parsed.origin;

  // Calls the host directly (outside the page), with the token header.
  const request = async (route, { method = "GET", body } = {}) => {
    const response = await fetch(origin + route, {
      method,
      headers: { "X-Folvyn-Token": token, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${method} ${route}: HTTP ${response.status}`);
    return response.json();
  };

  return {
    url, origin, token, appData, home,
    stderr: () => stderr,
    request,
    // Scripted answers for the next dialogs (see docs/bridge.md).
    queueDialogAnswers: (answers) => request("/__test/dialog-answers", { method: "POST", body: answers }),
    // {dialogs, opened, revealed}: what the page showed and opened.
    record: () => request("/__test/record"),
    // The in-memory clipboard: {text, png (base64), files}; set with {text} or {png}.
    clipboard: () => request("/__test/clipboard"),
    setClipboard: (content) => request("/__test/clipboard", { method: "POST", body: content }),
    // Emits an event to the page as the back end would.
    emit: (event, payload) => request("/__test/emit", { method: "POST", body: { event, payload } }),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
      await rm(root, { recursive: true, force: true });
    },
  };
}
