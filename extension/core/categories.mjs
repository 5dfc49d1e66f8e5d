// The category plan a run files the book under, and the page step that
// chooses those placements in KDP's category chooser on the Details page.

const GENERAL = {
  path: "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General",
  nodeId: "14279722011",
  navigationIds: ["48", "11357541011"],
};
// Earlier paths of the adult colouring-book category that KDP retired; a bundle
// from an older catalogue may still name them.
const RETIRED = [
  "Crafts, Hobbies & Home > Crafts & Hobbies > Coloring Books for Grown-Ups",
  "Arts & Photography > Drawing > Coloring Books for Grown-Ups",
  "Crafts, Hobbies & Home > Coloring Books for Grown-Ups",
];

export function normaliseCategoryPath(text) {
  let t = text.split(" / ").join(" > ").trim();
  if (t.startsWith("Books > ")) t = t.slice(8);
  return t;
}

/** {categories, unresolved, corrections} from the manifest (or the answers' overrides). */
export function categoryPlan(manifest, preparation) {
  if (preparation && Array.isArray(preparation.categoryOverrides)) {
    return { categories: preparation.categoryOverrides.map((c) => ({ ...c })), unresolved: [], corrections: [] };
  }
  const list = manifest.categories.map((c) => ({ ...c }));
  const unresolved = [];
  const corrections = [];
  for (const from of manifest.unresolvedCategories) {
    if (RETIRED.includes(normaliseCategoryPath(from))) {
      list.push({ ...GENERAL, navigationIds: [...GENERAL.navigationIds] });
      corrections.push({ from, to: GENERAL.path });
    } else {
      unresolved.push(from);
    }
  }
  // A later entry whose node id was seen takes the earlier one's place.
  const byId = new Map();
  for (const c of list) byId.set(c.nodeId, c);
  const categories = [...byId.values()];
  if (categories.length > 3) throw new Error("KDP allows at most three category placements.");
  return { categories, unresolved, corrections };
}

/**
 * Page step (page world, started with a runId): chooses the wanted placements
 * in KDP's category chooser and saves them there. Self-contained: it is
 * serialised into the page, so it carries its own helpers.
 */
