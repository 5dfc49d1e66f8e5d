// Reads the publishing bundle the program writes ("publishing.zip": three
// stored entries) with a strict reader of its own, checks the manifest field
// by field and the two PDFs against the manifest's sizes and digests. Nothing
// the bundle says is trusted before it passes here.

const NAMES = ["publishing.json", "interior.pdf", "cover.pdf"];
const MAX_MANIFEST = 64 * 1024;

function fail(message) {
  throw new Error(message);
}

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

export async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The three entries of the program's publishing ZIP, {name: Uint8Array}. */
export function readStoredArchive(input) {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (o) => view.getUint16(o, true);
  const u32 = (o) => view.getUint32(o, true);
  const size = bytes.length;
  const eocd = size - 22;
  if (size < 22 || u32(eocd) !== 0x06054b50 || u16(eocd + 20) !== 0) {
    fail("Use a publishing ZIP exported by the app (ZIP comments are unsupported).");
  }
  if (u16(eocd + 4) !== 0 || u16(eocd + 6) !== 0 || u16(eocd + 8) !== 3 || u16(eocd + 10) !== 3) {
    fail("Publishing ZIP must contain exactly three files on one disk.");
  }
  const dirSize = u32(eocd + 12);
  const dirStart = u32(eocd + 16);
  if (dirStart + dirSize !== eocd) fail("Invalid ZIP directory bounds.");

  const decoder = new TextDecoder("utf-8", { fatal: true });
  const decodeName = (from, length) => {
    try {
      return decoder.decode(bytes.subarray(from, from + length));
    } catch {
      fail("Unexpected or duplicate publishing ZIP filename.");
    }
  };
  const entries = {};
  const ranges = [];
  let at = dirStart;
  for (let i = 0; i < 3; i++) {
    if (at + 46 > eocd || u32(at) !== 0x02014b50) fail("Invalid ZIP directory entry.");
    const madeBy = u16(at + 4);
    const flags = u16(at + 8);
    const method = u16(at + 10);
    const crc = u32(at + 16);
    const compressed = u32(at + 20);
    const length = u32(at + 24);
    const nameLength = u16(at + 28);
    const extraLength = u16(at + 30);
    const commentLength = u16(at + 32);
    const disk = u16(at + 34);
    const external = u32(at + 38);
    const localAt = u32(at + 42);
    const end = at + 46 + nameLength + extraLength + commentLength;
    if (end > eocd || disk !== 0) fail("Invalid ZIP entry bounds/disk.");
    const name = decodeName(at + 46, nameLength);
    if (!NAMES.includes(name) || name in entries) fail("Unexpected or duplicate publishing ZIP filename.");
    if ((flags & ~((1 << 3) | (1 << 11))) !== 0 || method !== 0 || compressed !== length) {
      fail("Only unencrypted, stored publishing ZIP files are supported.");
    }
    if (name === "publishing.json" && length > MAX_MANIFEST) fail("Publishing manifest is too large.");
    if (localAt + 30 > dirStart || u32(localAt) !== 0x04034b50) fail("Invalid ZIP local header.");
    if (u16(localAt + 6) !== flags || u16(localAt + 8) !== method) fail("ZIP headers disagree.");
    if (!(flags & (1 << 3)) && (u32(localAt + 14) !== crc || u32(localAt + 18) !== compressed || u32(localAt + 22) !== length)) {
      fail("ZIP local sizes/checksum disagree.");
    }
    const localNameLength = u16(localAt + 26);
    const dataAt = localAt + 30 + localNameLength + u16(localAt + 28);
    if (dataAt + length > dirStart || decodeName(localAt + 30, localNameLength) !== name) fail("Invalid ZIP data bounds/name.");
    // Unix host with the symbolic-link file type in the upper half of the external attributes.
    if (madeBy >> 8 === 3 && ((external >>> 16) & 0o170000) === 0o120000) fail("ZIP links are unsupported.");
    const data = bytes.subarray(dataAt, dataAt + length);
    if (crc32(data) !== crc) fail("Publishing ZIP data is damaged.");
    entries[name] = data;
    ranges.push([localAt, dataAt + length]);
    at = end;
  }
  ranges.sort((a, b) => a[0] - b[0]);
  const overlapping = ranges.some((r, i) => i > 0 && r[0] < ranges[i - 1][1]);
  if (at !== eocd || overlapping) fail("Overlapping ZIP entries or invalid directory size.");
  return entries;
}

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const isText = (v) => typeof v === "string";
const chars = (v) => [...v].length;
const digits = (v, max) => isText(v) && v.length >= 1 && v.length <= max && /^\d+$/.test(v);
const PRICE = /^\d{1,4}(?:\.\d{1,2})?$/;

function object(value, label, keys) {
  if (!isObject(value)) fail(`${label} must be an object.`);
  if (Object.keys(value).some((k) => !keys.includes(k))) fail(`${label} contains unsupported fields.`);
  return value;
}

function text(value, label, max, required) {
  if (!isText(value) || chars(value) > max || (required && value.trim() === "")) fail(`${label} is missing or too long.`);
}

