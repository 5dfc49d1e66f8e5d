// The recovery page: import a publishing bundle by hand, edit the publishing
// answers, and inspect, pause, reset or start a run on a chosen KDP tab. It is
// also where the user says yes: nothing is created or published in KDP before
// this page has shown the book's title, author and price and what the helper
// will press, for a book handed over by the app ("?confirm=<session>") as
// for one started here.
import { importBundle } from "./core/bundle.mjs";
import { AI_IMAGE_EXTENTS, AI_TEXT_EXTENTS, validateAiDisclosure, validatePreparation } from "./core/preparation.mjs";
import { categoryPlan } from "./core/categories.mjs";
import { clearImportedBook, loadImportedBook, saveImportedBook } from "./core/storage.mjs";
import {
  BOOKSHELF_PATH, KDP_ORIGIN, approvalFor, bookFingerprint, bookSummary, clearApproval, draftFromUrl, stagePath,
} from "./core/run-state.mjs";

const $ = (id) => document.getElementById(id);
const form = $("answers");
const fields = $("answers-fields");
const YES_NO = ["adultContent", "lowContent", "largePrint", "aiGenerated"];
const CHECKS = ["worldwideRights", "acceptTerms", "authorizePublish", "replaceFiles"];
const TEXTS = ["authorFirst", "authorLast", "language", "rights", "isbnChoice", "isbn", "imprint", "finish", "amazonComPrice"];
const AI = [
  ["text", "aiText", AI_TEXT_EXTENTS],
  ["images", "aiImages", AI_IMAGE_EXTENTS],
  ["translations", "aiTranslations", AI_TEXT_EXTENTS],
];

let book = null;
let placements = [];
let overrides = null; // chosen category placements, or null for the exported ones
let changed = false;
let busy = false;
let running = false;
let run = null;
let fingerprint = null;

const tabParam = new URLSearchParams(location.search).get("tab");
const confirmParam = new URLSearchParams(location.search).get("confirm");
// Set when the helper opened this page to ask before a run on the chosen tab.
const askParam = new URLSearchParams(location.search).get("ask") === "1";
let onYes = null; // what the confirmation's yes does
let onNo = null;
const requestedTab = tabParam !== null && /^\d+$/.test(tabParam) ? Number(tabParam) : null;
const send = (message) => chrome.runtime.sendMessage(message);
const say = (id, text) => ($(id).textContent = text);

function option(select, value, text) {
  const o = document.createElement("option");
  o.value = value;
  o.textContent = text;
  select.append(o);
}

function li(list, text, button) {
  const item = document.createElement("li");
  const span = document.createElement("span");
  span.textContent = text;
  item.append(span);
  if (button) item.append(button);
  list.append(item);
}

// ---------------------------------------------------------------- book

function renderBook() {
  $("book-card").hidden = !book;
  form.hidden = !book;
  if (!book) return;
  const m = book.manifest;
  say("book-title", m.book.title);
  const mb = (kind) => (m.files[kind].bytes / 1048576).toFixed(1);
  say("book-summary", `${m.print.interiorPageCount} pages · ${m.print.trimWidthIn} × ${m.print.trimHeightIn} in · ${mb("interior")} MB interior · ${mb("cover")} MB cover`);
  $("book-warnings").replaceChildren();
  for (const w of m.warnings) li($("book-warnings"), w);
  $("review-list").replaceChildren();
  for (const u of m.unresolvedCategories) li($("review-list"), u);
  $("review-categories").hidden = m.unresolvedCategories.length === 0;
}

function fillForm(p) {
  for (const key of TEXTS) if (form.elements[key]) form.elements[key].value = p?.[key] ?? form.elements[key].value;
  if (!p?.authorLast && book) form.elements.authorLast.value = book.manifest.book.author;
  for (const key of YES_NO) if (typeof p?.[key] === "boolean") form.elements[key].value = String(p[key]);
  for (const key of CHECKS) form.elements[key].checked = p?.[key] === true;
  form.elements.completion.value = p?.completion ?? "stop-at-pricing";
  for (const [key, name] of AI) {
    const row = p?.aiDisclosure?.[key];
    form.elements[name].value = row?.extent ?? "None";
    form.elements[`${name}Tools`].value = row?.tools ?? "";
  }
  overrides = Array.isArray(p?.categoryOverrides) ? p.categoryOverrides.map((c) => ({ ...c })) : null;
}

