// Page step: creating a paperback from KDP's bookshelf.

export function createAction({ operation }) {
  try {
    if (location.origin !== "https://kdp.amazon.com") throw new Error("Sign in to KDP before creating a paperback.");
    const norm = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
    const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
    const find = (label) => [...document.querySelectorAll("a, button, [role=button]")].filter((el) => visible(el) && norm(el.textContent) === label);
    if (operation === "inspect") return { paperback: find("Create paperback").length > 0 };
    const label = operation === "paperback" ? "Create paperback" : "+ Create new title or series";
    const found = find(label);
    if (found.length !== 1 || found[0].disabled || found[0].getAttribute("aria-disabled") === "true") {
      throw new Error(`Open KDP's ${label} screen and resume.`);
    }
    found[0].click();
    return { clicked: true };
  } catch (error) {
    // A throw would reach the worker as a bare null.
    return { error: String(error?.message ?? error) };
  }
}
