import { test } from "node:test";
import assert from "node:assert/strict";
import { importBundle, readStoredArchive, validateManifest } from "../core/bundle.mjs";
import { bundle, manifestFor, pdf, zip } from "./support.mjs";

test("a bundle as the program writes it imports with its manifest and both PDFs", async () => {
  const b = bundle();
  const { manifest, files } = await importBundle(b.bytes);
  assert.deepEqual(manifest, b.manifest);
  assert.deepEqual(Buffer.from(files.interior), b.files.interior);
  assert.deepEqual(Buffer.from(files.cover), b.files.cover);
});

test("archives other than the program's three stored entries are refused", async () => {
  const b = bundle();
  const entries = [
    ["publishing.json", JSON.stringify(b.manifest)],
    ["interior.pdf", b.files.interior],
    ["cover.pdf", b.files.cover],
  ];
  const damaged = Uint8Array.from(b.bytes);
  damaged[damaged.indexOf(0x25, 400) + 10] ^= 0xff; // a byte inside the interior PDF's data
  const cases = [
    [zip(entries, { comment: "hi" }), "Use a publishing ZIP exported by the app (ZIP comments are unsupported)."],
    [zip([...entries, ["extra.txt", "x"]]), "Publishing ZIP must contain exactly three files on one disk."],
    [zip(entries, { deflate: ["interior.pdf"] }), "Only unencrypted, stored publishing ZIP files are supported."],
    [zip([entries[0], entries[1], ["interior.pdf", b.files.cover]]), "Unexpected or duplicate publishing ZIP filename."],
    [zip([entries[0], entries[1], ["../cover.pdf", b.files.cover]]), "Unexpected or duplicate publishing ZIP filename."],
    [zip([["publishing.json", "x".repeat(65537)], entries[1], entries[2]]), "Publishing manifest is too large."],
    [damaged, "Publishing ZIP data is damaged."],
    [b.bytes.subarray(0, 21), "Use a publishing ZIP exported by the app (ZIP comments are unsupported)."],
  ];
  for (const [bytes, message] of cases) assert.throws(() => readStoredArchive(bytes), { message });

  // A directory entry that points at another entry's local header.
  const overlap = Uint8Array.from(b.bytes);
  const view = new DataView(overlap.buffer);
  const dirStart = view.getUint32(overlap.length - 22 + 16, true);
  const second = dirStart + 46 + "publishing.json".length;
  view.setUint32(second + 42, 0, true);
  assert.throws(() => readStoredArchive(overlap), { message: "ZIP local sizes/checksum disagree." });
});

test("the PDFs must be PDFs of the manifest's size and digest", async () => {
  const files = { interior: pdf("i"), cover: pdf("c") };
  const good = manifestFor(files);
  const make = (manifest, f = files) =>
    zip([
      ["publishing.json", JSON.stringify(manifest)],
      ["interior.pdf", f.interior],
      ["cover.pdf", f.cover],
    ]);
  const notPdf = Buffer.from("<html>not a pdf</html>");
  await assert.rejects(importBundle(make(manifestFor({ ...files, cover: notPdf }), { ...files, cover: notPdf })), { message: "cover file is not a PDF." });
  const bigger = structuredClone(good);
  bigger.files.interior.bytes += 1;
  await assert.rejects(importBundle(make(bigger)), { message: "interior PDF size does not match the manifest." });
  const other = structuredClone(good);
  other.files.cover.sha256 = "0".repeat(64);
  await assert.rejects(importBundle(make(other)), { message: "cover PDF hash does not match the manifest." });
});

test("manifest checks", () => {
  const files = { interior: pdf("i"), cover: pdf("c") };
  const base = manifestFor(files);
  const change = (edit) => {
    const m = structuredClone(base);
    edit(m);
    return m;
  };
  const cases = [
    [(m) => (m.extra = 1), "Publishing manifest contains unsupported fields."],
    [(m) => (m.version = 2), "Unsupported publishing bundle version."],
    [(m) => (m.book = []), "Book must be an object."],
    [(m) => (m.book.title = " "), "Title is missing or too long."],
    [(m) => (m.book.title = "é".repeat(201)), "Title is missing or too long."],
    [(m) => (m.book.keywords = m.book.keywords.slice(0, 6)), "Exactly seven keyword slots are required."],
    [(m) => (m.book.keywords[0] = "k".repeat(51)), "Keyword is missing or too long."],
    [(m) => (m.unresolvedCategories = [" "]), "Invalid unresolved category list."],
    [(m) => (m.print.marketplace = "amazon.de"), "Only Amazon.com paperback bundles are supported."],
    [(m) => (m.print.paper = "glossy"), "Unsupported ink/paper setting."],
    [(m) => (m.print.bleed = "no"), "Bleed setting is required."],
    [(m) => (m.print.trimWidthIn = null), "Invalid trimWidthIn."],
    [(m) => (m.print.coverHeightIn = 33), "Invalid coverHeightIn."],
    [(m) => (m.print.interiorPageCount = 24.5), "Invalid interior page count."],
    [(m) => (m.categories = [...m.categories, { ...m.categories[0] }]), "Category placement is invalid or duplicated."],
    [(m) => (m.categories[0].navigationIds = []), "Category navigation is missing or invalid."],
    [(m) => (m.files.cover.name = "front.pdf"), "Unexpected cover filename."],
    [(m) => (m.files.interior.sha256 = m.files.interior.sha256.toUpperCase()), "Invalid interior PDF hash."],
    [(m) => (m.completion.mode = "publish-directly"), "Publish directly requires an Amazon.com price."],
    [(m) => (m.completion.amazonComPrice = "0"), "Amazon.com price must be a positive USD amount."],
  ];
  for (const [edit, message] of cases) assert.throws(() => validateManifest(change(edit)), { message }, edit.toString());
  // A 200-character title of multi-byte letters is within the limit.
  assert.doesNotThrow(() => validateManifest(change((m) => (m.book.title = "é".repeat(200)))));
});
