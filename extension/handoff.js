// Content script of the program's hand-off page: takes the one-time token
// from the address fragment, drops it from the address bar and history, and
// passes it to the service worker.
(() => {
  // Written by the bridge types program from the app's hand-off tables: do not edit.
  const PAGE_PATH = "/vellora-helper/";
  // End of the part written from the app's hand-off tables.
  const match = /^#([0-9a-f]{64})$/.exec(location.hash);
  if (location.hostname !== "127.0.0.1" || location.pathname !== PAGE_PATH || !match) return;
  const token = match[1];
  history.replaceState(null, "", location.pathname + location.search);
  const status = document.getElementById("handoff-status");
  const show = (state, text) => {
    document.body.dataset.state = state;
    if (status) status.textContent = text;
  };
  show("receiving", "Receiving your book and checking the PDFs…");
  chrome.runtime.sendMessage({ type: "app-handoff", token }).then(
    (reply) => {
      if (!reply?.ok) show("error", reply?.error || "The transfer was interrupted. Return to the app and try again.");
    },
    () => show("error", "The helper was updated or disconnected. Return to the app and try again."),
  );
})();
