// A stand-in for KDP's paperback pages on 127.0.0.1 over HTTPS, built from
// the landmarks the helper relies on: bookshelf, create screen, Details with
// its description editor and category chooser, Content with print settings,
// ISBN, uploads and AI disclosure, the Print Previewer and Pricing. It keeps
// what each draft saved and counts every save, upload and Publish, so a test
// can tell what the helper really did. `changed` switches in a page that
// KDP changed: "keywords" drops the last keyword field from Details,
// "upload-label" renames the manuscript upload button, "two-previewers" shows
// Launch Previewer twice, "print-errors" has the Previewer find print errors,
// "pricing-title" names another book on Pricing; `restore` takes a change
// back. The Bookshelf lists the drafts saved so far by title.
import https from "node:https";
import { createHash } from "node:crypto";
import { testCertificate } from "./tlssite.mjs";

export const KDP_HOST = "kdp.amazon.com";

const esc = (s) => String(s ?? "").replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

const shell = (title, body, script = "") => `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${esc(title)}</title>
<style>body{font:14px sans-serif;margin:20px} [hidden]{display:none!important} [role=dialog]{border:1px solid #888;padding:10px;margin:10px 0}
[role=listbox]{border:1px solid #aaa} [role=option]{padding:2px;cursor:pointer}</style></head><body>${body}
<script>
const post = (url, body) => fetch(url, {method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(body)}).then((r) => r.json());
const norm = (s) => String(s ?? "").replace(/\\s+/g, " ").trim();
// A list box like KDP's: ArrowDown opens it, an option press chooses and closes.
function listBox(box, choices, onChoose) {
  const value = box.querySelector("[mdn-select-value]");
  let list = null;
  box.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowDown" || list) return;
    list = document.createElement("div");
    list.setAttribute("role", "listbox");
    for (const c of choices) {
      const o = document.createElement("div");
      o.setAttribute("role", "option");
      o.textContent = c;
      o.addEventListener("click", () => { value.textContent = c; list.remove(); list = null; box.setAttribute("aria-expanded", "false"); onChoose?.(c); });
      list.append(o);
    }
    box.after(list);
    box.setAttribute("aria-expanded", "true");
  });
}
${script}
</script></body></html>`;

const LANGUAGES = ["english", "german", "french", "spanish", "japanese"];
const TEXT_EXTENTS = ["None", "Some sections, with minimal or no editing", "Some sections, with extensive editing", "Entire work, with minimal or no editing", "Entire work, with extensive editing"];
const IMAGE_EXTENTS = ["None", "One or a few AI-generated images, with minimal or no editing", "One or a few AI-generated images, with extensive editing", "Many AI-generated images, with minimal or no editing", "Many AI-generated images, with extensive editing"];

// The chooser's tree: {nodeId: {name, children | placements}}.
const TREE = {
  1: { name: "Arts & Photography", children: { 173508: { name: "Architecture", placements: [["1007", "Residential"], ["1002", "Criticism"]] } } },
  48: { name: "Crafts, Hobbies & Home", children: { 11357541011: { name: "Coloring Books for Grown-Ups", placements: [["14279722011", "General"]] } } },
};