function inches(print, key) {
  const v = print[key];
  if (typeof v !== "number" || !Number.isFinite(v) || v <= 0 || v > 32) fail(`Invalid ${key}.`);
}

export function validateManifest(m) {
  object(m, "Publishing manifest", [
    "format", "version", "book", "print", "categories", "unresolvedCategories", "warnings", "files", "completion",
  ]);
  if (m.format !== "vellora-publishing" || m.version !== 1) fail("Unsupported publishing bundle version.");

  const book = object(m.book, "Book", ["title", "subtitle", "author", "description", "keywords"]);
  text(book.title, "Title", 200, true);
  text(book.subtitle, "Subtitle", 200, false);
  text(book.author, "Author", 200, false);
  text(book.description, "Description", 4000, true);
  if (!Array.isArray(book.keywords) || book.keywords.length !== 7) fail("Exactly seven keyword slots are required.");
  for (const k of book.keywords) text(k, "Keyword", 50, false);

  const unresolved = m.unresolvedCategories;
  if (!Array.isArray(unresolved) || unresolved.length > 3 || !unresolved.every((u) => isText(u) && u.trim() !== "" && chars(u) <= 1000)) {
    fail("Invalid unresolved category list.");
  }
  if (!Array.isArray(m.warnings) || m.warnings.length > 100 || !m.warnings.every((w) => isText(w) && chars(w) <= 2000)) {
    fail("Invalid bundle warnings.");
  }

  const print = object(m.print, "Print settings", [
    "edition", "marketplace", "trimWidthIn", "trimHeightIn", "paper", "bleed", "interiorPageCount", "coverWidthIn", "coverHeightIn",
  ]);
  if (print.edition !== "paperback" || print.marketplace !== "amazon.com") fail("Only Amazon.com paperback bundles are supported.");
  if (!["white", "cream", "standard-color", "premium-color"].includes(print.paper)) fail("Unsupported ink/paper setting.");
  if (typeof print.bleed !== "boolean") fail("Bleed setting is required.");
  for (const key of ["trimWidthIn", "trimHeightIn", "coverWidthIn", "coverHeightIn"]) inches(print, key);
  if (!Number.isInteger(print.interiorPageCount) || print.interiorPageCount < 1 || print.interiorPageCount > 10000) {
    fail("Invalid interior page count.");
  }

  if (!Array.isArray(m.categories) || m.categories.length > 3) fail("At most three categories are supported.");
  const ids = new Set();
  for (const c of m.categories) {
    object(c, "Category", ["path", "nodeId", "navigationIds"]);
    text(c.path, "Category path", 1000, true);
    if (!digits(c.nodeId, 30) || ids.has(c.nodeId)) fail("Category placement is invalid or duplicated.");
    ids.add(c.nodeId);
    const nav = c.navigationIds;
    if (!Array.isArray(nav) || nav.length < 1 || nav.length > 12 || !nav.every((n) => digits(n, 30))) {
      fail("Category navigation is missing or invalid.");
    }
  }

  const files = object(m.files, "PDF files", ["interior", "cover"]);
  for (const kind of ["interior", "cover"]) {
    const f = object(files[kind], `${kind} PDF`, ["name", "bytes", "sha256"]);
    if (f.name !== `${kind}.pdf`) fail(`Unexpected ${kind} filename.`);
    if (!Number.isSafeInteger(f.bytes) || f.bytes < 5) fail(`Invalid ${kind} PDF size.`);
    if (!isText(f.sha256) || !/^[0-9a-f]{64}$/.test(f.sha256)) fail(`Invalid ${kind} PDF hash.`);
  }

  const completion = object(m.completion, "Completion choice", ["mode", "amazonComPrice"]);
  if (!["stop-at-pricing", "publish-directly"].includes(completion.mode)) fail("Choose a supported completion mode.");
  const price = completion.amazonComPrice;
  if (price !== null && (!isText(price) || !PRICE.test(price) || Number(price) <= 0)) {
    fail("Amazon.com price must be a positive USD amount.");
  }
  if (completion.mode === "publish-directly" && price === null) fail("Publish directly requires an Amazon.com price.");
  return m;
}

const PDF_MAGIC = [0x25, 0x50, 0x44, 0x46, 0x2d]; // "%PDF-"

/** {manifest, files: {interior, cover}} with the PDFs as Uint8Array, or a failure. */
export async function importBundle(input) {
  const entries = readStoredArchive(input);
  let parsed;
  try {
    parsed = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(entries["publishing.json"]));
  } catch {
    fail("Publishing manifest is not valid JSON.");
  }
  const manifest = validateManifest(parsed);
  const files = {};
  for (const kind of ["interior", "cover"]) {
    const data = entries[`${kind}.pdf`];
    if (data.length < 5 || PDF_MAGIC.some((b, i) => data[i] !== b)) fail(`${kind} file is not a PDF.`);
    if (data.length !== manifest.files[kind].bytes) fail(`${kind} PDF size does not match the manifest.`);
    if ((await sha256Hex(data)) !== manifest.files[kind].sha256) fail(`${kind} PDF hash does not match the manifest.`);
    files[kind] = data;
  }
  return { manifest, files };
}
