// Page steps of the Content page: readiness, print settings, ISBN, AI
// disclosure, the upload state, the PDF transfer into the page and the
// navigation buttons. Each function is serialised into the page and carries
// its own helpers; the page shows the book's title in its main heading.

/** Isolated world: true when the form is usable, false while it loads, {error} when it is the wrong page. */
export function contentReady({ expectedPath, title, requireAnswers }) {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    if (location.origin !== "https://kdp.amazon.com" || location.pathname !== expectedPath) return { error: "KDP changed while loading Content." };
    const h1 = document.querySelector("h1");
    if (!h1) return false;
    if (norm(h1.textContent) !== norm(title)) return { error: "This Content page belongs to another book." };
    const radios = [...document.querySelectorAll('input[name="has-ai-content"]')];
    const save = [...document.querySelectorAll("button")].find((b) => norm(b.textContent) === "Save and Continue");
    if (radios.length === 0 || !save) return false;
    if (requireAnswers && (!radios.some((r) => r.checked) || save.disabled)) return false;
    return true;
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

/** Isolated world: what the page shows of the two uploads. */
export function readUploadState({ expectedPath, title }) {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    const h1 = document.querySelector("h1");
    if (location.origin !== "https://kdp.amazon.com" || location.pathname !== expectedPath || !h1 || norm(h1.textContent) !== norm(title)) {
      throw new Error("KDP changed while checking uploads.");
    }
    const labels = { interior: "Upload manuscript", cover: "Upload your cover file" };
    const files = {};
    for (const [kind, label] of Object.entries(labels)) {
      const button = [...document.querySelectorAll("button")].find((b) => norm(b.textContent) === label);
      if (!button) throw new Error(`KDP upload control missing: ${label}`);
      const area = button.closest('[data-testid$="-upload"]') ?? button.closest('[role="region"]')?.parentElement?.parentElement;
      if (!area) throw new Error(`KDP upload status changed: ${label}`);
      const text = norm(area.textContent);
      const names = new Set();
      for (const el of area.querySelectorAll("[title]")) if (el.title.toLowerCase().endsWith(".pdf")) names.add(el.title);
      for (const m of text.matchAll(/["“']([^"“”']+\.pdf)["”']\s+uploaded successfully/gi)) names.add(m[1]);
      const alert = [...area.querySelectorAll('[role="alert"], .alert')].find((a) => /failed|error|could not|unable|couldn't/i.test(a.textContent));
      files[kind] = { text, busy: button.disabled, names: [...names], error: alert ? norm(alert.textContent) : null };
    }
    const preview = [...document.querySelectorAll("button")].find((b) => norm(b.textContent) === "Launch Previewer");
    return { files, previewEnabled: !!preview && !preview.disabled };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

/**
 * Isolated world: receives one PDF in pieces and hands it to KDP's file input
 * under its upload name. The partial data stays in the helper's world, where
 * the page's own scripts cannot read it.
 */
export async function receivePdf(args) {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    const check = () => {
      const h1 = document.querySelector("h1");
      if (location.origin !== "https://kdp.amazon.com" || location.pathname !== args.expectedPath || !h1 || norm(h1.textContent) !== norm(args.title)) {
        throw new Error("KDP changed while transferring the PDF.");
      }
    };
    check();
    const labels = { interior: "Upload manuscript", cover: "Upload your cover file" };
    const findInput = (kind) => {
      const candidates = [...document.querySelectorAll('input[type="file"]')].filter((input) => {
        if (input.disabled || !input.parentElement) return false;
        return [...input.parentElement.querySelectorAll("button")].some((b) => norm(b.textContent) === labels[kind] && !b.disabled);
      });
      return candidates.length === 1 ? candidates[0] : null;
    };
    if (args.operation === "begin") {
      const f = args.file ?? {};
      if (!(f.kind in labels) || !Number.isSafeInteger(f.bytes) || f.bytes < 5 || typeof f.sha256 !== "string" || !/^[0-9a-f]{64}$/.test(f.sha256)) {
        throw new Error("Invalid PDF transfer.");
      }
      const input = findInput(f.kind);
      if (!input) throw new Error("KDP upload input is unavailable.");
      window.__vlraPdfTransfer = { transferId: args.transferId, file: f, chunks: [], bytes: 0, input, status: "receiving", error: null };
      return { status: "receiving" };
    }
    const state = window.__vlraPdfTransfer;
    if (!state || state.transferId !== args.transferId) throw new Error("PDF transfer was interrupted.");
    if (args.operation === "status") return { status: state.status, error: state.error, bytes: state.bytes };
    if (args.operation === "abort") {
      window.__vlraPdfTransfer = null;
      return { status: "aborted" };
    }
    if (args.operation === "chunk") {
      if (state.status !== "receiving" || args.offset !== state.bytes || typeof args.chunk !== "string" || args.chunk.length > 1500000) {
        throw new Error("Invalid PDF chunk sequence.");
      }
      const binary = atob(args.chunk);
      if (state.bytes + binary.length > state.file.bytes) throw new Error("PDF exceeds its declared size.");
      const piece = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) piece[i] = binary.charCodeAt(i);
      state.chunks.push(piece);
      state.bytes += piece.length;
      return { status: state.status, bytes: state.bytes };
    }
    if (args.operation === "finish") {
      if (state.status !== "receiving" || state.bytes !== state.file.bytes) throw new Error("PDF transfer is incomplete.");
      state.status = "checking";
      (async () => {
        try {
          const name = `${state.file.kind}-${state.file.sha256.slice(0, 12)}.pdf`;
          const file = new File(state.chunks, name, { type: "application/pdf" });
          state.chunks = [];
          const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await file.arrayBuffer()));
          const hex = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
          if (hex !== state.file.sha256) throw new Error("PDF transfer hash mismatch.");
          check();
          if (!state.input.isConnected || state.input.disabled) throw new Error("KDP upload control changed.");
          const list = new DataTransfer();
          list.items.add(file);
          state.input.files = list.files;
          state.input.dispatchEvent(new Event("change", { bubbles: true }));
          state.status = "dispatched";
        } catch (error) {
          state.status = "error";
          state.error = String(error?.message ?? error);
        }
      })();
      return { status: "checking" };
    }
    throw new Error("Invalid PDF transfer.");
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

/** Page world: presses Launch Previewer or Save and Continue. */
export function contentNavigation({ expectedPath, title, operation }) {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    const h1 = document.querySelector("h1");
    if (location.origin !== "https://kdp.amazon.com" || location.pathname !== expectedPath || !h1 || norm(h1.textContent) !== norm(title)) {
      throw new Error("KDP changed before continuing.");
    }
    const label = { preview: "Launch Previewer", pricing: "Save and Continue" }[operation];
    if (!label) throw new Error("Unsupported navigation.");
    const found = [...document.querySelectorAll("button")].filter((b) => norm(b.textContent) === label && b.getClientRects().length > 0 && !b.disabled);
    if (found.length !== 1) throw new Error(`KDP ${label} is unavailable. Review the content page.`);
    found[0].click();
    return { clicked: true };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

/** Page world, started with a runId: "settings", "isbn", "ai" or "confirm-ai". */
export function contentAction(args) {
  try {
    const work = async () => {
      const { operation, book, preparation: p, expectedPath } = args;
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
      const visible = (el) => !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
      const check = () => {
        const h1 = document.querySelector("h1");
        if (location.origin !== "https://kdp.amazon.com" || location.pathname !== expectedPath || !h1 || norm(h1.textContent) !== norm(book.book.title)) {
          throw new Error("The KDP content page does not match the imported book.");
        }
      };
      const waitFor = async (probe, message, ms = 15000) => {
        const end = Date.now() + ms;
        for (;;) {
          check();
          const v = probe();
          if (v) return v;
          if (Date.now() > end) throw new Error(message);
          await sleep(200);
        }
      };
      const button = (text, root = document) => {
        const found = [...root.querySelectorAll("button")].filter((b) => norm(b.textContent) === text && visible(b) && !b.disabled);
        if (found.length !== 1) throw new Error(`KDP control unavailable: ${text}`);
        return found[0];
      };
      const radio = (selector) => {
        const el = document.querySelector(selector);
        if (!el || el.disabled) throw new Error(`KDP setting unavailable: ${selector}`);
        if (!el.checked) el.click();
        if (!el.checked) throw new Error(`KDP did not retain ${selector}`);
      };
      const setText = (el, value) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, value);
        el.dispatchEvent(new Event("input", { bubbles: true }));
        el.dispatchEvent(new Event("change", { bubbles: true }));
      };
      const current = (box) => norm((box.querySelector("[mdn-select-value]") ?? box.parentElement?.querySelector("[mdn-select-value]"))?.textContent);
      const choose = async (box, matches, description) => {
        if (!box) throw new Error(`KDP selector unavailable: ${description}`);
        if (matches(current(box))) return;
        if (box.getAttribute("aria-expanded") !== "true") {
          box.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", code: "ArrowDown", bubbles: true }));
        }
        const options = await waitFor(
          () => {
            const list = [...document.querySelectorAll('[role="option"]')].filter((o) => visible(o) && o.getAttribute("aria-disabled") !== "true");
            return list.length > 0 ? list : null;
          },
          `KDP selector unavailable: ${description}`,
        );
        const wanted = options.filter((o) => matches(norm(o.textContent)));
        if (wanted.length !== 1) throw new Error(`KDP does not offer ${description}`);
        wanted[0].click();
        await waitFor(() => box.getAttribute("aria-expanded") !== "true", "KDP selector did not close.");
        if (!matches(current(box))) throw new Error(`KDP did not retain ${description}`);
      };
      const labelled = (text) =>
        [...document.querySelectorAll('[role="combobox"]')].find((c) => {
          const byId = c.getAttribute("aria-labelledby");
          const label = c.getAttribute("aria-label") ?? (byId ? document.getElementById(byId)?.textContent : "");
          return norm(label) === text;
        });
      const aiRow = (heading) => {
        const head = [...document.querySelectorAll("h1, h2, h3, h4, h5, h6, label, span, div, th, td")].find((el) => el.children.length === 0 && norm(el.textContent) === heading);
        let row = head;
        while (row && !row.querySelector('[role="combobox"]')) row = row.parentElement;
        return row;
      };
      check();

      if (operation === "settings") {
        const ink = { white: "BW_WHITE", cream: "BW_CREAM", "standard-color": "COLOR_WHITE", "premium-color": "COLOR_COLOR" }[book.print.paper];
        radio(`#ink-paper-${ink}`);
        const trim = `${book.print.trimWidthIn} x ${book.print.trimHeightIn} in`;
        await choose(labelled("Trim Size"), (t) => t === trim || t.startsWith(`${trim} (`), `trim size ${trim}`);
        radio(book.print.bleed ? "#bleed-yes" : "#bleed-no");
        radio(`#cover-finish-${p.finish.toUpperCase()}`);
        radio('input[name="cover-choice"][value="UPLOAD"]');
        radio(`input[name="has-ai-content"][value="${p.aiGenerated ? "yes" : "no"}"]`);
        return { settings: true, aiDetailsNeeded: p.aiGenerated && !p.aiDisclosure };
      }

      if (operation === "isbn") {
        if (p.isbnChoice === "own") {
          radio('input[name="isbn-type"][value="OWNER"]');
          const isbn = document.querySelector("#owner-isbn");
          const imprint = document.querySelector("#owner-imprint");
          if (!isbn || !imprint) throw new Error("KDP ISBN/imprint field is missing.");
          const bare = (s) => String(s ?? "").replace(/[\s-]/g, "");
          for (const [el, value, compare] of [
            [isbn, bare(p.isbn), bare],
            [imprint, p.imprint, norm],
          ]) {
            if (el.disabled || el.readOnly) {
              if (compare(el.value) !== compare(value)) throw new Error("KDP has a different locked ISBN or imprint.");
            } else {
              setText(el, value);
              if (el.value !== value) throw new Error("KDP did not retain your ISBN/imprint.");
            }
          }
          return { isbn: "own" };
        }
        if (p.isbnChoice === "none") {
          if (!p.lowContent) throw new Error("No-ISBN is only available for eligible low-content books.");
          const radios = [...document.querySelectorAll('input[type="radio"]')].filter(
            (r) => !r.disabled && norm((r.labels?.[0] ?? r.closest("label"))?.textContent).toLowerCase() === "publish without an isbn",
          );
          if (radios.length !== 1) throw new Error("KDP does not offer Publish without an ISBN for this book.");
          if (!radios[0].checked) radios[0].click();
          if (!radios[0].checked) throw new Error("KDP did not retain the no-ISBN choice.");
          return { isbn: "none" };
        }
        if (p.isbnChoice === "free") {
          radio('input[name="isbn-type"][value="FREE"]');
          const section = () => {
            const h = [...document.querySelectorAll("h1, h2, h3, h4, h5, h6")].find((x) => norm(x.textContent) === "ISBN");
            return h?.closest("section") ?? h?.parentElement ?? null;
          };
          const assigned = () => /(?<!\d)97[89]\d{10}(?!\d)/.test((section()?.textContent ?? "").replace(/-/g, ""));
          if (!assigned()) {
            button("Assign ISBN", section() ?? document).click();
            const dialog = await waitFor(
              () => [...document.querySelectorAll('[role="dialog"], dialog')].find((d) => visible(d) && d.textContent.includes("Free KDP ISBN")),
              "KDP ISBN confirmation did not open.",
            );
            button("Assign ISBN", dialog).click();
            await waitFor(assigned, "KDP has not assigned the free ISBN. Review the content page.", 30000);
          }
          return { isbn: "free" };
        }
        throw new Error("Choose an ISBN option.");
      }

      const rows = [
        ["Texts", "text"],
        ["Images", "images"],
        ["Translations", "translations"],
      ];
      if (operation === "ai") {
        if (!p.aiGenerated) {
          radio('input[name="has-ai-content"][value="no"]');
          return { ai: false };
        }
        if (!p.aiDisclosure) throw new Error("Complete the detailed AI disclosure before continuing.");
        radio('input[name="has-ai-content"][value="yes"]');
        for (const [heading, key] of rows) {
          const answer = p.aiDisclosure[key];
          if (!answer?.extent) throw new Error(`Choose the AI disclosure for ${heading}.`);
          const row = await waitFor(() => aiRow(heading), `KDP selector unavailable: ${heading}`);
          await choose(row.querySelector('[role="combobox"]'), (t) => t === answer.extent, `${heading}: ${answer.extent}`);
          if (answer.extent !== "None") {
            const input = row.querySelector('input[type="text"], input:not([type])');
            if (!input) throw new Error(`KDP AI tool field missing for ${heading}.`);
            if (!answer.tools || answer.tools.trim() === "") throw new Error(`Name the AI tool for ${heading}.`);
            setText(input, answer.tools);
            if (input.value !== answer.tools) throw new Error(`KDP did not retain the AI tool for ${heading}.`);
          }
        }
        return { ai: true };
      }

      if (operation === "confirm-ai") {
        const checked = document.querySelector('input[name="has-ai-content"]:checked');
        if (!checked || checked.value !== (p.aiGenerated ? "yes" : "no")) throw new Error("The AI disclosure changed. Review it before saving.");
        if (p.aiGenerated) {
          for (const [heading, key] of rows) {
            const answer = p.aiDisclosure?.[key];
            const row = aiRow(heading);
            if (!row || !answer || current(row.querySelector('[role="combobox"]')) !== answer.extent) throw new Error(`Review the AI answer for ${heading}.`);
            if (answer.extent !== "None" && row.querySelector('input[type="text"], input:not([type])')?.value !== answer.tools) {
              throw new Error(`Review the AI tool for ${heading}.`);
            }
          }
        }
        const box = [...document.querySelectorAll('input[type="checkbox"]')].find((c) =>
          norm((c.labels?.[0] ?? c.closest("label"))?.textContent).startsWith("By clicking this, I confirm that my answers are accurate"),
        );
        if (box && !box.checked) {
          box.click();
          if (!box.checked) throw new Error("KDP did not retain the AI confirmation.");
        }
        return { confirmed: true };
      }
      throw new Error("Unsupported content action.");
    };
    if (!args.runId) return work();
    const runId = args.runId;
    window.__vlraHelperAction = { runId, status: "running" };
    work().then(
      (result) => (window.__vlraHelperAction = { runId, status: "done", result }),
      (error) => (window.__vlraHelperAction = { runId, status: "error", error: String(error?.message ?? error) }),
    );
    return { started: true };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}