function detailsPage(id, draft, changed) {
  const d = draft?.details ?? {};
  const keywords = [0, 1, 2, 3, 4, 5, 6].filter((i) => !(changed.has("keywords") && i === 6));
  const saved = (draft?.categories ?? []).map((c, i) => `<input type="hidden" name="data[print_book][selected_browse_nodes][${i}][id]" value="${esc(c)}">`).join("");
  const body = `<h1>Paperback Details</h1>
<label>Language <select id="data-print-book-language-native">${LANGUAGES.map((l) => `<option value="${l}"${d.language === l ? " selected" : ""}>${l}</option>`).join("")}</select></label>
<label>Title <input id="data-print-book-title" maxlength="200" value="${esc(d.title)}"></label>
<label>Subtitle <input id="data-print-book-subtitle" maxlength="200" value="${esc(d.subtitle)}"></label>
<label>First <input id="data-print-book-primary-author-first-name" maxlength="100" value="${esc(d.authorFirst)}"></label>
<label>Last <input id="data-print-book-primary-author-last-name" maxlength="100" value="${esc(d.authorLast)}"></label>
<textarea id="editor1" hidden></textarea>
<select name="data[print_book][home_marketplace]"><option value="">Choose</option><option value="us">Amazon.com</option></select>
<input type="radio" name="rights" id="non-public-domain"><input type="radio" name="rights" id="public-domain">
<input type="radio" name="data[print_book][is_adult_content]-radio" value="true"><input type="radio" name="data[print_book][is_adult_content]-radio" value="false">
<input type="checkbox" id="data-view-is-lcb"><input type="checkbox" id="data-print-book-large-print">
${keywords.map((i) => `<input id="data-print-book-keywords-${i}" maxlength="50" value="${esc(d.keywords?.[i])}">`).join("")}
<div id="saved-categories">${saved}</div>
<button id="categories-modal-button" type="button">Choose categories</button>
<div role="dialog" id="chooser" hidden><div class="category-picker"></div><ul id="chosen"></ul>
<button type="button" id="add">Add another category</button><button type="button" id="save-cats">Save categories</button><button type="button" id="cancel-cats">Cancel</button></div>
<button id="save-and-continue-announce" type="button">Save and Continue</button>`;
  const script = `
const TREE = ${JSON.stringify(TREE)};
const editorData = { value: ${JSON.stringify(d.description ?? "")} };
window.CKEDITOR = { instances: { editor1: { status: "ready", readOnly: false,
  setData(html, opts) { setTimeout(() => { editorData.value = html; opts?.callback?.(); }, 20); },
  getData() { return editorData.value; },
  updateElement() { document.getElementById("editor1").value = editorData.value; },
  fire() {} } } };
const chooser = document.getElementById("chooser");
const chosen = new Map();
function renderChosen() {
  document.getElementById("chosen").innerHTML = [...chosen].map(([id, path]) => '<li><a href="https://www.amazon.com/b?node=' + id + '">' + path + '</a> <button type="button" data-remove="' + id + '">Remove</button></li>').join("");
}
function picker(card, level, node) {
  const s = document.createElement("select");
  s.innerHTML = '<option value="">Choose</option>' + Object.entries(node).map(([id, n]) => '<option value=\\'' + JSON.stringify({ level, nodeId: id }) + '\\'>' + n.name + '</option>').join("");
  s.addEventListener("change", () => {
    while (s.nextSibling) s.nextSibling.remove();
    const v = JSON.parse(s.value);
    const n = node[v.nodeId];
    if (n.children) picker(card, level + 1, n.children);
    else for (const [pid, name] of n.placements) {
      const label = document.createElement("label");
      label.innerHTML = '<input type="checkbox" class="checkbox-' + pid + '"' + (chosen.has(pid) ? " checked" : "") + '>' + name;
      label.querySelector("input").addEventListener("change", (e) => {
        if (e.target.checked) chosen.set(pid, name); else chosen.delete(pid);
        renderChosen();
      });
      card.append(label);
    }
  });
  card.append(s);
}
document.getElementById("categories-modal-button").addEventListener("click", () => {
  chooser.hidden = false;
  chooser.querySelectorAll(".category-picker").forEach((c, i) => { if (i > 0) c.remove(); });
  const first = chooser.querySelector(".category-picker");
  first.innerHTML = "";
  picker(first, 0, TREE);
});
document.getElementById("add").addEventListener("click", () => {
  const card = document.createElement("div");
  card.className = "category-picker";
  chooser.querySelector("#chosen").before(card);
  picker(card, 0, TREE);
});
document.getElementById("cancel-cats").addEventListener("click", () => (chooser.hidden = true));
document.getElementById("save-cats").addEventListener("click", () => {
  document.getElementById("saved-categories").innerHTML = [...chosen.keys()].map((id, i) => '<input type="hidden" name="data[print_book][selected_browse_nodes][' + i + '][id]" value="' + id + '">').join("");
  chooser.hidden = true;
});
document.getElementById("save-and-continue-announce").addEventListener("click", async () => {
  const v = (sel) => document.querySelector(sel)?.value;
  const reply = await post("/api/details/${encodeURIComponent(id)}", {
    title: v("#data-print-book-title"), subtitle: v("#data-print-book-subtitle"),
    authorFirst: v("#data-print-book-primary-author-first-name"), authorLast: v("#data-print-book-primary-author-last-name"),
    keywords: [0, 1, 2, 3, 4, 5, 6].map((i) => v("#data-print-book-keywords-" + i) ?? ""),
    language: v("#data-print-book-language-native"), marketplace: v('select[name="data[print_book][home_marketplace]"]'),
    description: editorData.value, lowContent: document.getElementById("data-view-is-lcb").checked,
    categories: [...document.querySelectorAll("#saved-categories input")].map((i) => i.value),
  });
  location.href = reply.next;
});`;
  return shell("Paperback Details", body, script);
}

