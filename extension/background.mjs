// The helper's service worker: it receives books from the program, conducts
// the publishing run through KDP's pages one step at a time, and answers the
// helper's pages. The run journal in storage is written at every checkpoint,
// so a worker the browser stopped can be followed by one that resumes.
import { acknowledgeAppBook, loadPairingKey, receiveAppBook } from "./core/handoff.mjs";
import { validateManifest } from "./core/bundle.mjs";
import { validatePreparation } from "./core/preparation.mjs";
import { categoryPlan, fillCategories } from "./core/categories.mjs";
import { loadImportedBook, saveImportedBook } from "./core/storage.mjs";
import {
  BOOKSHELF_PATH, CREATE_PATH, KDP_ORIGIN, approvalFor, approvalIfShown, asksToPublish, beginSubmission, bookFingerprint,
  clearApproval, confirmSubmission, draftFromUrl, bookSummary, handoffStage, keepApproval, loadProjectRun, loadRun, mayCreate,
  mayPublish, saveRun, stagePath, submissionFor, takeApproval,
} from "./core/run-state.mjs";
import { createAction } from "./core/create.mjs";
import { descriptionHtml, fillDetails, kdpPageBlocker, pageReady } from "./core/details.mjs";
import { TAB_GONE, fillContent, waitContent } from "./core/content-flow.mjs";
import { contentNavigation, contentReady, readUploadState, receivePdf } from "./core/content.mjs";
import { finishContent, previewAction } from "./core/preview.mjs";
import { pricingAction, submissionStatus } from "./core/pricing.mjs";

const PAUSED = "Paused. Resume when you are ready. KDP may finish an upload already in progress.";
const CANCELLED = "Transfer cancelled. Your KDP draft is still available.";
const LAUNCH_MAX_AGE = 30 * 60 * 1000;
const FINAL = ["pricing-ready", "submitted", "submission-pending"];
// What the browser says when the tab or its page went away under a step.
const BROWSER_LOST = /^(Frame with ID \d+ |No tab with id|No frame with id|The tab was closed|Cannot access contents of url "chrome-error)/;
// A step that answers nothing (its page went away or was replaced while it
// ran) fails with its own sentence.
const STEP_FAILURES = new Map([
  [readUploadState, "KDP changed while checking uploads."],
  [receivePdf, "KDP changed while transferring the PDF."],
  [contentReady, "KDP changed while loading Content."],
  [contentNavigation, "KDP changed before continuing."],
  [previewAction, "KDP preview changed."],
  [pricingAction, "This Pricing page does not match the selected book."],
  [fillDetails, "KDP changed while filling Details. Review the page and resume."],
  [pageReady, "KDP changed while loading the page. Review the browser and resume."],
]);
const NO_RESULT = "KDP changed before returning a result. Inspect the browser and resume.";
const NOT_AS_SHOWN = "The book in the helper changed after it was shown, so nothing was started in KDP. Review it and confirm again.";
const ASK_FIRST = "This would create a paperback or press Publish, so the helper asks first: answer its question in the tab it opened.";

/** The browser's own texts for a lost tab, in the helper's words. */
const inWords = (text) => (BROWSER_LOST.test(text) ? TAB_GONE : text);

const storage = chrome.storage.local;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The one run in progress in this worker: {pause, cancelled, run, tabId, approval}; `approval` is the yes it was started with. */
let active = null;
/**
 * The hand-offs being received, each {seq, controller, paired, takenOver}:
 * they run side by side, so a page that only looks like the program's and
 * never answers holds nothing up.
 */
const transfers = new Set();
let transferSeq = 0;
/** Set while a received hand-off is stored and shown, one at a time. */
let committing = null;
const TAKEN_OVER = "A newer transfer from Folvyn took over from this one. Continue in the tab it opened; you can close this one.";
const RUN_ACTIVE = "A run is active. Pause it before sending another book.";

function kdpUrl(url) {
  try {
    const u = new URL(url);
    return u.origin === KDP_ORIGIN ? u : null;
  } catch {
    return null;
  }
}

function position(url) {
  const u = kdpUrl(url);
  if (!u) return null;
  const draft = draftFromUrl(url);
  if (draft) return { kind: "draft", ...draft };
  if (/^\/print-preview\/[^/]+$/.test(u.pathname)) return { kind: "preview", path: u.pathname };
  if (u.pathname === BOOKSHELF_PATH || u.pathname === CREATE_PATH) return { kind: "create", path: u.pathname };
  return null;
}

// ---------------------------------------------------------------- page actions

function mayGoOn(state) {
  if (!state || active !== state || state.pause) throw new Error(PAUSED);
}

async function execute(state, tabId, func, args = {}, world = "ISOLATED") {
  mayGoOn(state);
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error("KDP did not return the page action. Inspect the page before resuming.")), 30000);
  });
  let results;
  try {
    results = await Promise.race([
      chrome.scripting.executeScript({ target: { tabId }, func, args: [args], world }).catch((error) => {
        throw new Error(inWords(error?.message || "KDP action failed."));
      }),
      timeout,
    ]);
  } finally {
    clearTimeout(timer);
  }
  const first = results?.[0];
  if (first?.error) throw new Error(inWords(first.error.message || "KDP action failed."));
  if (!first || first.result === undefined || first.result === null) throw new Error(STEP_FAILURES.get(func) ?? NO_RESULT);
  const result = first.result;
  if (result && typeof result === "object" && typeof result.error === "string") throw new Error(result.error);
  return result;
}

