// Toolbar popup: the latest run's message, a way back to its KDP tab, and the
// recovery tools.
import { KDP_ORIGIN, loadRun } from "./core/run-state.mjs";

const status = document.getElementById("status");
const openTab = document.getElementById("open-tab");

document.getElementById("open-recovery").addEventListener("click", async () => {
  try {
    const [tab] = await chrome.tabs.query({ active: true, currentWindow: true });
    const onKdp = tab?.url?.startsWith(KDP_ORIGIN + "/");
    await chrome.tabs.create({ url: chrome.runtime.getURL("prepare.html") + (onKdp ? `?tab=${tab.id}` : "") });
    window.close();
  } catch (error) {
    status.textContent = error.message;
  }
});

const run = await loadRun().catch(() => null);
if (run) {
  status.textContent = run.message ?? "";
  openTab.hidden = false;
  openTab.addEventListener("click", async () => {
    try {
      const tab = await chrome.tabs.update(run.tabId, { active: true });
      await chrome.windows.update(tab.windowId, { focused: true });
      window.close();
    } catch {
      status.textContent = "The KDP tab was closed. Use the recovery tools to reopen your draft.";
    }
  });
}
