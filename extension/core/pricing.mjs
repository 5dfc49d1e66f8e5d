// Page steps of the Pricing page: the Amazon.com price, the checks KDP must
// pass before Publish, the one Publish press, and reading the confirmation.

/** Page world, started with a runId: "fill", "verify" or "submit". */
export function pricingAction(args) {
  try {
    const work = async () => {
      const { operation, expectedPath, title, preparation: p } = args;
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
      const visible = (el) => !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
      const check = () => {
        const h1 = document.querySelector("h1");
        if (location.origin !== "https://kdp.amazon.com" || location.pathname !== expectedPath || !h1 || norm(h1.textContent) !== norm(title)) {
          throw new Error("This Pricing page does not match the selected book.");
        }
      };
      check();
      if (!["fill", "verify", "submit"].includes(operation)) throw new Error("Unsupported pricing action.");
      if (operation === "submit" && window.__vlraPublicationAttempted) {
        throw new Error("This page already received a Publish attempt. Check KDP before continuing.");
      }
      const input = document.querySelector("#price-input-usd");
      const row = input?.closest("tr");
      if (!input || !row || input.disabled || input.readOnly) throw new Error("Amazon.com pricing is unavailable.");
      const money = "\\$([\\d,]+\\.\\d{2})";
      const limits = new RegExp(`Min\\.\\s*${money}\\s*,?\\s*Max\\.\\s*${money}`).exec(norm(row.textContent));
      if (!limits) throw new Error("KDP price limits are unavailable. Wait for printing costs to load.");
      const toCents = (s) => Math.round(Number(s.replace(/,/g, "")) * 100);
      const [min, max] = [limits[1], limits[2]];
      if (p.completion !== "publish-directly" || p.worldwideRights !== true || p.acceptTerms !== true || p.authorizePublish !== true) {
        throw new Error("Direct publication was not explicitly authorized.");
      }
      const m = /^(\d{1,4})(?:\.(\d{1,2}))?$/.exec(p.amazonComPrice ?? "");
      if (!m) throw new Error("Invalid USD price.");
      const cents = Number(m[1]) * 100 + Number((m[2] ?? "").padEnd(2, "0"));
      if (cents <= 0 || cents < toCents(min) || cents > toCents(max)) throw new Error(`KDP requires an Amazon.com price between $${min} and $${max}.`);
      const rights = document.querySelector("#worldwide-rights");
      if (!rights || rights.disabled) throw new Error("KDP territory controls changed.");
      const invalid = (el) => el.getAttribute("aria-invalid") === "true" || el.matches(":invalid");
      const publishButton = () => [...document.querySelectorAll("button, input[type=submit]")].find((b) => norm(b.textContent || b.value) === "Publish Your Paperback Book");
      const verify = () => {
        check();
        const shown = Math.round(Number(input.value.replace(",", ".")) * 100);
        if (!rights.checked || shown !== cents || invalid(input)) throw new Error("Price or distribution rights changed before publication.");
        const expanded = [...document.querySelectorAll('input[type="checkbox"]')].some(
          (c) => c.checked && norm((c.labels?.[0] ?? c.closest("label"))?.textContent).includes("Expanded Distribution"),
        );
        if (expanded) throw new Error("Expanded Distribution must be reviewed in KDP before direct publication.");
        const others = [...document.querySelectorAll('input[id^="price-input-"]')].filter((el) => el !== input && visible(el) && !el.disabled);
        for (const el of others) {
          const v = Number(el.value.replace(",", "."));
          if (el.value.trim() === "" || !(v > 0) || invalid(el)) throw new Error("Review KDP pricing validation for the other marketplaces.");
        }
        const publish = publishButton();
        if (!publish || publish.disabled) throw new Error("KDP has not enabled Publish. Review the highlighted fields.");
        return { price: (cents / 100).toFixed(2), marketplaceCount: others.length + 1, publish };
      };
      const answer = ({ price, marketplaceCount }) => ({ price, marketplaceCount });

      if (operation === "fill") {
        if (!rights.checked) rights.click();
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, (cents / 100).toFixed(2));
        for (const type of ["input", "change", "blur"]) input.dispatchEvent(new Event(type, { bubbles: type !== "blur" }));
        for (const el of document.querySelectorAll('input[id^="price-input-"]')) {
          if (el === input || !visible(el) || el.disabled) continue;
          const base = [...(el.closest("tr")?.querySelectorAll("button") ?? [])].find((b) => norm(b.textContent) === "Base this price on Amazon.com");
          if (base && !base.disabled) base.click();
        }
        let last;
        for (let i = 0; i < 150; i++) {
          try {
            return answer(verify());
          } catch (error) {
            last = error;
          }
          await sleep(200);
        }
        throw last;
      }
      if (operation === "verify") return answer(verify());
      const result = verify();
      window.__vlraPublicationAttempted = true;
      result.publish.click();
      return answer(result);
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

/** Isolated world: KDP's own sentence that this book was submitted. */
export function submissionStatus({ title }) {
  try {
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    const said = /\b(paperback|book) (has been|was) (successfully )?submitted\b/i;
    const places = document.querySelectorAll('[role="dialog"], dialog, [role="alert"], [role="alertdialog"], main, [role="main"]');
    for (const el of places) {
      if (el.getClientRects().length === 0) continue;
      const text = norm(el.textContent);
      if (text.includes(norm(title)) && said.test(text)) return { confirmed: true };
    }
    return { confirmed: false };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}