function readAction() {
  try {
    return window.__vlraHelperAction ?? { status: "none" };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

async function runAction(state, tabId, func, args) {
  const runId = crypto.randomUUID();
  await execute(state, tabId, func, { ...args, runId }, "MAIN");
  const end = Date.now() + 90000;
  while (Date.now() < end) {
    await sleep(400);
    const a = await execute(state, tabId, readAction, {}, "MAIN");
    if (a.runId !== runId) continue;
    if (a.status === "done") return a.result;
    if (a.status === "error") throw new Error(a.error);
  }
  throw new Error("KDP action timed out. Inspect the page before resuming.");
}

// ---------------------------------------------------------------- the run

async function checkpoint(state, values) {
  mayGoOn(state);
  state.run = await saveRun({ ...state.run, ...values });
  return state.run;
}

function conductor(state, book, fingerprint) {
  const ctx = {
    book,
    fingerprint,
    get run() {
      return state.run;
    },
    sleep,
    tab: () =>
      chrome.tabs.get(state.tabId).catch(() => {
        throw new Error(TAB_GONE);
      }),
    execute: (func, args, world) => execute(state, state.tabId, func, args, world),
    runAction: (func, args) => runAction(state, state.tabId, func, args),
    checkpoint: (values) => checkpoint(state, values),
    report: (message) => checkpoint(state, { message, status: "running" }),
    waitContent: (requireAnswers) => waitContent(ctx, requireAnswers),
  };
  return ctx;
}

async function waitReady(ctx, stage) {
  for (let i = 0; i < 180; i++) {
    if (await ctx.execute(pageReady, { stage, title: ctx.book.manifest.book.title }, "MAIN")) return;
    await sleep(500);
  }
  throw new Error("KDP is still loading. Resume once the form is visible.");
}

async function waitStage(ctx, stage) {
  const expected = ctx.run.draftId;
  for (let i = 0; i < 180; i++) {
    const tab = await ctx.tab();
    const draft = draftFromUrl(tab.url);
    if (draft && draft.stage === stage) {
      if (expected && expected !== "new" && draft.id !== expected) throw new Error("KDP opened a different draft.");
      await ctx.checkpoint({ draftId: draft.id, stage, [`${stage}Path`]: draft.path });
      return draft;
    }
    if (kdpUrl(tab.url)) {
      const blocker = await ctx.execute(kdpPageBlocker, {}, "MAIN").catch((e) => (e.message === PAUSED ? Promise.reject(e) : null));
      if (blocker) throw new Error(blocker);
    }
    await sleep(500);
  }
  throw new Error(`KDP has not opened ${stage}. Review its highlighted fields and resume.`);
}

function savedCategoriesOnPage({ title }) {
  try {
    const field = document.querySelector("#data-print-book-title");
    const ids = [...document.querySelectorAll('input[name^="data[print_book][selected_browse_nodes]"]')]
      .filter((i) => i.name.endsWith("[id]") && i.value !== "")
      .map((i) => i.value);
    return { sameBook: !!field && field.value.replace(/\s+/g, " ").trim() === title.replace(/\s+/g, " ").trim(), ids: [...new Set(ids)] };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

/** Bookshelf, isolated world: the ids of the paperback drafts whose row shows exactly this title. */
function shelfDraftsTitled({ title }) {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim().toLowerCase();
    const idOf = (a) => /^\/en_US\/(?:title|print)-setup\/paperback\/([^/]+)\/(?:details|content|pricing)$/.exec(new URL(a.href, location.href).pathname)?.[1];
    const want = norm(title);
    const ids = new Set();
    for (const link of document.querySelectorAll("a[href]")) {
      const id = idOf(link);
      if (!id) continue;
      // The draft's row: the widest ancestor whose draft links all name this draft.
      let row = link;
      while (row.parentElement && [...row.parentElement.querySelectorAll("a[href]")].every((a) => !idOf(a) || idOf(a) === id)) row = row.parentElement;
      if ([...row.querySelectorAll("*")].some((el) => norm(el.textContent) === want)) ids.add(decodeURIComponent(id));
    }
    return [...ids];
  } catch (error) {
    return { error: String(error?.message ?? error) };
  }
}

function pressSaveAndContinue() {
  try {
    const b = document.querySelector("#save-and-continue-announce");
    if (!b || b.disabled || b.getAttribute("aria-disabled") === "true") return { error: "KDP Save and Continue is unavailable." };
    b.click();
    return { clicked: true };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

async function createPaperback(ctx, pos) {
  await ctx.checkpoint({ stage: "creating", creationStarted: true, message: "Opening a new paperback in KDP…" });
  if (pos.path === BOOKSHELF_PATH) await ctx.execute(createAction, { operation: "start" }, "MAIN");
  let pressed = false;
  for (let i = 0; i < 120; i++) {
    const tab = await ctx.tab();
    const draft = draftFromUrl(tab.url);
    if (draft?.stage === "details") return ctx.checkpoint({ draftId: draft.id, stage: "details", detailsPath: draft.path });
    if (!pressed && kdpUrl(tab.url) && tab.status === "complete") {
      const seen = await ctx.execute(createAction, { operation: "inspect" }, "MAIN").catch((e) => (e.message === PAUSED ? Promise.reject(e) : null));
      if (seen?.paperback) {
        // Recorded before the press: a worker that resumes after it must not create a second paperback.
        await ctx.checkpoint({ creationPhase: "paperback-clicked" });
        await ctx.execute(createAction, { operation: "paperback" }, "MAIN");
        pressed = true;
      }
    }
    await sleep(500);
  }
  throw new Error("KDP did not open the new paperback. Inspect the browser before creating another.");
}

async function fillDetailsStage(ctx) {
  const title = ctx.book.manifest.book.title;
  await waitReady(ctx, "details");
  const plan = categoryPlan(ctx.book.manifest, ctx.book.preparation);
  if (plan.unresolved.length > 0 || plan.categories.length === 0) {
    throw new Error(`Choose current KDP categories in the app and export again: ${plan.unresolved.join("; ")}`);
  }
  const expectedPath = ctx.run.detailsPath;
  await ctx.report("Filling book details…");
  const { book } = ctx.book.manifest;
  await ctx.runAction(fillDetails, { book, description: descriptionHtml(book.description), preparation: ctx.book.preparation, expectedPath });
  await ctx.report("Selecting categories…");
  await ctx.runAction(fillCategories, { categories: plan.categories, expectedPath, title });
  const wanted = plan.categories.map((c) => c.nodeId);
  const seen = await ctx.execute(savedCategoriesOnPage, { title }, "MAIN");
  if (!seen.sameBook || seen.ids.length !== wanted.length || !wanted.every((id) => seen.ids.includes(id))) {
    throw new Error("Categories changed before saving.");
  }
  await ctx.checkpoint({ message: "Saving details…" });
  await ctx.execute(pressSaveAndContinue, {}, "MAIN");
  await waitStage(ctx, "content");
}

async function finishOnPricing(ctx, state) {
  const p = ctx.book.preparation;
  const draftId = ctx.run.draftId;
  await waitReady(ctx, "pricing");
  if (p.completion !== "publish-directly") {
    const lead = ctx.run.previewApproved ? "Content saved and print preview approved. " : "";
    return { status: "pricing-ready", message: `${lead}KDP is on Pricing; nothing has been published.` };
  }
  // The answers' own flags never stand in for the user's yes in the helper.
  if (!mayPublish(state.approval, ctx.fingerprint, p)) {
    return { status: "pricing-ready", message: "KDP is on Pricing. Publishing at this price was not confirmed in the helper, so nothing has been published." };
  }
  if (!ctx.run.filesVerified || !ctx.run.previewApproved) {
    throw new Error("For direct publication, resume this book from Content first so the helper can verify its PDFs and preview.");
  }
  if (await submissionFor(draftId)) throw new Error("A Publish attempt is already recorded. Check this draft in KDP; it will not be submitted twice.");
  await ctx.checkpoint({ stage: "pricing", message: "Setting the Amazon.com price and checking KDP validation…" });
  const args = { expectedPath: ctx.run.pricingPath, title: ctx.book.manifest.book.title, preparation: p };
  await ctx.runAction(pricingAction, { ...args, operation: "fill" });
  await ctx.runAction(pricingAction, { ...args, operation: "verify" });
  // The journal in storage, not this worker's memory, decides: another worker
  // may have reached this point for the same draft.
  const journal = await loadRun();
  if (journal?.fingerprint !== ctx.fingerprint || journal?.draftId !== draftId || (await submissionFor(draftId))) {
    throw new Error("A Publish attempt is already recorded. Check this draft in KDP; it will not be submitted twice.");
  }
  mayGoOn(state);
  await beginSubmission(draftId, { fingerprint: ctx.fingerprint, title: ctx.book.manifest.book.title, price: p.amazonComPrice });
  await ctx.checkpoint({ stage: "submission", message: "Submitting this paperback to KDP…", submissionStarted: true });
  await ctx.runAction(pricingAction, { ...args, operation: "submit" });
  for (let i = 0; i < 120; i++) {
    try {
      const s = await ctx.execute(submissionStatus, { title: ctx.book.manifest.book.title });
      if (s.confirmed) {
        await confirmSubmission(draftId);
        return { status: "submitted", message: "KDP confirmed submission for review. This does not mean the book is live yet." };
      }
    } catch (error) {
      if (state.pause) throw error;
    }
    await sleep(500);
  }
  return {
    status: "submission-pending",
    message: "Publish was requested. Check the confirmation or book status in KDP. The helper will not click Publish again.",
  };
}

/**
 * Runs (or resumes) the publishing run on a KDP tab; the reply is the outcome.
 * `given` is the yes the user gave for this very run; without it the run
 * takes the yes kept for its tab, when there is one.
 */
async function start(tabId, given = null) {
  if (active) return { ok: false, error: "A run is already active. Wait or pause it." };
  const state = { pause: false, cancelled: false, run: null, tabId, approval: given };
  active = state;
  try {
    state.approval = given ?? (await takeApproval(tabId));
    if (!Number.isInteger(tabId) || tabId < 0) throw new Error("Choose a KDP tab.");
    const book = await loadImportedBook();
    if (!book) throw new Error("Import the publishing bundle first.");
    validateManifest(book.manifest);
    validatePreparation(book.preparation);
    const fingerprint = await bookFingerprint(book.manifest, book.preparation);
    const bundleHash = book.manifest.files.interior.sha256;
    const tab = await chrome.tabs.get(tabId);
    const pos = position(tab.url);
    if (!pos) throw new Error("Open a new paperback Details page, or the matching draft in KDP.");

    const latest = await loadRun();
    const realDraft = (id) => !!id && id !== "new";
    if (latest?.bundleHash === bundleHash && realDraft(latest.draftId) && pos.kind === "draft" && pos.id !== latest.draftId) {
      throw new Error("This book is bound to a different KDP draft. Use Open current draft, or reset the run before choosing a new draft.");
    }
    if (pos.kind === "preview" && !(latest?.fingerprint === fingerprint && latest.filesVerified && latest.contentPath)) {
      throw new Error("This preview has no verified run. Exit Previewer and resume from Content.");
    }
    if (
      pos.kind === "create" &&
      latest &&
      (latest.fingerprint === fingerprint || (book.projectId && latest.projectId === book.projectId)) &&
      (latest.draftId || latest.creationStarted)
    ) {
      throw new Error("A draft creation/run already exists for this book. Open its current draft, or reset the run before creating another.");
    }

    const resume = latest?.fingerprint === fingerprint && (pos.kind === "preview" || (pos.kind === "draft" && latest.draftId === pos.id));
    state.run = {
      ...(resume ? latest : {}),
      id: crypto.randomUUID(),
      fingerprint,
      projectId: book.projectId ?? null,
      bundleHash,
      title: book.manifest.book.title,
      draftId: pos.kind === "draft" ? pos.id : pos.kind === "preview" ? latest.draftId : null,
      tabId,
      stage: pos.kind === "draft" ? pos.stage : pos.kind === "preview" ? "preview" : "creating",
      status: "running",
      message: "Preparing this book…",
    };
    if (pos.kind === "draft") state.run[`${pos.stage}Path`] = pos.path;

    const receipt = await submissionFor(state.run.draftId);
    if (receipt) {
      const outcome =
        receipt.status === "confirmed"
          ? { status: "submitted", message: "KDP submission is already confirmed for this draft." }
          : { status: "submission-pending", message: "A Publish attempt is already recorded. Check KDP; the helper will not submit again." };
      state.run = await saveRun({ ...state.run, ...outcome });
      return { ok: true, ...outcome };
    }
    state.run = await saveRun(state.run);
    const ctx = conductor(state, book, fingerprint);

    if (pos.kind === "create") {
      if (!mayCreate(state.approval, fingerprint)) {
        throw new Error("Confirm this book in the helper before it creates a paperback in KDP: start again from the app or from Prepare in KDP.");
      }
      await createPaperback(ctx, pos);
    }

    for (let i = 0; i < 180; i++) {
      const left = await ctx.execute(readAction, {}, "MAIN");
      if (left.status !== "running") break;
      if (i === 179) throw new Error("An earlier page action is still running. Reload KDP and resume after inspecting it.");
      await sleep(500);
    }

    if (state.run.stage === "details") await fillDetailsStage(ctx);
    if (state.run.stage === "content") {
      const { needsDisclosure } = await fillContent(ctx);
      if (needsDisclosure) throw new Error("PDF uploads started. Complete the AI disclosure and resume.");
      await ctx.checkpoint({ filesVerified: true, previewApproved: true, stage: "pricing" });
    } else if (state.run.stage === "preview") {
      await finishContent(ctx);
      await ctx.checkpoint({ filesVerified: true, previewApproved: true, stage: "pricing" });
    }
    const now = draftFromUrl((await ctx.tab()).url);
    if (!now || now.stage !== "pricing" || (realDraft(state.run.draftId) && now.id !== state.run.draftId)) {
      throw new Error("KDP did not reach Pricing. Review the browser.");
    }
    await ctx.checkpoint({ pricingPath: now.path, stage: "pricing", draftId: now.id });
    const outcome = await finishOnPricing(ctx, state);
    state.run = await saveRun({ ...state.run, ...outcome });
    return { ok: true, ...outcome };
  } catch (error) {
    const text = inWords(String(error?.message ?? error));
    let outcome;
    if (state.run?.draftId && (await submissionFor(state.run.draftId).catch(() => null))) {
      outcome = { status: "submission-pending", message: "A Publish attempt is recorded. Check KDP for its result; no automatic retry will occur." };
    } else if (state.cancelled) {
      outcome = { status: "cancelled", message: CANCELLED };
    } else if (state.pause) {
      outcome = { status: "paused", message: text };
    } else {
      outcome = { status: "needs-attention", message: text };
    }
    if (state.run) state.run = await saveRun({ ...state.run, ...outcome }).catch(() => state.run);
    return { ok: false, error: outcome.message };
  } finally {
    if (active === state) active = null;
  }
}

// ---------------------------------------------------------------- hand-off

/**
 * A transfer whose answers proved to come from the paired program takes over
 * from those started before it that are still being received (none of them
 * has shown the user a question yet); one started after it that proved
 * itself already has taken over from this one.
 */
function takeOver(transfer) {
  transfer.paired = true;
  for (const other of transfers) {
    if (other === transfer) continue;
    if (other.seq < transfer.seq) {
      other.takenOver = true;
      other.controller.abort();
    } else if (other.paired) {
      transfer.takenOver = true;
      transfer.controller.abort();
    }
  }
}

async function acceptHandoff(token, sender) {
  if (active) return { ok: false, error: RUN_ACTIVE };
  const transfer = { seq: ++transferSeq, controller: new AbortController(), paired: false, takenOver: false };
  transfers.add(transfer);
  let finished = null;
  const release = () => {
    if (!finished) return;
    committing = null;
    finished();
    finished = null;
  };
  try {
    const key = await loadPairingKey();
    const { session, book } = await receiveAppBook(sender.url, token, key, {
      signal: transfer.controller.signal,
      onPaired: () => takeOver(transfer),
    });
    while (committing) await committing;
    if (transfer.takenOver) throw new Error(TAKEN_OVER);
    if (active) throw new Error(RUN_ACTIVE);
    committing = new Promise((resolve) => (finished = resolve));
    transfers.delete(transfer);
    const { appLaunch } = await storage.get("appLaunch");
    if (appLaunch?.sessionId === session.sessionId) throw new Error("This app transfer has already been received. Open the current KDP tab.");
    const fingerprint = await bookFingerprint(book.manifest, book.preparation);
    const latest = await loadRun();
    let bound = await loadProjectRun(book.projectId);
    if (!bound && latest?.bundleHash === book.manifest.files.interior.sha256) bound = latest;
    const realDraft = !!bound?.draftId && bound.draftId !== "new";
    if (bound) {
      await saveRun({ ...bound, projectId: book.projectId });
      book.preparation = { ...book.preparation, replaceFiles: realDraft };
    }
    // A new book, or the same one sent again, waits for a yes of its own.
    await clearApproval();
    await saveImportedBook(book);
    const stage = handoffStage(bound, fingerprint);
    const target = realDraft ? stagePath(bound.draftId, stage) : BOOKSHELF_PATH;
    await storage.set({
      appLaunch: {
        sessionId: session.sessionId,
        projectId: book.projectId,
        title: book.manifest.book.title,
        tabId: sender.tab.id,
        createdAt: Date.now(),
        status: "awaiting-yes",
        target,
        draftId: realDraft ? bound.draftId : null,
      },
    });
    await acknowledgeAppBook(sender.url, token, key);
    release();
    // Nothing happens in KDP before the user has seen what the helper will
    // do and said yes in the helper's own page.
    const confirm = `${chrome.runtime.getURL("prepare.html")}?confirm=${encodeURIComponent(session.sessionId)}`;
    await chrome.tabs.update(sender.tab.id, { url: confirm, active: true });
    return { ok: true };
  } catch (error) {
    return { ok: false, error: transfer.takenOver ? TAKEN_OVER : String(error?.message ?? error) };
  } finally {
    transfers.delete(transfer);
    release();
  }
}

/** The hand-off waiting for the user's yes, with what the helper will do. */
async function waitingLaunch(sessionId) {
  const { appLaunch } = await storage.get("appLaunch");
  if (!appLaunch || appLaunch.status !== "awaiting-yes" || appLaunch.sessionId !== sessionId) return null;
  if (Date.now() - appLaunch.createdAt > LAUNCH_MAX_AGE) return null;
  const book = await loadImportedBook();
  if (!book || book.projectId !== appLaunch.projectId) return null;
  return { appLaunch, book };
}

async function answerLaunch(sessionId, yes, shown) {
  const waiting = await waitingLaunch(sessionId);
  if (!waiting) return { ok: false, error: "This transfer no longer waits for an answer. Start again from the app." };
  const { appLaunch, book } = waiting;
  if (!yes) {
    await storage.remove(["appLaunch", "approval"]);
    return { ok: true };
  }
  const approval = await approvalIfShown(book, shown);
  if (!approval) return { ok: false, error: NOT_AS_SHOWN };
  await keepApproval(approval, appLaunch.tabId);
  await storage.set({ appLaunch: { ...appLaunch, status: "pending", createdAt: Date.now() } });
  await chrome.tabs.update(appLaunch.tabId, { url: KDP_ORIGIN + appLaunch.target, active: true });
  return { ok: true };
}

async function maybeStartLaunch(tabId, url) {
  if (active || committing) return;
  const { appLaunch } = await storage.get("appLaunch");
  if (!appLaunch || appLaunch.status !== "pending" || appLaunch.tabId !== tabId) return;
  if (Date.now() - appLaunch.createdAt > LAUNCH_MAX_AGE || !position(url) || position(url).kind === "preview") return;
  await storage.set({ appLaunch: { ...appLaunch, status: "started" } });
  start(tabId);
}

// ---------------------------------------------------------------- the pages

async function interrupted(run, message) {
  if (run?.status === "running" && !active) return saveRun({ ...run, status: "interrupted", message });
  return run;
}

/** Whether a run started on this tab would create a paperback or press Publish. */
async function wouldCreateOrPublish(run, url) {
  if (position(url)?.kind === "create") return true;
  const book = await loadImportedBook();
  return asksToPublish(book?.preparation) && !(await submissionFor(run?.draftId));
}

/** Opens the helper's question for a run on this tab; the run starts only on its yes. */
async function askInHelper(tabId) {
  await chrome.tabs.create({ url: `${chrome.runtime.getURL("prepare.html")}?tab=${tabId}&ask=1`, active: true });
  return { ok: false, error: ASK_FIRST };
}

async function pageRequest(type, tabId, url) {
  const { appLaunch } = await storage.get("appLaunch");
  const launch = appLaunch?.tabId === tabId ? appLaunch : null;

  if (type === "page-cancel") {
    const run = await loadRun();
    if (active && active.tabId === tabId) {
      active.pause = true;
      active.cancelled = true;
    }
    await storage.remove(launch ? ["appLaunch", "approval"] : "approval");
    if (run && run.tabId === tabId && !FINAL.includes(run.status)) await saveRun({ ...run, status: "cancelled", message: CANCELLED });
    return { ok: true };
  }

  await maybeStartLaunch(tabId, url);
  const run = await loadRun();
  if (!run || run.tabId !== tabId) {
    if (!launch) return { ok: true, run: null };
    const onShelf = kdpUrl(url)?.pathname === BOOKSHELF_PATH;
    const unfinished =
      launch.status === "started" && run?.projectId === launch.projectId && run.creationStarted && (run.draftId ?? "new") === "new" && onShelf;
    if (type === "page-restart-unfinished") {
      if (!unfinished || active) return { ok: false, error: "This unfinished draft cannot be restarted here. Review the current KDP page." };
      const book = await loadImportedBook();
      if (!book || book.projectId !== launch.projectId || book.manifest.book.title !== run.title) {
        return { ok: false, error: "The imported book changed. Prepare it again from the app." };
      }
      // The tab may have gone after KDP saved the draft but before the
      // helper read its id: a draft of this title on the Bookshelf is that
      // paperback, and is offered for resuming instead of making a second.
      const found = await chrome.scripting
        .executeScript({ target: { tabId }, func: shelfDraftsTitled, args: [{ title: run.title }] })
        .then((r) => r?.[0]?.result, () => null);
      if (!Array.isArray(found)) return { ok: false, error: "Could not read the KDP Bookshelf. Reload it and choose Start over again." };
      if (found.length > 1) {
        return { ok: false, error: `Your KDP Bookshelf has ${found.length} drafts titled “${run.title}”. Open the one to keep and choose Resume there.` };
      }
      if (found.length === 1) {
        const draftId = found[0];
        await saveRun({
          ...run,
          tabId,
          draftId,
          stage: "details",
          detailsPath: stagePath(draftId, "details"),
          status: "interrupted",
          message: `“${run.title}” is already on your KDP Bookshelf as a draft, so no second paperback was made. Choose Resume to continue it.`,
        });
        await chrome.tabs.update(tabId, { url: KDP_ORIGIN + stagePath(draftId, "details") });
        return { ok: true, resumable: true };
      }
      // Starting over creates a paperback, which the helper asks about first.
      await storage.remove(["publishingRun", "detailsResult", `projectRun:${launch.projectId}`]);
      return askInHelper(tabId);
    }
    let shown = null;
    if (unfinished) {
      shown = {
        title: launch.title,
        status: "unfinished-draft",
        message:
          "KDP is signed in. The earlier paperback Details tab closed before a draft ID was saved. Check the Bookshelf for this book; if it is absent, choose Start over to create it again.",
      };
    } else if (launch.status === "awaiting-yes") {
      shown = { title: launch.title, status: "needs-attention", message: "This book waits for your yes in the helper. Start again from the app to see what it will do." };
    } else if (launch.status === "pending") {
      shown = { title: launch.title, status: "starting", message: "KDP is open. Starting this book…" };
    } else if (run?.projectId === launch.projectId) {
      shown = {
        title: launch.title,
        status: "needs-attention",
        message: "KDP is open, but this transfer is linked to another tab. Return to that book’s draft or start again from the app.",
      };
    }
    if (type === "page-resume") return { ok: false, error: "Open this book’s own KDP draft before resuming." };
    return { ok: true, run: shown, running: false };
  }

  if (type === "page-restart-unfinished") return { ok: false, error: "This book already has a run on this tab." };
  const draft = draftFromUrl(url);
  const elsewhere = (draft && run.draftId && run.draftId !== "new" && draft.id !== run.draftId) || run.status === "cancelled";
  if (elsewhere) {
    if (type === "page-resume") return { ok: false, error: "Open this book’s own KDP draft before resuming." };
    return { ok: true, run: null, running: false };
  }
  if (type === "page-pause") {
    if (active?.tabId === tabId) active.pause = true;
    return { ok: true };
  }
  if (type === "page-resume") {
    if (active) return { ok: false, error: "This run is already active." };
    if (await wouldCreateOrPublish(run, url)) return askInHelper(tabId);
    return start(tabId);
  }
  const shown = await interrupted(run, "The run was interrupted. Inspect KDP, then choose Resume.");
  return { ok: true, run: shown, running: active?.tabId === tabId };
}

async function prepareRequest(message) {
  switch (message.type) {
    case "can-replace-book":
      return active ? { ok: false, error: "Pause the active run before changing this book." } : { ok: true };
    case "pause-run":
      if (active) active.pause = true;
      return { ok: true };
    case "get-run": {
      const run = await interrupted(await loadRun(), "The previous run was interrupted. Inspect KDP, then resume from its current page.");
      return { ok: true, run, running: !!active };
    }
    case "reset-run": {
      if (active) return { ok: false, error: "Pause the run first." };
      const run = await loadRun();
      const keys = ["publishingRun", "detailsResult"];
      if (run?.projectId) keys.push(`projectRun:${run.projectId}`);
      await storage.remove(keys);
      return { ok: true };
    }
    case "get-launch": {
      const waiting = await waitingLaunch(message.sessionId);
      if (!waiting) return { ok: true, summary: null };
      return { ok: true, summary: bookSummary(waiting.book, waiting.appLaunch.draftId), shown: await approvalFor(waiting.book) };
    }
    case "answer-launch":
      return answerLaunch(message.sessionId, message.yes === true, message.shown);
    case "prepare-book": {
      // The recovery page asks before it sends this; its yes covers only the book it showed, and this one run.
      let approval = null;
      if (message.approved === true && !active) {
        const book = await loadImportedBook();
        if (book?.preparation) {
          approval = await approvalIfShown(book, message.shown);
          if (!approval) return { ok: false, error: NOT_AS_SHOWN };
        }
      }
      return start(message.tabId, approval);
    }
    default:
      return { ok: false, error: "Unknown request." };
  }
}

function route(message, sender) {
  const type = message?.type;
  const topFrame = sender.tab && sender.frameId === 0;
  if (type === "app-handoff") {
    if (!topFrame) return null;
    return acceptHandoff(message.token, sender);
  }
  if (typeof type === "string" && type.startsWith("page-")) {
    if (!topFrame || !kdpUrl(sender.url)) return null;
    return pageRequest(type, sender.tab.id, sender.tab.url ?? sender.url);
  }
  const own = chrome.runtime.getURL("prepare.html");
  if (typeof sender.url === "string" && sender.url.split("?")[0] === own) return prepareRequest(message);
  return null;
}

chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (sender.id !== chrome.runtime.id) return false;
  const work = route(message, sender);
  if (!work) return false;
  work.then(sendResponse, (error) => sendResponse({ ok: false, error: String(error?.message ?? error) }));
  return true;
});

chrome.tabs.onUpdated.addListener((tabId, change, tab) => {
  if (change.status === "complete" && tab.url) maybeStartLaunch(tabId, tab.url).catch(() => {});
});
