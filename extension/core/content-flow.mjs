// The Content page flow, run from the service worker: print settings, ISBN,
// the two PDF uploads and KDP's processing, then on to the Previewer.
import { contentAction, contentReady, readUploadState, receivePdf } from "./content.mjs";
import { finishContent } from "./preview.mjs";

const CHUNK = 1024 * 1024;

/** What a step's failure reads when the tab or its page went away under it. */
export const TAB_GONE = "The KDP tab crashed or was closed. Resume from the helper.";
const PAGE_GONE = "KDP changed while transferring the PDF.";

export const uploadName = (kind, sha256) => `${kind}-${sha256.slice(0, 12)}.pdf`;

/** Base64 of a byte range, encoded in 8 KiB slices to keep the call stack small. */
export function base64Of(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(binary);
}

/** Waits for the Content form: the page step answers true, false (loading) or {error}. */
export async function waitContent(ctx, requireAnswers) {
  const args = { expectedPath: ctx.run.contentPath, title: ctx.book.manifest.book.title, requireAnswers };
  for (let i = 0; i < 180; i++) {
    const r = await ctx.execute(contentReady, args);
    if (r && typeof r === "object") throw new Error(r.error);
    if (r === true) return;
    await ctx.sleep(500);
  }
  throw new Error("KDP Content has not finished loading. Review the browser and resume.");
}

/**
 * Hands one PDF to KDP's file input in pieces. A page that went away under
 * the transfer while its tab stays on the same Content page was reloaded:
 * the pieces it had are gone, and the transfer says it was interrupted.
 */
export async function transferPdf(ctx, kind, bytes, meta) {
  const base = { expectedPath: ctx.run.contentPath, title: ctx.book.manifest.book.title };
  const transferId = crypto.randomUUID();
  try {
    await ctx.execute(receivePdf, { ...base, operation: "begin", transferId, file: { kind, name: meta.name, bytes: meta.bytes, sha256: meta.sha256 } });
    for (let offset = 0; offset < bytes.length; offset += CHUNK) {
      const chunk = base64Of(bytes.subarray(offset, offset + CHUNK));
      await ctx.execute(receivePdf, { ...base, operation: "chunk", transferId, offset, chunk });
      const percent = Math.round((Math.min(offset + CHUNK, bytes.length) / bytes.length) * 100);
      await ctx.report(`Transferring ${kind} PDF to KDP: ${percent}%`);
    }
    await ctx.execute(receivePdf, { ...base, operation: "finish", transferId });
    for (let i = 0; i < 120; i++) {
      const s = await ctx.execute(receivePdf, { ...base, operation: "status", transferId });
      if (s.status === "dispatched") return;
      if (s.status === "error") throw new Error(s.error);
      await ctx.sleep(250);
    }
    throw new Error("PDF verification did not finish. Inspect KDP before retrying.");
  } catch (error) {
    await ctx.execute(receivePdf, { ...base, operation: "abort", transferId }).catch(() => {});
    if (error.message === TAB_GONE || error.message === PAGE_GONE) {
      const tab = await ctx.tab().catch(() => null);
      const path = tab ? new URL(tab.url).pathname : null;
      if (path === base.expectedPath) throw new Error("PDF transfer was interrupted.");
    }
    throw error;
  }
}

function stateText(file) {
  const percent = /\d{1,3}%/.exec(file.text);
  if (percent) return percent[0];
  return /uploaded successfully/i.test(file.text) ? "uploaded" : "processing";
}

export async function fillContent(ctx) {
  const { book } = ctx;
  const manifest = book.manifest;
  const p = book.preparation;
  const base = { book: manifest, preparation: p, expectedPath: ctx.run.contentPath };
  const stateArgs = { expectedPath: ctx.run.contentPath, title: manifest.book.title };
  await ctx.report("Waiting for the Content form to load…");
  await waitContent(ctx, false);
  await ctx.report("Applying print settings…");
  await ctx.runAction(contentAction, { ...base, operation: "settings" });
  await ctx.report("Checking ISBN…");
  await ctx.runAction(contentAction, { ...base, operation: "isbn" });

  for (const kind of ["interior", "cover"]) {
    const meta = manifest.files[kind];
    const name = uploadName(kind, meta.sha256);
    const state = (await ctx.execute(readUploadState, stateArgs)).files[kind];
    if (state.names.length > 0 && !state.names.includes(name) && p.replaceFiles !== true) {
      throw new Error(`KDP already has a different ${kind} PDF. Review it before replacing it.`);
    }
    if (state.names.includes(name) && !state.error) continue;
    if (state.busy) throw new Error(`KDP is processing another ${kind} file. Wait before retrying.`);
    const bytes = new Uint8Array(await new Blob([book.files[kind]]).arrayBuffer());
    await transferPdf(ctx, kind, bytes, { name, bytes: meta.bytes, sha256: meta.sha256 });
  }

  if (p.aiGenerated && !p.aiDisclosure) {
    await ctx.report("PDF uploads started. Complete the detailed AI disclosure in the helper, then resume.");
    return { needsDisclosure: true };
  }
  await ctx.runAction(contentAction, { ...base, operation: "ai" });

  const end = Date.now() + 45 * 60 * 1000;
  for (;;) {
    const s = await ctx.execute(readUploadState, stateArgs);
    for (const kind of ["interior", "cover"]) if (s.files[kind].error) throw new Error(s.files[kind].error);
    const done = ["interior", "cover"].every((kind) => !s.files[kind].busy && s.files[kind].names.includes(uploadName(kind, manifest.files[kind].sha256)));
    if (s.previewEnabled && done) break;
    if (Date.now() > end) throw new Error("KDP is still processing the PDFs. Leave the browser open and resume after processing finishes.");
    await ctx.report(`KDP is uploading or processing the PDFs. interior: ${stateText(s.files.interior)} · cover: ${stateText(s.files.cover)}`);
    await ctx.sleep(3000);
  }
  await ctx.checkpoint({ filesVerified: true, stage: "preview" });
  await finishContent(ctx);
  return { needsDisclosure: false };
}