export function fillCategories(args) {
  try {
    const work = async () => {
      const { categories, expectedPath, title } = args;
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
      const visible = (el) => !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
      const pageCheck = () => {
        const field = document.querySelector("#data-print-book-title");
        if (location.pathname !== expectedPath || !field || norm(field.value) !== norm(title)) {
          throw new Error("The selected KDP book changed. Review it before continuing.");
        }
      };
      const waitFor = async (probe, message) => {
        const end = Date.now() + 15000;
        for (;;) {
          pageCheck();
          const v = probe();
          if (v) return v;
          if (Date.now() > end) throw new Error(message);
          await sleep(200);
        }
      };
      const digits = (v) => typeof v === "string" && /^\d+$/.test(v);
      if (
        !Array.isArray(categories) ||
        categories.length < 1 ||
        categories.length > 3 ||
        !categories.every((c) => digits(c.nodeId) && Array.isArray(c.navigationIds) && c.navigationIds.length > 0 && c.navigationIds.every(digits))
      ) {
        throw new Error("Choose one to three valid category placements first.");
      }
      pageCheck();
      const wanted = categories.map((c) => c.nodeId);
      const sameSet = (a, b) => a.length === b.length && a.every((x) => b.includes(x));
      const savedIds = () => [
        ...new Set(
          [...document.querySelectorAll('input[name^="data[print_book][selected_browse_nodes]"]')]
            .filter((i) => i.name.endsWith("[id]") && i.value !== "")
            .map((i) => i.value),
        ),
      ];
      const buttonsIn = (root, text) =>
        [...root.querySelectorAll("button, a, input[type=button], input[type=submit], [role=button]")].filter(
          (b) => visible(b) && norm(b.textContent || b.value) === text,
        );
      const dialog = () =>
        [...document.querySelectorAll('[role="dialog"], dialog')].find((d) => visible(d) && buttonsIn(d, "Save categories").length > 0) ?? null;
      const selection = (d) => {
        const rows = [...d.querySelectorAll("li, tr, [role=listitem], div")].filter(
          (row) => buttonsIn(row, "Remove").length > 0 && row.querySelector("a[href*='node=']"),
        );
        const ids = new Set();
        for (const row of rows) {
          for (const a of row.querySelectorAll("a[href*='node=']")) {
            const id = new URL(a.getAttribute("href"), location.href).searchParams.get("node");
            if (id) ids.add(id);
          }
        }
        if (ids.size === 0) {
          for (const box of d.querySelectorAll("input[type=checkbox]:checked")) {
            const cls = [...box.classList].find((c) => /^checkbox-\d+$/.test(c));
            if (cls) ids.add(cls.slice(9));
          }
        }
        return [...ids];
      };

      const saved = savedIds();
      if (!saved.every((id) => wanted.includes(id))) throw new Error("KDP already has different categories. Review them before replacing them.");
      if (dialog()) throw new Error("Close the open category chooser before starting the helper.");
      if (sameSet(saved, wanted)) return { nodeIds: saved };

      const opener = await waitFor(() => {
        const b = document.querySelector("#categories-modal-button");
        return b && !b.disabled && b.getAttribute("aria-disabled") !== "true" ? b : null;
      }, "Complete marketplace and audience before choosing categories.");
      opener.click();
      const d = await waitFor(dialog, "KDP did not open its category chooser.");
      try {
        const selects = () => [...d.querySelectorAll("select")];
        const cardOf = (el) => el.closest("[class*='picker']") ?? el.parentElement;
        const cards = () => [...new Set(selects().map(cardOf))];
        for (const c of categories) {
          if (saved.includes(c.nodeId) || selection(d).includes(c.nodeId)) continue;
          const box = () => d.querySelector(`input[type=checkbox].checkbox-${c.nodeId}`);
          if (!box()) {
            const last = cards().at(-1);
            if (last && [...last.querySelectorAll("select")].some((s) => s.value !== "")) {
              const adders = buttonsIn(d, "Add another category").filter((b) => !b.disabled);
              if (adders.length !== 1) throw new Error("KDP category control is unavailable: Add another category");
              const before = selects().length;
              adders[0].click();
              await waitFor(() => selects().length > before, "KDP did not add another category picker.");
            }
            for (let level = 0; level < c.navigationIds.length; level++) {
              const id = c.navigationIds[level];
              const found = await waitFor(() => {
                const card = cards().at(-1);
                for (const s of card ? card.querySelectorAll("select") : []) {
                  for (const o of s.options) {
                    try {
                      const v = JSON.parse(o.value);
                      if (v && v.level === level && String(v.nodeId) === id) return { s, o };
                    } catch {
                      /* options without a JSON value are headings */
                    }
                  }
                }
                return null;
              }, `KDP no longer offers the category route: ${c.path}`).catch((e) => {
                throw new Error(e.message.startsWith("The selected") ? e.message : `KDP no longer offers the category route: ${c.path}`);
              });
              if (found.s.value !== found.o.value) {
                const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
                setter.call(found.s, found.o.value);
                found.s.dispatchEvent(new Event("input", { bubbles: true }));
                found.s.dispatchEvent(new Event("change", { bubbles: true }));
              }
            }
          }
          const el = await waitFor(box, `KDP no longer offers the placement: ${c.path}`);
          const label = el.labels?.[0] ?? el.closest("label");
          const leaf = c.path.split(" > ").at(-1);
          if (!label || norm(label.textContent) !== norm(leaf) || el.disabled) throw new Error(`KDP placement changed: ${c.path}`);
          if (!el.checked) el.click();
          await waitFor(() => selection(d).includes(c.nodeId), `KDP did not select ${c.path}`);
        }
        if (!sameSet(selection(d), wanted)) throw new Error("KDP selected categories do not match this book. Review the chooser.");
        buttonsIn(d, "Save categories")[0].click();
        await waitFor(() => !visible(d) && sameSet(savedIds(), wanted), "KDP did not retain the selected categories.");
        return { nodeIds: savedIds() };
      } catch (error) {
        if (visible(d)) buttonsIn(d, "Cancel")[0]?.click();
        throw error;
      }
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
