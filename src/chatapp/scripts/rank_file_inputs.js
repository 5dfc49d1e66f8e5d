// The page's file inputs, ranked for a picture.
// Each input gets data-vlra-rank (0 is the best); an image input scores
// highest, one in the composer's form more, a camera or video input less.
// Answers {found, total, why}, why listing the inputs best first.
(() => {
  for (const e of document.querySelectorAll('[data-vlra-rank],[data-vlra-attach]')) {
    e.removeAttribute('data-vlra-rank');
    e.removeAttribute('data-vlra-attach');
  }
  const inputs = Array.from(document.querySelectorAll("input[type='file']"));
  if (!inputs.length) return JSON.stringify({ found: false, total: 0, why: 'no file input on the page' });

  // The nearest ancestor of the composer that holds a file input.
  const sel = window.__vlra ? window.__vlra.sel.composer : [];
  let form = null;
  let c = sel.length ? __pick(sel) : null;
  while (c && c !== document.body) {
    if (c.querySelector("input[type='file']")) {
      form = c;
      break;
    }
    c = c.parentElement;
  }

  const score = (i) => {
    const a = (i.getAttribute('accept') || '').toLowerCase();
    let s = 0;
    if (a.includes('image/')) s += 4;
    else if (a === '') s += 1;
    if (a.includes('video')) s -= 1;
    if (/camera|capture/i.test((i.id || '') + ' ' + a) || i.hasAttribute('capture')) s -= 3;
    if (form && form.contains(i)) s += 2;
    return s;
  };
  // Equal scores keep the page's order.
  const ranked = inputs.map((i, n) => ({ i, n, s: score(i) })).sort((a, b) => b.s - a.s || a.n - b.n);
  ranked.forEach((r, k) => r.i.setAttribute('data-vlra-rank', String(k)));
  return JSON.stringify({
    found: true,
    total: inputs.length,
    why: ranked
      .map((r) => (r.i.id || 'unnamed') + '(accept=' + JSON.stringify(r.i.getAttribute('accept') || '') + ',score=' + r.s + ')')
      .join(' > '),
  });
})()