function contentPage(id, draft, changed) {
  const up = (kind) => draft.uploads[kind];
  const area = (kind, testid, label) => {
    const u = up(kind);
    const shown = u ? (u.processed ? `<span title="${esc(u.name)}">"${esc(u.name)}" uploaded successfully</span>` : "Processing 50%") : "";
    return `<div data-testid="${testid}"><div><button type="button" data-kind="${kind}">${label}</button><input type="file" data-kind="${kind}" accept=".pdf"></div><div class="state">${shown}</div></div>`;
  };
  const aiRow = (name, choices) => `<div class="ai-row"><span>${name}</span><div role="combobox" tabindex="0" aria-expanded="false" data-choices='${esc(JSON.stringify(choices))}'><span mdn-select-value></span></div><input type="text" aria-label="${name} tools"></div>`;
  const body = `<h1>${esc(draft.details.title)}</h1>
<section><h3>ISBN</h3><input type="radio" name="isbn-type" value="FREE"><input type="radio" name="isbn-type" value="OWNER">
<span id="isbn-number">${esc(draft.isbn ?? "")}</span><button type="button" id="assign">Assign ISBN</button></section>
<div role="dialog" id="isbn-dialog" hidden>Free KDP ISBN <button type="button" id="assign-confirm">Assign ISBN</button></div>
${["BW_WHITE", "BW_CREAM", "COLOR_WHITE", "COLOR_COLOR"].map((i) => `<input type="radio" name="ink" id="ink-paper-${i}">`).join("")}
<span id="trim-label">Trim Size</span><div role="combobox" tabindex="0" aria-labelledby="trim-label" aria-expanded="false" id="trim"><span mdn-select-value></span></div>
<input type="radio" name="bleed" id="bleed-yes"><input type="radio" name="bleed" id="bleed-no">
<input type="radio" name="finish" id="cover-finish-MATTE"><input type="radio" name="finish" id="cover-finish-GLOSSY">
<input type="radio" name="cover-choice" value="UPLOAD">
${area("interior", "manuscript-upload", changed.has("upload-label") ? "Upload paperback manuscript" : "Upload manuscript")}${area("cover", "cover-upload", "Upload your cover file")}
<input type="radio" name="has-ai-content" value="yes"><input type="radio" name="has-ai-content" value="no">
${aiRow("Texts", TEXT_EXTENTS)}${aiRow("Images", IMAGE_EXTENTS)}${aiRow("Translations", TEXT_EXTENTS)}
<label><input type="checkbox" id="accurate">By clicking this, I confirm that my answers are accurate</label>
<button type="button" id="launch"${up("interior")?.processed && up("cover")?.processed ? "" : " disabled"}>Launch Previewer</button>
${changed.has("two-previewers") ? '<button type="button" class="launch-too">Launch Previewer</button>' : ""}
<button type="button" id="save">Save and Continue</button>`;
  const script = `
const id = ${JSON.stringify(id)};
listBox(document.getElementById("trim"), ["5 x 8 in", "8.5 x 11 in (21.59 x 27.94 cm)", "8.25 x 11 in"]);
for (const box of document.querySelectorAll(".ai-row [role=combobox]")) listBox(box, JSON.parse(box.dataset.choices));
document.getElementById("assign").addEventListener("click", () => (document.getElementById("isbn-dialog").hidden = false));
document.getElementById("assign-confirm").addEventListener("click", async () => {
  document.getElementById("isbn-dialog").hidden = true;
  const r = await post("/api/isbn/" + id, {});
  setTimeout(() => (document.getElementById("isbn-number").textContent = r.isbn), 200);
});
for (const input of document.querySelectorAll("input[type=file]")) {
  input.addEventListener("change", async () => {
    const kind = input.dataset.kind;
    const file = input.files[0];
    const button = document.querySelector("button[data-kind=" + kind + "]");
    button.disabled = true;
    input.closest("[data-testid]").querySelector(".state").textContent = "Uploading 0%";
    await fetch("/api/upload/" + id + "/" + kind, { method: "POST", headers: { "X-File-Name": file.name }, body: await file.arrayBuffer() });
  });
}
setInterval(async () => {
  const s = await fetch("/api/state/" + id).then((r) => r.json());
  for (const kind of ["interior", "cover"]) {
    const u = s.uploads[kind];
    if (!u) continue;
    const area = document.querySelector("button[data-kind=" + kind + "]").closest("[data-testid]");
    const state = area.querySelector(".state");
    if (u.processed && !state.querySelector("[title]")) {
      state.innerHTML = "";
      const span = document.createElement("span");
      span.title = u.name;
      span.textContent = '"' + u.name + '" uploaded successfully';
      state.append(span);
      area.querySelector("button").disabled = false;
    } else if (!u.processed) state.textContent = "Processing 50%";
  }
  document.getElementById("launch").disabled = !(s.uploads.interior?.processed && s.uploads.cover?.processed);
}, 300);
// KDP keeps the form's answers when the Previewer opens and shows them again.
const saved = ${JSON.stringify(draft.content ?? null)};
if (saved) {
  if (saved.ink) document.getElementById(saved.ink).checked = true;
  document.querySelector("#trim [mdn-select-value]").textContent = saved.trim;
  document.getElementById(saved.bleed ? "bleed-yes" : "bleed-no").checked = true;
  document.getElementById(saved.matte ? "cover-finish-MATTE" : "cover-finish-GLOSSY").checked = true;
  document.querySelector("input[name=cover-choice]").checked = true;
  document.querySelector("input[name=isbn-type][value=FREE]").checked = true;
  if (saved.ai) document.querySelector("input[name=has-ai-content][value=" + saved.ai + "]").checked = true;
  document.querySelectorAll(".ai-row").forEach((r, i) => {
    r.querySelector("[mdn-select-value]").textContent = saved.aiRows[i][0];
    r.querySelector("input").value = saved.aiRows[i][1];
  });
}
const form = () => {
  const checked = (sel) => document.querySelector(sel)?.checked;
  return {
    trim: norm(document.querySelector("#trim [mdn-select-value]").textContent),
    ink: [...document.querySelectorAll("input[name=ink]")].find((i) => i.checked)?.id,
    bleed: checked("#bleed-yes"), matte: checked("#cover-finish-MATTE"),
    ai: document.querySelector("input[name=has-ai-content]:checked")?.value,
    aiRows: [...document.querySelectorAll(".ai-row")].map((r) => [norm(r.querySelector("[mdn-select-value]").textContent), r.querySelector("input").value]),
    accurate: checked("#accurate"), isbn: document.getElementById("isbn-number").textContent,
  };
};
document.getElementById("launch").addEventListener("click", async () => {
  await post("/api/content/" + id, form());
  location.href = "/print-preview/" + id;
});
document.getElementById("save").addEventListener("click", async () => {
  const r = await post("/api/content/" + id, form());
  if (r.next) location.href = r.next;
});`;
  return shell(draft.details.title, body, script);
}

