// The run journal in the extension's local storage, KDP's addresses, the book
// fingerprint and the Publish receipts. The journal survives the service
// worker's suspension and the browser's restart; a receipt is written before
// Publish is pressed and never removed, so a draft is never submitted twice.

export const KDP_ORIGIN = "https://kdp.amazon.com";
export const BOOKSHELF_PATH = "/en_US/bookshelf";
export const CREATE_PATH = "/action/dualbookshelf.createnew/create";

const DRAFT = /^\/en_US\/(title|print)-setup\/paperback\/([^/]+)\/(details|content|pricing)$/;

/** {id, stage, path} of a paperback draft address on KDP, else null. */
export function draftFromUrl(url) {
  let u;
  try {
    u = new URL(url);
  } catch {
    return null;
  }
  if (u.origin !== KDP_ORIGIN) return null;
  const m = DRAFT.exec(u.pathname);
  if (!m) return null;
  const [, kind, raw, stage] = m;
  if ((stage === "details") !== (kind === "title")) return null;
  let id;
  try {
    id = decodeURIComponent(raw);
  } catch {
    return null;
  }
  return { id, stage, path: u.pathname };
}

export function stagePath(draftId, stage) {
  const id = encodeURIComponent(draftId);
  return stage === "details" ? `/en_US/title-setup/paperback/${id}/details` : `/en_US/print-setup/paperback/${id}/${stage}`;
}

const FINGERPRINT_KEYS = [
  "authorFirst", "authorLast", "language", "rights", "adultContent", "lowContent", "largePrint",
  "isbnChoice", "isbn", "imprint", "finish", "aiGenerated", "aiDisclosure", "categoryOverrides",
];

/** Same fingerprint: the same book with the same answers. */
export async function bookFingerprint(manifest, preparation) {
  const picked = {};
  for (const key of FINGERPRINT_KEYS) if (preparation?.[key] !== undefined) picked[key] = preparation[key];
  const bytes = new TextEncoder().encode(JSON.stringify({ manifest, preparation: picked }));
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

const local = () => globalThis.chrome.storage.local;

export async function loadRun(area = local()) {
  const { publishingRun } = await area.get("publishingRun");
  return publishingRun ?? null;
}

export async function loadProjectRun(projectId, area = local()) {
  const key = `projectRun:${projectId}`;
  return (await area.get(key))[key] ?? null;
}

/** Stamps the record and writes it, its book's copy and the latest result in one write. */
export async function saveRun(record, area = local()) {
  const run = { ...record, updatedAt: Date.now() };
  const items = {
    publishingRun: run,
    detailsResult: { bundleHash: run.bundleHash, status: run.status, message: run.message },
  };
  if (run.projectId) items[`projectRun:${run.projectId}`] = run;
  await area.set(items);
  return run;
}

export async function submissionFor(draftId, area = local()) {
  if (!draftId || draftId === "new") return null;
  const key = `submission:${draftId}`;
  return (await area.get(key))[key] ?? null;
}

export async function beginSubmission(draftId, { fingerprint, title, price }, area = local()) {
  const receipt = { draftId, fingerprint, title, price, startedAt: Date.now(), status: "pending", confirmedAt: null };
  await area.set({ [`submission:${draftId}`]: receipt });
  return receipt;
}

export async function confirmSubmission(draftId, area = local()) {
  const receipt = await submissionFor(draftId, area);
  if (!receipt) return null;
  const confirmed = { ...receipt, status: "confirmed", confirmedAt: Date.now() };
  await area.set({ [`submission:${draftId}`]: confirmed });
  return confirmed;
}

/** Where a hand-off goes: changed answers or files always revisit Details. */
export function handoffStage(boundRun, fingerprint) {
  if (!boundRun || boundRun.fingerprint !== fingerprint) return "details";
  return boundRun.stage === "details" || boundRun.stage === "content" ? boundRun.stage : "content";
}

// ---------------------------------------------------------------- the user's yes

/** The hand-off's own answers ask for direct publication at its price. */
export const asksToPublish = (p) =>
  p?.completion === "publish-directly" && p.authorizePublish === true && p.acceptTerms === true && p.worldwideRights === true;

/**
 * What the helper shows before it creates a paperback or presses Publish:
 * {title, author, price, presses}. `draftId` is the real draft the book is
 * bound to, when it has one.
 */
export function bookSummary(book, draftId = null) {
  const p = book.preparation ?? {};
  const author = [p.authorFirst, p.authorLast].filter((s) => typeof s === "string" && s.trim() !== "").join(" ") || book.manifest.book.author;
  const publish = asksToPublish(p);
  const presses = [
    draftId ? `Nothing new: your KDP draft ${draftId} is opened again` : "Create paperback, on your KDP Bookshelf",
    "Save and Continue, on Details and Content",
    "Launch Previewer, then Approve in the Print Previewer",
    publish ? `Publish Your Paperback Book, at $${p.amazonComPrice} on Amazon.com` : "Nothing on Pricing: the helper stops there and publishes nothing",
  ];
  return {
    title: book.manifest.book.title,
    author,
    price: publish ? `$${p.amazonComPrice} (Amazon.com)` : "Not set: the helper stops at Pricing",
    presses,
    publish,
  };
}

/** The record of the user's yes for this book and these answers. */
export async function approvalFor(book) {
  const p = book.preparation;
  const publish = asksToPublish(p);
  return { fingerprint: await bookFingerprint(book.manifest, p), publish, price: publish ? p.amazonComPrice : null, at: Date.now() };
}

/**
 * The yes for the stored book, when it is still the book, answers and price
 * the user was shown: `shown` is what approvalFor gave for the book on
 * screen. Null when the stored book changed in between (another hand-off
 * arrived, the answers were saved elsewhere), so a yes never covers a book
 * that was not shown.
 */
export async function approvalIfShown(book, shown) {
  if (!book?.preparation || !shown) return null;
  const approval = await approvalFor(book);
  const same = approval.fingerprint === shown.fingerprint && approval.publish === shown.publish && approval.price === shown.price;
  return same ? approval : null;
}

// A yes covers the one run it was given for. It waits in storage, bound to
// the tab of that run, only from the answer until the run starts (the tab
// may first have to load KDP), and the run takes it from there. A Cancel, a
// new hand-off or a changed book clears a yes no run has taken yet.

/** Keeps the yes for the run about to start on `tabId`. */
export const keepApproval = (approval, tabId, area = local()) => area.set({ approval: { ...approval, tabId } });

export const clearApproval = (area = local()) => area.remove("approval");

/** The yes kept for a run on this tab, removed from storage; null when there is none. */
export async function takeApproval(tabId, area = local()) {
  const { approval } = await area.get("approval");
  if (!approval || approval.tabId !== tabId) return null;
  await area.remove("approval");
  return approval;
}

/** A paperback may be created for the book the user said yes to. */
export const mayCreate = (approval, fingerprint) => !!approval && approval.fingerprint === fingerprint;

/** Publish may be pressed only after a yes that covered publishing at this very price. */
export const mayPublish = (approval, fingerprint, p) =>
  mayCreate(approval, fingerprint) && approval.publish === true && asksToPublish(p) && approval.price === p.amazonComPrice;
