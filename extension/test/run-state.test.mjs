import { test } from "node:test";
import assert from "node:assert/strict";
import {
  approvalFor, approvalIfShown, beginSubmission, bookFingerprint, confirmSubmission, draftFromUrl, handoffStage, loadRun, mayCreate, mayPublish,
  saveRun, submissionFor,
} from "../core/run-state.mjs";
import { bundle, manifestFor, memoryArea, pdf, preparation } from "./support.mjs";

test("draft addresses", () => {
  const k = "https://kdp.amazon.com";
  const cases = [
    [`${k}/en_US/title-setup/paperback/A1B2/details`, { id: "A1B2", stage: "details", path: "/en_US/title-setup/paperback/A1B2/details" }],
    [`${k}/en_US/print-setup/paperback/new/content?x=1`, { id: "new", stage: "content", path: "/en_US/print-setup/paperback/new/content" }],
    [`${k}/en_US/print-setup/paperback/A1B2/pricing`, { id: "A1B2", stage: "pricing", path: "/en_US/print-setup/paperback/A1B2/pricing" }],
    [`${k}/en_US/print-setup/paperback/A1B2/details`, null],
    [`${k}/en_US/title-setup/paperback/A1B2/pricing`, null],
    [`${k}/en_US/title-setup/paperback/A1B2/details/extra`, null],
    [`https://kdp.amazon.com.example.org/en_US/title-setup/paperback/A1B2/details`, null],
    [`http://kdp.amazon.com/en_US/title-setup/paperback/A1B2/details`, null],
    ["not a url", null],
  ];
  for (const [url, want] of cases) assert.deepEqual(draftFromUrl(url), want, url);
});

test("the fingerprint covers the book and the answers that change what is filled in, nothing else", async () => {
  const manifest = manifestFor({ interior: pdf("i"), cover: pdf("c") });
  const base = await bookFingerprint(manifest, preparation());
  assert.match(base, /^[0-9a-f]{64}$/);
  // The completion choice and its confirmations do not make another book.
  assert.equal(await bookFingerprint(manifest, preparation({ completion: "publish-directly", amazonComPrice: "9.99", replaceFiles: true })), base);
  assert.notEqual(await bookFingerprint(manifest, preparation({ finish: "glossy" })), base);
  assert.notEqual(await bookFingerprint({ ...manifest, warnings: ["x"] }, preparation()), base);
});

test("the journal keeps the latest run, the book's run and the latest result in one write", async () => {
  const area = memoryArea();
  const writes = [];
  const set = area.set;
  area.set = (items) => (writes.push(Object.keys(items).sort()), set(items));
  const run = await saveRun({ id: "r1", projectId: "book-1", bundleHash: "h", status: "running", message: "m" }, area);
  assert.deepEqual(writes, [["detailsResult", "projectRun:book-1", "publishingRun"]]);
  assert.ok(run.updatedAt > 0);
  assert.deepEqual(await loadRun(area), run);
  assert.deepEqual(area.map.get("detailsResult"), { bundleHash: "h", status: "running", message: "m" });
});

test("a Publish receipt is pending before the press and confirmed only after", async () => {
  const area = memoryArea();
  assert.equal(await submissionFor("D1", area), null);
  assert.equal(await submissionFor("new", area), null);
  await beginSubmission("D1", { fingerprint: "f", title: "T", price: "9.99" }, area);
  assert.equal((await submissionFor("D1", area)).status, "pending");
  const confirmed = await confirmSubmission("D1", area);
  assert.equal(confirmed.status, "confirmed");
  assert.ok(confirmed.confirmedAt >= confirmed.startedAt);
});

test("a hand-off of a bound book goes back to its stage, or to Details when anything changed", () => {
  const cases = [
    [null, "details"],
    [{ fingerprint: "other", stage: "pricing" }, "details"],
    [{ fingerprint: "f", stage: "details" }, "details"],
    [{ fingerprint: "f", stage: "content" }, "content"],
    [{ fingerprint: "f", stage: "pricing" }, "content"],
    [{ fingerprint: "f", stage: "submission" }, "content"],
  ];
  for (const [run, stage] of cases) assert.equal(handoffStage(run, "f"), stage, JSON.stringify(run));
});

test("creating needs the user's yes for this book, and Publish a yes for publishing at this very price; the hand-off's flags never stand in", async () => {
  const b = bundle();
  const direct = preparation({ completion: "publish-directly", amazonComPrice: "9.99", worldwideRights: true, acceptTerms: true, authorizePublish: true });
  const fingerprint = await bookFingerprint(b.manifest, direct);
  const yes = await approvalFor({ manifest: b.manifest, preparation: direct });
  const yesToStop = await approvalFor({ manifest: b.manifest, preparation: preparation() });
  const other = await approvalFor({ manifest: bundle({ title: "Another Book" }).manifest, preparation: direct });
  const cases = [
    ["no yes", null, direct, false, false],
    ["yes to this book at this price", yes, direct, true, true],
    ["yes at another price", yes, { ...direct, amazonComPrice: "19.99" }, true, false],
    ["yes to stopping at Pricing", yesToStop, direct, true, false],
    ["yes to another book", other, direct, false, false],
  ];
  for (const [name, approval, p, create, publish] of cases) {
    assert.equal(mayCreate(approval, fingerprint), create, name);
    assert.equal(mayPublish(approval, fingerprint, p), publish, name);
  }
});

test("a yes covers only the book, answers and price that were on screen when it was given", async () => {
  const b = bundle();
  const stop = { manifest: b.manifest, preparation: preparation() };
  const direct = { ...stop, preparation: preparation({ completion: "publish-directly", amazonComPrice: "9.99", worldwideRights: true, acceptTerms: true, authorizePublish: true }) };
  const dearer = { ...direct, preparation: { ...direct.preparation, amazonComPrice: "19.99" } };
  const other = { manifest: bundle({ title: "Another Book" }).manifest, preparation: preparation() };
  const cases = [
    ["the book shown", stop, stop, true],
    ["answers saved elsewhere to publish directly", stop, direct, false],
    ["another price", direct, dearer, false],
    ["another hand-off's book", stop, other, false],
    ["nothing shown", null, stop, false],
  ];
  for (const [name, shownBook, stored, covered] of cases) {
    const shown = shownBook && (await approvalFor(shownBook));
    const approval = await approvalIfShown(stored, shown);
    assert.equal(approval !== null, covered, name);
    if (covered) assert.equal(approval.fingerprint, shown.fingerprint, name);
  }
});
