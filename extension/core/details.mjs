// Page steps of the Details page, and the readiness and blocker checks that
// every stage uses. Each page step is serialised into the page and carries
// its own helpers.

/**
 * The description as the store's editor takes it. The description is plain
 * text: "<", ">" and "&" stand for themselves, a blank line starts a new
 * paragraph and a single line break stays a line break.
 */
export function descriptionHtml(text) {
  const escaped = String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  const paragraphs = [];
  let lines = [];
  for (const line of escaped.split(/\r\n|\r|\n/)) {
    if (line.trim() !== "") {
      lines.push(line);
    } else if (lines.length > 0) {
      paragraphs.push(lines);
      lines = [];
    }
  }
  if (lines.length > 0) paragraphs.push(lines);
  return paragraphs.map((p) => `<p>${p.join("<br>")}</p>`).join("");
}

/** KDP's weekly title-creation limit dialog when one is showing, else "". */
export function kdpPageBlocker() {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    for (const d of document.querySelectorAll('[role="dialog"], dialog, [role="alertdialog"]')) {
      if (d.getClientRects().length === 0) continue;
      const text = norm(d.textContent);
      if (text.includes("Title creation limit reached") && text.toLowerCase().includes("weekly title creation limit")) {
        return "KDP says the weekly paperback title creation limit has been reached. It resets Sunday at 12:00 AM UTC. Continue after KDP allows a new title.";
      }
    }
    return "";
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

export function pageReady({ stage, title }) {
  try {
    if (location.origin !== "https://kdp.amazon.com") throw new Error("Open KDP and sign in.");
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    if (stage === "details") {
      const editor = window.CKEDITOR?.instances?.editor1;
      return !!document.querySelector("#data-print-book-title") && editor?.status === "ready";
    }
    if (stage === "pricing") {
      const h1 = document.querySelector("h1");
      if (!h1 || !document.querySelector("#price-input-usd")) return false;
      if (norm(h1.textContent) !== norm(title)) throw new Error("This KDP page belongs to another book.");
      return true;
    }
    return true;
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}

/**
 * Page step (started with a runId): fills the Details page; never saves it.
 * `description` is the book's description as `descriptionHtml` gives it.
 */
export function fillDetails(args) {
  try {
    const work = async () => {
      const { book, description, preparation: p, expectedPath } = args;
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
      if (location.origin !== "https://kdp.amazon.com" || location.pathname !== expectedPath || !/^\/en_US\/title-setup\/paperback\/[^/]+\/details$/.test(expectedPath)) {
        throw new Error("Open the intended paperback details page in KDP.");
      }
      if (p.language === "japanese") throw new Error("Japanese author fields need a separate verified adapter. Fill this book manually for now.");
      const one = (selector) => {
        const all = document.querySelectorAll(selector);
        if (all.length !== 1) throw new Error(`KDP control changed or is missing: ${selector}`);
        if (all[0].disabled || all[0].readOnly) throw new Error(`KDP control is not editable: ${selector}`);
        return all[0];
      };
      const texts = [
        ["#data-print-book-title", book.title],
        ["#data-print-book-subtitle", book.subtitle],
        ["#data-print-book-primary-author-first-name", p.authorFirst],
        ["#data-print-book-primary-author-last-name", p.authorLast],
        ...book.keywords.map((k, i) => [`#data-print-book-keywords-${i}`, k]),
      ].map(([selector, value]) => ({ selector, value, el: one(selector) }));
      const titleField = texts[0].el;
      if (titleField.value.trim() !== "" && norm(titleField.value) !== norm(book.title)) {
        throw new Error("This KDP page contains a different title. Open a new paperback or the matching draft.");
      }
      const language = one("#data-print-book-language-native");
      const marketplace = one('select[name="data[print_book][home_marketplace]"]');
      const rights = one(p.rights === "public-domain" ? "#public-domain" : "#non-public-domain");
      const adult = one(`input[name="data[print_book][is_adult_content]-radio"][value="${p.adultContent ? "true" : "false"}"]`);
      const lowContent = one("#data-view-is-lcb");
      const largePrint = one("#data-print-book-large-print");

      for (const t of texts) {
        const max = t.el.maxLength;
        if (max >= 0 && [...t.value].length > max) throw new Error(`Text exceeds KDP's limit: ${t.selector}`);
      }
      if (![...language.options].some((o) => o.value === p.language)) throw new Error("KDP does not offer the chosen language.");
      if (![...marketplace.options].some((o) => o.value === "us")) throw new Error("Amazon.com marketplace is unavailable.");
      const editor = window.CKEDITOR?.instances?.editor1;
      if (!editor || editor.status !== "ready" || editor.readOnly || typeof editor.setData !== "function" || typeof editor.getData !== "function") {
        throw new Error("Wait for the KDP description editor to finish loading.");
      }
      // Parsed inertly: a template is never rendered or run.
      const parsed = document.createElement("template");
      parsed.innerHTML = description;
      const plain = (root) => {
        const copy = root.cloneNode(true);
        for (const el of copy.querySelectorAll("br, p, li, h4, h5, h6")) el.after(" ");
        return norm(copy.textContent);
      };

      const set = (el, value) => {
        const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
        Object.getOwnPropertyDescriptor(proto, "value").set.call(el, value);
        el.dispatchEvent(new Event("input", { bubbles: true }));
        el.dispatchEvent(new Event("change", { bubbles: true }));
      };
      set(language, p.language);
      set(marketplace, "us");
      for (const t of texts) set(t.el, t.value);
      if (!rights.checked) rights.click();
      if (!adult.checked) adult.click();
      if (lowContent.checked !== p.lowContent) lowContent.click();
      if (largePrint.checked !== p.largePrint) largePrint.click();
      await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error("KDP description update timed out. Review the details before retrying.")), 10000);
        editor.setData(description, {
          callback: () => {
            clearTimeout(timer);
            editor.updateElement();
            editor.fire("change");
            resolve();
          },
        });
      });

      await sleep(150);
      if (location.pathname !== expectedPath) throw new Error("KDP navigated during the fill. Review the current page.");
      for (const t of texts) if (t.el.value !== t.value) throw new Error(`KDP did not retain a field: ${t.selector}`);
      if (language.value !== p.language || marketplace.value !== "us") throw new Error("KDP did not retain the language or marketplace.");
      if (!rights.checked || !adult.checked) throw new Error("KDP did not retain a declaration.");
      if (lowContent.checked !== p.lowContent || largePrint.checked !== p.largePrint) throw new Error("KDP did not retain a book classification.");
      const kept = document.createElement("template");
      kept.innerHTML = editor.getData();
      if (plain(kept.content) !== plain(parsed.content)) throw new Error("KDP changed the description. Review it before continuing.");
      const chooser = document.querySelector("#categories-modal-button");
      return { title: titleField.value, categoryChooserEnabled: !!chooser && !chooser.disabled };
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