function renderCategories() {
  if (!book) return;
  const list = $("plan-list");
  list.replaceChildren();
  let plan;
  try {
    plan = categoryPlan(book.manifest, null);
  } catch (error) {
    li(list, error.message);
    plan = null;
  }
  if (plan) {
    for (const c of plan.categories) li(list, c.path);
    for (const c of plan.corrections) li(list, `${c.from} → ${c.to}`);
    for (const u of plan.unresolved) li(list, `${u} — choose a current placement`);
    if (plan.unresolved.length > 0 && !overrides) say("category-status", `Needs a current placement: ${plan.unresolved.join("; ")}`);
  }
  $("override-box").hidden = !overrides;
  $("override-list").replaceChildren();
  for (const [i, c] of (overrides ?? []).entries()) {
    const remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "Remove";
    remove.addEventListener("click", () => {
      overrides.splice(i, 1);
      if (overrides.length === 0) overrides = null;
      markChanged();
      renderCategories();
    });
    li($("override-list"), c.path, remove);
  }
}

function visibility() {
  $("ai-card").hidden = form.elements.aiGenerated.value !== "true";
  $("publish-options").hidden = form.elements.completion.value !== "publish-directly";
  $("own-isbn").hidden = form.elements.isbnChoice.value !== "own";
}

function savedAnswersValid() {
  try {
    validatePreparation(book?.preparation);
    return true;
  } catch {
    return false;
  }
}

function renderControls() {
  visibility();
  fields.disabled = running || busy;
  $("bundle-file").disabled = running || busy;
  $("save").disabled = running || busy;
  $("start").disabled = running || busy || changed || !book || !savedAnswersValid();
}

function markChanged() {
  changed = true;
  say("form-status", "Save your updated preparation before starting.");
  renderControls();
}

form.addEventListener("input", (e) => {
  if (e.target.id === "category-search" || e.target.id === "category-results") return;
  if (e.target.name !== "authorizePublish") form.elements.authorizePublish.checked = false;
  markChanged();
});

function collect() {
  const p = {};
  for (const key of TEXTS) p[key] = form.elements[key].value;
  p.amazonComPrice = p.amazonComPrice.trim();
  for (const key of YES_NO) {
    const v = form.elements[key].value;
    if (v !== "true" && v !== "false") throw new Error(`Answer ${key}.`);
    p[key] = v === "true";
  }
  for (const key of CHECKS) p[key] = form.elements[key].checked;
  p.completion = form.elements.completion.value;
  if (p.isbnChoice !== "own") {
    delete p.isbn;
    delete p.imprint;
  }
  if (p.aiGenerated) {
    const d = {};
    for (const [key, name] of AI) d[key] = { extent: form.elements[name].value, tools: form.elements[`${name}Tools`].value.trim() };
    p.aiDisclosure = validateAiDisclosure(d);
  }
  if (overrides) p.categoryOverrides = overrides.map((c) => ({ path: c.path, nodeId: c.nodeId, navigationIds: [...c.navigationIds] }));
  return validatePreparation(p);
}

form.addEventListener("submit", async (e) => {
  e.preventDefault();
  try {
    const p = collect();
    book = { ...book, preparation: p };
    await saveImportedBook(book);
    await clearApproval();
    fingerprint = await bookFingerprint(book.manifest, p);
    changed = false;
    say(
      "form-status",
      p.completion === "publish-directly"
        ? `Saved: submit this paperback at $${(Number(p.amazonComPrice)).toFixed(2)} after validation. Choose Prepare in KDP to start.`
        : "Preparation saved. Choose Prepare in KDP to stop at Pricing.",
    );
  } catch (error) {
    say("form-status", error.message);
  }
  renderControls();
});

$("bundle-file").addEventListener("change", async (e) => {
  const file = e.target.files[0];
  if (!file) return;
  busy = true;
  renderControls();
  say("page-status", "Checking publishing bundle…");
  try {
    const imported = await importBundle(new Uint8Array(await file.arrayBuffer()));
    const may = await send({ type: "can-replace-book" });
    if (!may?.ok) throw new Error(may?.error || "The helper did not answer. Reload it and retry.");
    book = { ...imported, preparation: null };
    await saveImportedBook(book);
    await clearApproval();
    fingerprint = null;
    fillForm(null);
    changed = true;
    say("page-status", "Book imported. Complete the preparation below.");
  } catch (error) {
    say("page-status", error.message);
  } finally {
    busy = false;
    e.target.value = "";
    renderBook();
    renderCategories();
    renderControls();
  }
});

