import { test } from "node:test";
import assert from "node:assert/strict";
import { TAB_GONE, transferPdf } from "../core/content-flow.mjs";

const contentPath = "/en_US/print-setup/paperback/A1BCD/content";

/** The worker's side of a run whose page goes away under the second piece of the PDF. */
function run({ failure, tabUrl }) {
  const calls = [];
  const ctx = {
    run: { contentPath },
    book: { manifest: { book: { title: "Garden Dreams" } } },
    sleep: async () => {},
    report: async () => {},
    tab: async () => (tabUrl ? { url: tabUrl } : Promise.reject(new Error(TAB_GONE))),
    execute: async (_func, args) => {
      calls.push(args.operation);
      if (args.operation === "chunk" && args.offset > 0) throw new Error(failure);
      return { status: "receiving" };
    },
  };
  const bytes = new Uint8Array(1024 * 1024 + 10);
  return { calls, done: transferPdf(ctx, "interior", bytes, { name: "interior-0.pdf", bytes: bytes.length, sha256: "0".repeat(64) }) };
}

test("a page reloaded during the PDF transfer says the transfer was interrupted; a closed tab or another page keeps its own sentence", async () => {
  const kdp = "https://kdp.amazon.com";
  const rows = [
    [TAB_GONE, `${kdp}${contentPath}`, "PDF transfer was interrupted."],
    ["KDP changed while transferring the PDF.", `${kdp}${contentPath}`, "PDF transfer was interrupted."],
    [TAB_GONE, null, TAB_GONE],
    ["KDP changed while transferring the PDF.", `${kdp}/en_US/bookshelf`, "KDP changed while transferring the PDF."],
    ["PDF exceeds its declared size.", `${kdp}${contentPath}`, "PDF exceeds its declared size."],
  ];
  for (const [failure, tabUrl, message] of rows) {
    const { calls, done } = run({ failure, tabUrl });
    await assert.rejects(done, { message }, `${failure} on ${tabUrl}`);
    assert.equal(calls.at(-1), "abort");
  }
});
