// Stand-in for the built interface: asks the back end for the platform
// description once and shows the answer (or the error sentence) as text.
const out = document.getElementById("platform");
window.folvyn
  .invoke("platform_info")
  .then((info) => { out.textContent = JSON.stringify(info); out.dataset.state = "ok"; })
  .catch((error) => { out.textContent = String(error); out.dataset.state = "error"; });