$("remove-book").addEventListener("click", async () => {
  try {
    await clearImportedBook();
    await clearApproval();
    book = null;
    fingerprint = null;
    say("page-status", "Imported book and PDF files removed.");
  } catch (error) {
    say("page-status", error.message);
  }
  renderBook();
  renderControls();
});

// ---------------------------------------------------------------- categories

$("category-find").addEventListener("click", () => {
  const text = $("category-search").value.trim().toLowerCase();
  const results = $("category-results");
  results.replaceChildren();
  if (text.length < 2) return say("category-status", "Type at least two letters");
  const found = placements.filter((p) => p.path.toLowerCase().includes(text)).slice(0, 80);
  for (const p of found) option(results, p.nodeId, p.path);
  say("category-status", found.length === 0 ? "No current placement matches." : `${found.length} found.`);
});

$("category-add").addEventListener("click", () => {
  const chosen = placements.find((p) => p.nodeId === $("category-results").value);
  if (!chosen) return;
  const list = overrides ?? [];
  if (list.some((c) => c.nodeId === chosen.nodeId)) return;
  if (list.length >= 3) return say("category-status", "Choose at most three categories.");
  overrides = [...list, { ...chosen, navigationIds: [...chosen.navigationIds] }];
  markChanged();
  renderCategories();
});

$("category-reset").addEventListener("click", () => {
  overrides = null;
  markChanged();
  renderCategories();
});

// ---------------------------------------------------------------- tabs and run

async function kdpTabs() {
  const tabs = await chrome.tabs.query({ url: `${KDP_ORIGIN}/*` });
  const select = $("kdp-tabs");
  const keep = select.value || (requestedTab !== null ? String(requestedTab) : "");
  select.replaceChildren();
  option(select, "", "Choose the KDP tab");
  for (const t of tabs) option(select, String(t.id), t.title || t.url);
  if ([...select.options].some((o) => o.value === keep)) select.value = keep;
  return tabs;
}

async function readRun() {
  try {
    const reply = await send({ type: "get-run" });
    run = reply?.run ?? null;
    running = !!reply?.running;
    const mine = run && book && (run.fingerprint === fingerprint || run.bundleHash === book.manifest.files.interior.sha256);
    if (mine) say("run-summary", `${run.stage ?? "Preparation"}: ${run.message ?? ""}`);
    else say("run-summary", running ? "Another book is being prepared." : "No active run for this book.");
    $("open-draft").disabled = !(run?.draftId && /^[A-Za-z0-9_-]+$/.test(run.draftId) && run.draftId !== "new");
  } catch {
    say("run-summary", "Reconnect the helper to inspect the interrupted run.");
  }
  renderControls();
}

// ---------------------------------------------------------------- the user's yes

function askYes(summary, yes, no) {
  say("confirm-title", summary.title);
  say("confirm-author", summary.author);
  say("confirm-price", summary.price);
  $("confirm-presses").replaceChildren();
  for (const p of summary.presses) li($("confirm-presses"), p);
  onYes = yes;
  onNo = no;
  $("confirm-card").hidden = false;
  $("confirm-yes").disabled = false;
  // A yes that means Publish is never the key press that lands first.
  (summary.publish ? $("confirm-no") : $("confirm-yes")).focus();
}

function closeYes() {
  $("confirm-card").hidden = true;
  onYes = onNo = null;
}

$("confirm-yes").addEventListener("click", async () => {
  const act = onYes;
  $("confirm-yes").disabled = true;
  closeYes();
  await act?.();
});
$("confirm-no").addEventListener("click", async () => {
  const act = onNo;
  closeYes();
  await act?.();
});

async function confirmHandoff(sessionId) {
  const reply = await send({ type: "get-launch", sessionId }).catch(() => null);
  if (!reply?.summary) return say("page-status", "This transfer no longer waits for an answer. Start again from the app.");
  say("page-status", "Folvyn sent this book. Check it before the helper opens KDP.");
  askYes(
    reply.summary,
    async () => {
      const answer = await send({ type: "answer-launch", sessionId, yes: true, shown: reply.shown }).catch(() => null);
      say("page-status", answer?.ok ? "Opening KDP…" : answer?.error || "The helper did not answer. Start again from the app.");
    },
    async () => {
      await send({ type: "answer-launch", sessionId, yes: false }).catch(() => null);
      say("page-status", "Nothing was sent to KDP. Start again from the app when you are ready.");
    },
  );
}

