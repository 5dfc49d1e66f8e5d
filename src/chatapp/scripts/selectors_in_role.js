// The proposed selectors that find what their list claims.
// Called with the proposal p (lists composer, send, stop, image and reply)
// and the smallest picture side; keeps each selector that parses and whose
// elements fit its role: the message box an editable field, the send
// control a button (never a link), stop controls buttons, result pictures
// images that are neither a bare "img" nor smaller than a page, replies
// text that is not the whole page and holds neither the message box, the
// send or stop control nor any other control. A control or a result
// picture that is not on the page yet cannot be judged and is kept while
// nothing contradicts it; the message box and the send control are on the
// page when learning runs.
// Answers the kept lists as {composer, send, stop, image, reply}.
(p, minImage) => {
  // The elements a selector finds, or null when it does not parse.
  const all = (s) => {
    try {
      return Array.from(document.querySelectorAll(s));
    } catch {
      return null;
    }
  };
  const shown = (f) => f.find((e) => __vis(e)) || null;
  const link = (e) => !!e.closest('a[href]');
  const editable = (e) =>
    !link(e) &&
    (e.tagName === 'TEXTAREA' ||
      (e.tagName === 'INPUT' && ['text', 'search'].includes((e.getAttribute('type') || 'text').toLowerCase())) ||
      e.isContentEditable);
  const control = (e) =>
    !link(e) &&
    !e.isContentEditable &&
    (e.tagName === 'BUTTON' ||
      e.getAttribute('role') === 'button' ||
      (e.tagName === 'INPUT' && ['submit', 'button', 'image'].includes((e.getAttribute('type') || '').toLowerCase())));
  const picture = (e) => e.tagName === 'IMG' && !(e.complete && e.naturalWidth > 0 && Math.min(e.naturalWidth, e.naturalHeight) < minImage);
  const text = (e) =>
    !e.isContentEditable && !['INPUT', 'TEXTAREA', 'BUTTON', 'SELECT', 'IMG', 'A'].includes(e.tagName) && !e.closest('a[href],button');

  // The page's furniture, which no reply is: the whole page, or anything
  // around a control or around what the composer, send and stop lists find.
  const parts = [p.composer, p.send, p.stop].flatMap((l) => (l || []).flatMap((s) => all(s) || []));
  const furniture = (e) =>
    e === document.body ||
    e === document.documentElement ||
    !!e.querySelector("input,textarea,select,button,[role='button'],[contenteditable='true']") ||
    parts.some((c) => e.contains(c));

  const keep = (list, fits) =>
    (list || []).filter((s) => {
      const f = all(s);
      return f !== null && fits(s, f);
    });
  return JSON.stringify({
    composer: keep(p.composer, (s, f) => {
      const e = shown(f);
      return !!e && editable(e);
    }),
    send: keep(p.send, (s, f) => {
      const e = shown(f);
      return !!e && control(e);
    }),
    stop: keep(p.stop, (s, f) => f.every(control)),
    image: keep(p.image, (s, f) => !/^\s*img\s*$/i.test(s) && f.every(picture)),
    reply: keep(p.reply, (s, f) => f.every((e) => text(e) && !furniture(e))),
  });
}