function previewPage(id, draft, pageCount, changed) {
  const body = `<div id="header-book-title">${esc(draft.details.title)}</div>
<div id="printpreview_exit_button"><a href="/en_US/print-setup/paperback/${esc(id)}/content">Exit</a></div>
<input type="hidden" id="HasErrors" value=""><input type="hidden" id="maxPages" value="${pageCount}">
<form id="printpreview_approve_submit"><input type="submit" value="Approve" disabled></form>`;
  const script = `
setTimeout(() => { document.getElementById("HasErrors").value = ${JSON.stringify(changed.has("print-errors") ? "true" : "false")}; document.querySelector("#printpreview_approve_submit input").disabled = false; }, 300);
document.getElementById("printpreview_approve_submit").addEventListener("submit", async (e) => {
  e.preventDefault();
  const r = await post("/api/approve/${encodeURIComponent(id)}", {});
  location.href = r.next;
});`;
  return shell("Print Previewer", body, script);
}

function pricingPage(id, draft, changed) {
  const body = `<h1>${esc(changed.has("pricing-title") ? "Another Book Entirely" : draft.details.title)}</h1>
<label><input type="checkbox" id="worldwide-rights">Worldwide rights</label>
<table><tr><td><label for="price-input-usd">Price for Amazon.com in USD</label></td><td><input id="price-input-usd" aria-label="Price for Amazon.com in USD"></td><td>Min. $2.99, Max. $250.00</td></tr>
<tr><td>Amazon.co.uk</td><td><input id="price-input-gbp"></td><td><button type="button" id="base-gbp">Base this price on Amazon.com</button></td></tr></table>
<label><input type="checkbox" id="expanded">Expanded Distribution</label>
<button type="button" id="publish" disabled>Publish Your Paperback Book</button>
<main id="result"></main>`;
  const script = `
const usd = document.getElementById("price-input-usd");
const rights = document.getElementById("worldwide-rights");
const refresh = () => (document.getElementById("publish").disabled = !(rights.checked && Number(usd.value) > 0 && Number(document.getElementById("price-input-gbp").value) > 0));
usd.addEventListener("input", refresh); rights.addEventListener("change", refresh);
document.getElementById("base-gbp").addEventListener("click", () => { document.getElementById("price-input-gbp").value = (Number(usd.value) * 0.8).toFixed(2); refresh(); });
document.getElementById("publish").addEventListener("click", async () => {
  const r = await post("/api/publish/${encodeURIComponent(id)}", { price: usd.value });
  const box = document.createElement("div");
  box.setAttribute("role", "dialog");
  box.textContent = ${JSON.stringify(draft.details.title)} + ": your paperback has been submitted for review (" + r.count + ").";
  document.body.append(box);
});`;
  return shell("Pricing", body, script);
}

