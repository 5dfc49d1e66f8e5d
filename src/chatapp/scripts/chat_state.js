// The chat's state: streaming, result pictures, the last reply.
// images: the result pictures (a file card of the answer, then each picture
// of the image selectors that no exclude piece names) with a key that stays
// the same when the site signs the address anew; small: loaded ones under
// min_image, with their size; reply: the text of the last reply element, at
// most 64,000 characters; streaming: a stop control shows; pending: a mark
// for each result picture still being drawn (an inline placeholder) or still
// loading, the same mark for the same element on every read.
// Answers {streaming, images, reply, small, pending}.
(() => {
  const S = window.__vlra.sel;
  const images = chatImageFiles(document, location.hostname);
  const tiny = [];
  const pending = [];
  // Kept outside window.__vlra, which every bootstrap replaces: a picture
  // keeps its mark for as long as the page lives.
  const marks = (window.__vlraMarks = window.__vlraMarks || { next: 0, of: new WeakMap() });
  const hold = (img) => {
    if (!marks.of.has(img)) marks.of.set(img, 'pending:' + ++marks.next);
    const mark = marks.of.get(img);
    if (!pending.includes(mark)) pending.push(mark);
  };
  // Query parameters that sign or date an address rather than name a picture.
  const drop = /^(x-)?(expires?|signature|sig|ts|rcl|rk3s|rrcfp|token|se)$/i;
  for (const s of S.image || []) {
    for (const img of document.querySelectorAll(s)) {
      // A lazy picture outside the view would never load by itself.
      if (!img.complete && img.getAttribute('loading') === 'lazy') {
        img.setAttribute('loading', 'eager');
        try {
          img.decode().catch(() => {});
        } catch {
          // Loading it is all that was wanted.
        }
      }
      const src = img.currentSrc || img.src || '';
      if (!src) continue;
      const lower = src.toLowerCase();
      if ((S.exclude || []).some((x) => lower.includes(x))) continue;
      // A placeholder stands where a picture is still being drawn: no
      // picture yet, but the answer is not finished.
      if (src.startsWith('data:image/svg')) {
        hold(img);
        continue;
      }
      if (!img.complete) {
        hold(img);
        img.setAttribute('loading', 'eager');
        try {
          img.decode().catch(() => {});
        } catch {
          // As above.
        }
      }
      const small = img.complete && img.naturalWidth > 0 && Math.min(img.naturalWidth, img.naturalHeight) < S.min_image;

      // The key: the address without its signing parameters and without a
      // "~tplv-" rendering suffix of the path.
      let key;
      try {
        const u = new URL(src, location.href);
        for (const name of Array.from(u.searchParams.keys())) {
          if (drop.test(name)) u.searchParams.delete(name);
        }
        let path = u.pathname;
        const cut = path.indexOf('~tplv-');
        if (cut >= 0) path = path.slice(0, cut);
        const q = u.searchParams.toString();
        key = u.origin + path + (q ? '?' + q : '');
      } catch {
        key = src.split('?')[0];
      }
      const list = small ? tiny : images;
      if (!list.some((x) => x.key === key)) list.push(small ? { key, width: img.naturalWidth, height: img.naturalHeight } : { src, key });
    }
  }

  let reply = '';
  if ((S.reply || []).length) {
    const all = document.querySelectorAll(S.reply.join(','));
    if (all.length) reply = (all[all.length - 1].innerText || '').slice(0, 64000);
  }
  return JSON.stringify({ streaming: !!__pick(S.stop), images, reply, small: tiny, pending });
})()