/** Shows what a run on the tab will do, and starts it on the yes. */
async function askToStart(chosen) {
  const mine = run && run.fingerprint === fingerprint && run.draftId && run.draftId !== "new" ? run.draftId : null;
  // The yes covers the book on this page; the helper refuses it when the stored one changed since.
  const shown = await approvalFor(book);
  askYes(bookSummary(book, mine), () => startRun(chosen, shown), () => say("form-status", "Nothing was started in KDP."));
}

$("start").addEventListener("click", async () => {
  const tabs = await kdpTabs();
  const chosen = Number($("kdp-tabs").value || (tabs.length === 1 ? tabs[0].id : NaN));
  if (!Number.isInteger(chosen)) return say("form-status", "Choose a KDP tab, or open KDP and sign in.");
  await askToStart(chosen);
});

async function startRun(chosen, shown) {
  say("form-status", "Preparing this book in KDP…");
  running = true;
  renderControls();
  const poll = setInterval(readRun, 5000);
  try {
    const reply = await send({ type: "prepare-book", tabId: chosen, approved: true, shown });
    say("form-status", reply?.message || reply?.error || "The run was interrupted. Inspect KDP and resume.");
  } catch {
    say("form-status", "The run was interrupted. Inspect KDP and resume.");
  } finally {
    clearInterval(poll);
    running = false;
    await readRun();
  }
}

$("open-kdp").addEventListener("click", () => chrome.tabs.create({ url: KDP_ORIGIN + BOOKSHELF_PATH, active: true }).then(kdpTabs));
$("refresh-tabs").addEventListener("click", async () => {
  await kdpTabs();
  await readRun();
});
$("pause-run").addEventListener("click", async () => {
  await send({ type: "pause-run" }).catch(() => null);
  say("run-summary", "Pausing after the current action…");
});
$("reset-run").addEventListener("click", async () => {
  const reply = await send({ type: "reset-run" }).catch(() => null);
  say("run-summary", reply?.ok ? "Run reset. Choose the intended KDP draft before starting again." : reply?.error || "Pause the run first.");
  await readRun();
});
$("open-draft").addEventListener("click", async () => {
  if (!run?.draftId || !/^[A-Za-z0-9_-]+$/.test(run.draftId)) return;
  const tabs = await chrome.tabs.query({ url: `${KDP_ORIGIN}/*` });
  const showing = tabs.find((t) => draftFromUrl(t.url)?.id === run.draftId);
  if (showing) {
    await chrome.tabs.update(showing.id, { active: true });
    return;
  }
  const stage = ["details", "content", "pricing"].includes(run.stage) ? run.stage : "content";
  await chrome.tabs.create({ url: KDP_ORIGIN + stagePath(run.draftId, stage), active: true });
});

// ---------------------------------------------------------------- start

async function open() {
  const [languages, categories] = await Promise.all(
    ["languages.json", "categories.json"].map((f) => fetch(chrome.runtime.getURL(f)).then((r) => r.json())),
  );
  placements = categories;
  for (const l of languages) option(form.elements.language, l.value, l.text);
  for (const [, name, choices] of AI) for (const c of choices) option(form.elements[name], c, c);
  try {
    book = await loadImportedBook();
    if (book) {
      fillForm(book.preparation);
      if (book.preparation) fingerprint = await bookFingerprint(book.manifest, book.preparation);
      changed = !book.preparation;
    }
  } catch (error) {
    say("page-status", `Could not restore the helper: ${error.message}`);
  }
  renderBook();
  renderCategories();
  await kdpTabs().catch(() => {});
  await readRun();
  if (confirmParam) await confirmHandoff(confirmParam);
  else if (askParam && requestedTab !== null && book?.preparation && !changed) {
    say("page-status", "Check what the helper will press before it goes on in KDP.");
    await askToStart(requestedTab);
  }
}

document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "visible") kdpTabs().then(readRun, readRun);
});
chrome.storage.onChanged.addListener((changes, area) => {
  if (area === "local" && ("publishingRun" in changes || "detailsResult" in changes)) readRun();
});
form.addEventListener("change", visibility);
open();
