// The Print Previewer: its page step, and the flow from Content through the
// Previewer's approval back to Content and on to Pricing.
import { contentAction, contentNavigation } from "./content.mjs";
import { KDP_ORIGIN } from "./run-state.mjs";

/** Page world: checks KDP's validation and presses approve once it allows it. */
export function previewAction({ expectedPath, title, pageCount, draftId }) {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    if (location.origin !== "https://kdp.amazon.com" || location.pathname !== expectedPath || !/^\/print-preview\/[^/]+$/.test(expectedPath)) {
      throw new Error("KDP preview changed.");
    }
    const header = document.querySelector("#header-book-title");
    if (!header) return { ready: false, approved: false };
    if (norm(header.textContent) !== norm(title)) throw new Error("This preview belongs to another book.");
    if (draftId) {
      const exit = document.querySelector("#printpreview_exit_button a");
      const path = exit ? new URL(exit.getAttribute("href"), location.href).pathname : "";
      if (!path.endsWith(`/paperback/${encodeURIComponent(draftId)}/content`)) throw new Error("Preview draft identity does not match this run.");
    }
    const errors = document.querySelector("#HasErrors")?.value;
    if (errors === "true") {
      throw new Error("KDP found print errors. Review the highlighted pages in Print Previewer, correct the PDF in the app, and upload it again.");
    }
    if (errors !== "false") return { ready: false, approved: false };
    if (Number(document.querySelector("#maxPages")?.value) !== pageCount) throw new Error("KDP preview page count differs from the exported book.");
    const approve = document.querySelector("#printpreview_approve_submit input[type=submit]");
    if (!approve || approve.disabled || approve.getClientRects().length === 0) return { ready: false, approved: false };
    approve.click();
    return { ready: true, approved: true };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

const previewPathOf = (url) => {
  try {
    const u = new URL(url);
    return u.origin === KDP_ORIGIN && /^\/print-preview\/[^/]+$/.test(u.pathname) ? u.pathname : null;
  } catch {
    return null;
  }
};

/** From Content (or an open Previewer) to Pricing. `ctx` is the run's conductor. */
export async function finishContent(ctx) {
  const { book, run } = ctx;
  const title = book.manifest.book.title;
  const contentPath = run.contentPath;
  const contentArgs = { book: book.manifest, preparation: book.preparation, expectedPath: contentPath };
  let tab = await ctx.tab();
  let previewPath = previewPathOf(tab.url);
  if (!previewPath) {
    await ctx.runAction(contentAction, { ...contentArgs, operation: "confirm-ai" });
    await ctx.report("Opening Print Previewer. KDP may take several minutes to process the files…");
    await ctx.execute(contentNavigation, { expectedPath: contentPath, title, operation: "preview" }, "MAIN");
    const end = Date.now() + 45 * 60 * 1000;
    for (;;) {
      tab = await ctx.tab();
      const u = new URL(tab.url);
      if (u.origin !== KDP_ORIGIN) throw new Error("KDP needs attention in the browser.");
      previewPath = previewPathOf(tab.url);
      if (previewPath) break;
      if (u.pathname !== contentPath) throw new Error("KDP opened an unexpected page. Review the browser.");
      if (Date.now() > end) throw new Error("Print Previewer did not open. Review KDP processing or validation messages.");
      await ctx.report("Waiting for KDP to finish processing and open Print Previewer…");
      await ctx.sleep(3000);
    }
  }
  await ctx.checkpoint({ stage: "preview", previewPath });
  await ctx.report("Checking KDP print validation…");
  let approved = false;
  for (let i = 0; i < 120 && !approved; i++) {
    const r = await ctx.execute(
      previewAction,
      { expectedPath: previewPath, title, pageCount: book.manifest.print.interiorPageCount, draftId: run.draftId, approve: true },
      "MAIN",
    );
    approved = r.approved === true;
    if (!approved) await ctx.sleep(1000);
  }
  if (!approved) throw new Error("KDP has not enabled preview approval. Review Print Previewer.");
  let back = false;
  for (let i = 0; i < 90 && !back; i++) {
    tab = await ctx.tab();
    back = tab.url.startsWith(KDP_ORIGIN + "/") && new URL(tab.url).pathname === contentPath;
    if (!back) await ctx.sleep(500);
  }
  if (!back) throw new Error("KDP did not return to Content after preview approval.");
  await ctx.checkpoint({ previewApproved: true, stage: "content" });
  await ctx.report("Waiting for the Content form to finish loading…");
  await ctx.waitContent(true);
  await ctx.report("Saving Content and opening Pricing…");
  await ctx.runAction(contentAction, { ...contentArgs, operation: "confirm-ai" });
  await ctx.execute(contentNavigation, { expectedPath: contentPath, title, operation: "pricing" }, "MAIN");
  const pricingPath = contentPath.replace(/\/content$/, "/pricing");
  for (let i = 0; i < 120; i++) {
    tab = await ctx.tab();
    if (tab.url.startsWith(KDP_ORIGIN + "/") && new URL(tab.url).pathname === pricingPath) return;
    await ctx.sleep(500);
  }
  throw new Error("KDP has not opened Pricing. Review the highlighted Content fields.");
}
