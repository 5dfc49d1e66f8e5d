// Switches the chat app into image mode.
// Nothing to do when the app has no mode labels, or when the composer's
// hint already shows mode_ready; otherwise clicks the smallest visible
// control whose text is a mode label (or starts with it and adds at most
// four characters), trying the labels in order.
// Answers {ok, why}: why is the label clicked, "already on" or "no mode needed".
(() => {
  const S = window.__vlra.sel;
  if (!(S.modes || []).length) return JSON.stringify({ ok: true, why: 'no mode needed' });
  const c = __pick(S.composer);
  if (c && S.mode_ready) {
    const hint = (
      c.getAttribute('placeholder') ||
      c.getAttribute('data-placeholder') ||
      c.getAttribute('aria-label') ||
      c.innerText ||
      ''
    ).toLowerCase();
    if (hint.includes(S.mode_ready.toLowerCase())) return JSON.stringify({ ok: true, why: 'already on' });
  }

  const cands = Array.from(document.querySelectorAll("button,[role='button'],label,a,div,span,li")).filter((e) => __vis(e));
  for (const label of S.modes) {
    const hits = cands.filter((e) => {
      const t = (e.innerText || '').trim().toLowerCase();
      return t === label || (t.startsWith(label) && t.length <= label.length + 4);
    });
    if (hits.length) {
      // The smallest is the control itself rather than a box around it.
      const area = (e) => {
        const r = e.getBoundingClientRect();
        return r.width * r.height;
      };
      hits.sort((a, b) => area(a) - area(b));
      hits[0].click();
      return JSON.stringify({ ok: true, why: label });
    }
  }
  return JSON.stringify({ ok: false, why: 'mode control not found' });
})()