/** Starts the stand-in; `pageCount` is what the Previewer reports. */
export async function kdpSite({ pageCount = 24, changed = [], holdProcessing = false } = {}) {
  const { key, cert, spki } = testCertificate([KDP_HOST]);
  const flags = new Set(changed);
  const drafts = new Map();
  const log = [];
  let next = 1;
  let hold = holdProcessing;
  const waiting = [];
  const read = (req) => new Promise((resolve) => {
    const parts = [];
    req.on("data", (c) => parts.push(c));
    req.on("end", () => resolve(Buffer.concat(parts)));
  });
  const server = https.createServer({ key, cert }, async (req, res) => {
    const url = new URL(req.url, `https://${KDP_HOST}`);
    const p = url.pathname;
    const html = (body) => { res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }); res.end(body); };
    const json = (body) => { res.writeHead(200, { "Content-Type": "application/json" }); res.end(JSON.stringify(body)); };
    let m;
    if (p === "/en_US/bookshelf") {
      const rows = [...drafts].map(([id, d]) => `<div class="book-row"><span class="title">${esc(d.details.title)}</span> <span>Paperback · Draft</span> <a href="/en_US/title-setup/paperback/${esc(id)}/details">Continue setup</a></div>`);
      return html(shell("Bookshelf", `<h1>Bookshelf</h1><a href="/action/dualbookshelf.createnew/create">+ Create new title or series</a>${rows.join("")}`));
    }
    if (p === "/action/dualbookshelf.createnew/create") {
      return html(shell("Create", `<h1>Create</h1><button type="button" id="pb">Create paperback</button>`,
        `document.getElementById("pb").addEventListener("click", () => (location.href = "/en_US/title-setup/paperback/new/details"));`));
    }
    if ((m = /^\/en_US\/title-setup\/paperback\/([^/]+)\/details$/.exec(p))) return html(detailsPage(m[1], drafts.get(m[1]), flags));
    if ((m = /^\/en_US\/print-setup\/paperback\/([^/]+)\/(content|pricing)$/.exec(p)) && drafts.has(m[1])) {
      return html(m[2] === "content" ? contentPage(m[1], drafts.get(m[1]), flags) : pricingPage(m[1], drafts.get(m[1]), flags));
    }
    if ((m = /^\/print-preview\/([^/]+)$/.exec(p)) && drafts.has(m[1])) return html(previewPage(m[1], drafts.get(m[1]), pageCount, flags));
    if ((m = /^\/api\/(\w+)\/([^/]+)(?:\/(\w+))?$/.exec(p)) && req.method === "POST") {
      const [, action, id, kind] = m;
      const body = await read(req);
      log.push({ action, id, kind });
      if (action === "details") {
        const details = JSON.parse(body);
        let draftId = id;
        if (id === "new") {
          draftId = `A${next++}BCD`;
          drafts.set(draftId, { details: {}, categories: [], uploads: {}, approved: false, content: null, publishes: [] });
        }
        const d = drafts.get(draftId);
        d.details = details;
        d.categories = details.categories;
        return json({ next: `/en_US/print-setup/paperback/${draftId}/content` });
      }
      const d = drafts.get(id);
      if (!d) return json({ error: "no draft" });
      if (action === "isbn") return json({ isbn: (d.isbn = "9798000000017") });
      if (action === "upload") {
        const name = req.headers["x-file-name"];
        d.uploads[kind] = { name, sha256: createHash("sha256").update(body).digest("hex"), bytes: body.length, processed: false };
        const done = () => (d.uploads[kind].processed = true);
        if (hold) waiting.push(done);
        else setTimeout(done, 200);
        return json({ ok: true });
      }
      if (action === "approve") {
        d.approved = true;
        return json({ next: `/en_US/print-setup/paperback/${id}/content` });
      }
      if (action === "content") {
        d.content = JSON.parse(body);
        return json(d.approved ? { next: `/en_US/print-setup/paperback/${id}/pricing` } : {});
      }
      if (action === "publish") {
        d.publishes.push(JSON.parse(body));
        return json({ count: d.publishes.length });
      }
    }
    if ((m = /^\/api\/state\/([^/]+)$/.exec(p)) && drafts.has(m[1])) return json(drafts.get(m[1]));
    res.writeHead(404, { "Content-Type": "text/plain" });
    res.end("not found");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    port,
    spki,
    drafts,
    log,
    origin: `https://${KDP_HOST}`,
    /** Puts a page changed by `changed` back as KDP has it. */
    restore: (name) => flags.delete(name),
    /** Lets uploads held back by `holdProcessing` finish. */
    release() {
      hold = false;
      for (const done of waiting.splice(0)) done();
    },
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(() => resolve()); }),
  };
}
