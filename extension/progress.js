// Content script on KDP's pages: the helper's progress panel. It shows the
// run that belongs to this tab and lets the user pause, resume, start over or
// cancel it. Everything it knows comes from the service worker.
(() => {
  if (window.top !== window || window.__vlraProgressPanel) return;
  window.__vlraProgressPanel = true;

  const ENDED_NO_RESUME = ["cancelled", "submitted", "submission-pending", "pricing-ready", "unfinished-draft", "starting"];
  const ENDED_NO_CANCEL = ["cancelled", "pricing-ready", "submitted", "submission-pending"];
  const onPreviewer = /^\/print-preview\//.test(location.pathname);
  let host = null;
  let ui = null;
  let hidden = false;
  let minimised = onPreviewer;
  let placed = null; // {left, top} once the user moved the panel

  const ask = (type) => chrome.runtime.sendMessage({ type });

  function build() {
    host = document.createElement("div");
    host.id = "vellora-helper-progress";
    const root = host.attachShadow({ mode: "closed" });
    root.innerHTML = `
<style>
:host { all: initial; }
.panel { position: fixed; z-index: 2147483646; box-sizing: border-box; width: min(320px, calc(100vw - 24px)); background: #17171c; color: #eee;
  border: 1px solid #ffbf00; border-radius: 10px; font: 13px/1.45 system-ui, sans-serif; box-shadow: 0 6px 24px rgba(0,0,0,.35); }
.panel.min { width: 210px; }
header { display: flex; align-items: center; gap: 6px; padding: 6px 8px; border-bottom: 1px solid #2c2c33; }
.handle { flex: 1; cursor: move; font-weight: 600; color: #ffbf00; background: none; border: 0; text-align: left; font: inherit; padding: 2px; }
header button.icon { background: none; border: 0; color: #eee; font-size: 16px; width: 24px; cursor: pointer; }
.body { padding: 8px 10px 10px; }
.panel.min .body { display: none; }
.title { font-weight: 600; margin-bottom: 4px; }
.message { max-height: 100px; overflow: auto; white-space: pre-wrap; }
.actions { display: flex; gap: 6px; margin-top: 8px; flex-wrap: wrap; }
.actions button { background: #2a2a31; color: #eee; border: 1px solid #44444d; border-radius: 6px; padding: 4px 10px; cursor: pointer; font: inherit; }
.actions button:disabled { opacity: .5; cursor: default; }
[hidden] { display: none !important; }
</style>
<div class="panel" role="region" aria-label="Vellora Helper progress">
  <header><button class="handle" aria-label="Move progress panel">Vellora Helper</button>
  <button class="icon min-btn" aria-label="Minimise">−</button><button class="icon hide-btn" aria-label="Hide">×</button></header>
  <div class="body"><div class="title"></div><div class="message" role="status"></div>
  <div class="actions"><button class="pause">Pause</button><button class="resume">Resume</button><button class="restart" hidden>Start over</button><button class="cancel">Cancel</button></div></div>
</div>`;
    const $ = (s) => root.querySelector(s);
    ui = { panel: $(".panel"), title: $(".title"), message: $(".message"), pause: $(".pause"), resume: $(".resume"), restart: $(".restart"), cancel: $(".cancel"), min: $(".min-btn"), handle: $(".handle") };
    ui.pause.addEventListener("click", () => ask("page-pause").finally(refresh));
    const act = (button, type, fallback, after) =>
      button.addEventListener("click", async () => {
        button.disabled = true;
        let reply;
        try {
          reply = await ask(type);
        } catch {
          reply = null;
        }
        if (!reply?.ok) {
          ui.message.textContent = reply?.error || fallback;
          button.disabled = false;
        } else if (after) after();
        refresh();
      });
    act(ui.resume, "page-resume", "Could not resume.");
    act(ui.restart, "page-restart-unfinished", "Could not start over.");
    act(ui.cancel, "page-cancel", "Could not cancel.", () => remove());
    $(".hide-btn").addEventListener("click", () => {
      hidden = true;
      remove();
    });
    ui.min.addEventListener("click", () => {
      minimised = !minimised;
      layout();
    });
    dragging(ui.handle);
    document.documentElement.appendChild(host);
    new ResizeObserver(() => place()).observe(ui.panel);
    layout();
  }

  function remove() {
    host?.remove();
    host = null;
    ui = null;
  }

  function layout() {
    ui.panel.classList.toggle("min", minimised);
    ui.min.textContent = minimised ? "+" : "−";
    place();
  }

  function place() {
    if (!ui) return;
    const p = ui.panel;
    const w = p.offsetWidth;
    const h = p.offsetHeight;
    let left;
    let top;
    if (placed) ({ left, top } = placed);
    else if (onPreviewer) [left, top] = [12, 64];
    else [left, top] = [window.innerWidth - w - 12, window.innerHeight - h - 12];
    if (onPreviewer) {
      const approve = document.querySelector("#printpreview_approve_submit input[type=submit]");
      const r = approve?.getBoundingClientRect();
      if (r && r.width > 0 && left < r.right && left + w > r.left && top < r.bottom && top + h > r.top) top = r.top - h - 12;
    }
    left = Math.min(Math.max(8, left), Math.max(8, window.innerWidth - w - 8));
    top = Math.min(Math.max(8, top), Math.max(8, window.innerHeight - h - 8));
    p.style.left = `${left}px`;
    p.style.top = `${top}px`;
  }

  function dragging(handle) {
    let start = null;
    handle.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      const r = ui.panel.getBoundingClientRect();
      start = { x: e.clientX - r.left, y: e.clientY - r.top };
      handle.setPointerCapture(e.pointerId);
    });
    handle.addEventListener("pointermove", (e) => {
      if (!start) return;
      placed = { left: e.clientX - start.x, top: e.clientY - start.y };
      place();
    });
    handle.addEventListener("pointerup", () => (start = null));
    handle.addEventListener("keydown", (e) => {
      const step = { ArrowLeft: [-20, 0], ArrowRight: [20, 0], ArrowUp: [0, -20], ArrowDown: [0, 20] }[e.key];
      if (!step) return;
      e.preventDefault();
      const r = ui.panel.getBoundingClientRect();
      placed = { left: r.left + step[0], top: r.top + step[1] };
      place();
    });
  }

  function render(reply) {
    const run = reply?.run;
    if (!run || hidden) return remove();
    if (!host) build();
    const running = !!reply.running;
    ui.title.textContent = run.title ?? "";
    ui.message.textContent = run.message ?? "";
    ui.pause.hidden = !running;
    ui.resume.hidden = running || ENDED_NO_RESUME.includes(run.status);
    ui.restart.hidden = run.status !== "unfinished-draft";
    ui.cancel.hidden = ENDED_NO_CANCEL.includes(run.status);
    for (const b of [ui.resume, ui.restart, ui.cancel]) b.disabled = false;
    place();
  }

  let pending = false;
  async function refresh() {
    if (pending) return;
    pending = true;
    try {
      render(await ask("page-progress"));
    } catch {
      /* the helper may be reloading; the next tick asks again */
    } finally {
      pending = false;
    }
  }

  chrome.storage.onChanged.addListener((changes, area) => {
    if (area === "local" && ("publishingRun" in changes || "appLaunch" in changes)) refresh();
  });
  document.addEventListener("visibilitychange", () => document.visibilityState === "visible" && refresh());
  window.addEventListener("resize", place);
  setInterval(() => document.visibilityState === "visible" && refresh(), 3000);
  refresh();
})();
