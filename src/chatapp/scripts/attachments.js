// What the composer holds of the attached pictures.
// files and names: the most files one file input holds (only the input
// marked data-vlra-attach when one is), with their names; chips: how many
// attachment previews the attachment selectors show, by picture source or
// by label. A label that ends in a picture's file name adds that name.
// Answers {files, names, chips}.
(() => {
  const marked = document.querySelectorAll("input[data-vlra-attach='1']");
  const inputs = marked.length ? marked : document.querySelectorAll("input[type='file']");
  let files = 0;
  let names = [];
  for (const i of inputs) {
    const n = i.files ? i.files.length : 0;
    if (n > files) {
      files = n;
      names = Array.from(i.files).map((f) => f.name);
    }
  }

  const seen = new Set();
  for (const s of window.__vlra.sel.attachment || []) {
    let found;
    try {
      found = document.querySelectorAll(s);
    } catch {
      continue;
    }
    for (const e of found) {
      // A preview picture counts by its source, unless that is a web address.
      const src = e.currentSrc || e.src || '';
      if (src) {
        if (!src.startsWith('http')) seen.add(src);
        continue;
      }
      const label = e.getAttribute('aria-label') || e.getAttribute('title') || '';
      if (!label) continue;
      seen.add('label:' + label);
      const m = label.match(/[:\s]([^:\\/]+\.(png|jpe?g|webp|gif|bmp|tiff?))\s*$/i);
      if (m) {
        const name = m[1].trim();
        if (!names.includes(name)) names.push(name);
      }
    }
  }
  return JSON.stringify({ files, names, chips: seen.size });
})()
