// The page's visible inputs, buttons, pictures and message blocks.
// What the text model is shown when it works out a changed page: for each
// visible element its tag, its naming attributes (id, class, type, role,
// name, placeholder, alt, title, aria-* and data-*, each cut to 120
// characters), the start of its text, and where it is; for the first 25
// pictures their source, alt text and loading state. Needs no bootstrap.
// Answers {url, viewport, inputs, buttons, images, blocks}.
(() => {
  const vis = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 8 && r.height > 4;
  };
  const keep = (n) =>
    ['id', 'class', 'type', 'role', 'name', 'placeholder', 'alt', 'title'].includes(n) || n.startsWith('aria-') || n.startsWith('data-');
  const describe = (e) => {
    const attrs = {};
    for (const a of Array.from(e.attributes)) if (keep(a.name)) attrs[a.name] = String(a.value).slice(0, 120);
    const r = e.getBoundingClientRect();
    return {
      tag: e.tagName.toLowerCase(),
      attrs,
      text: (e.innerText || '').trim().slice(0, 40),
      editable: !!e.isContentEditable,
      disabled: e.disabled === true,
      at: [Math.round(r.x), Math.round(r.y)],
      size: [Math.round(r.width), Math.round(r.height)],
    };
  };
  const take = (sel, n) => Array.from(document.querySelectorAll(sel)).filter(vis).slice(0, n).map(describe);
  const images = Array.from(document.querySelectorAll('img'))
    .slice(0, 25)
    .map((i) => ({
      src: (i.currentSrc || i.src || '').slice(0, 140),
      alt: (i.getAttribute('alt') || '').slice(0, 60),
      loading: i.getAttribute('loading') || '',
      natural: [i.naturalWidth, i.naturalHeight],
      complete: i.complete,
    }));
  return JSON.stringify({
    url: location.href,
    viewport: [innerWidth, innerHeight],
    inputs: take("textarea,input[type='text'],[contenteditable='true']", 8),
    buttons: take("button,[role='button']", 40),
    images,
    blocks: take("[data-message-author-role],[class*='message'],[class*='answer'],[class*='bubble']", 8),
  });
})()
