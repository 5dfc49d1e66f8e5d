// Checks of the publishing answers: those the program hands over with a book
// and those the user saves on the recovery page. The first failing rule wins,
// and its sentence is what the user sees.

// Written by the bridge types program from the app's hand-off tables: do not edit.
export const AI_TEXT_EXTENTS = [
  "None",
  "Some sections, with minimal or no editing",
  "Some sections, with extensive editing",
  "Entire work, with minimal or no editing",
  "Entire work, with extensive editing",
];
export const AI_IMAGE_EXTENTS = [
  "None",
  "One or a few AI-generated images, with minimal or no editing",
  "One or a few AI-generated images, with extensive editing",
  "Many AI-generated images, with minimal or no editing",
  "Many AI-generated images, with extensive editing",
];
const AI_NONE = "None";
const RIGHTS = ["owned", "public-domain"];
const ISBN_CHOICES = ["free", "own", "none"];
const ISBN_FREE = "free";
const ISBN_OWN = "own";
const ISBN_NONE = "none";
const FINISHES = ["matte", "glossy"];
const COMPLETIONS = ["stop-at-pricing", "publish-directly"];
const PUBLISH_DIRECTLY = "publish-directly";
// End of the part written from the app's hand-off tables.
const AI_ROWS = [
  ["text", AI_TEXT_EXTENTS],
  ["images", AI_IMAGE_EXTENTS],
  ["translations", AI_TEXT_EXTENTS],
];

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const isText = (v) => typeof v === "string";
const blank = (v) => !isText(v) || v.trim() === "";
const chars = (v) => [...v].length;
const digits = (v) => isText(v) && /^\d+$/.test(v);

function fail(message) {
  throw new Error(message);
}

/** 13 digits, single spaces or hyphens allowed between them, 978/979 prefix, valid check digit. */
export function validIsbn(text) {
  if (!isText(text) || !/^\d(?:[ -]?\d){12}$/.test(text)) return false;
  const d = text.replace(/[ -]/g, "");
  if (!d.startsWith("978") && !d.startsWith("979")) return false;
  let sum = 0;
  for (let i = 0; i < 13; i++) sum += Number(d[i]) * (i % 2 === 0 ? 1 : 3);
  return sum % 10 === 0;
}

/** The price in cents, or null when the text is not 1-4 digits with up to two decimals above zero. */
export function priceCents(text) {
  if (!isText(text)) return null;
  const m = /^(\d{1,4})(?:\.(\d{1,2}))?$/.exec(text);
  if (!m) return null;
  const cents = Number(m[1]) * 100 + Number((m[2] ?? "").padEnd(2, "0"));
  return cents > 0 ? cents : null;
}

export function validateAiDisclosure(disclosure) {
  for (const [key, choices] of AI_ROWS) {
    const row = isObject(disclosure) ? disclosure[key] : undefined;
    const extent = isObject(row) ? row.extent : undefined;
    if (!choices.includes(extent)) fail(`Choose the AI disclosure for ${key}.`);
    if (extent !== AI_NONE && (blank(row.tools) || chars(row.tools) > 100)) {
      fail(`Enter the AI tool(s) for ${key}, up to 100 characters.`);
    }
  }
  return disclosure;
}

function validOverride(c) {
  return (
    isObject(c) &&
    isText(c.path) &&
    digits(c.nodeId) &&
    Array.isArray(c.navigationIds) &&
    c.navigationIds.length > 0 &&
    c.navigationIds.every(digits)
  );
}

export function validatePreparation(p) {
  if (!isObject(p)) fail("Complete the book preparation first.");
  if (!RIGHTS.includes(p.rights)) fail("Choose rights.");
  if (!ISBN_CHOICES.includes(p.isbnChoice)) fail("Choose isbnChoice.");
  if (!FINISHES.includes(p.finish)) fail("Choose finish.");
  if (!isText(p.authorFirst) || !isText(p.authorLast) || chars(p.authorFirst) > 100 || chars(p.authorLast) > 100 || blank(p.authorLast)) {
    fail("Enter the author or pen name.");
  }
  if (!isText(p.language) || !/^[a-z_]{2,40}$/.test(p.language)) fail("Choose the book language.");
  for (const key of ["adultContent", "lowContent", "largePrint", "aiGenerated"]) {
    if (typeof p[key] !== "boolean") fail(`Answer ${key}.`);
  }
  if (p.isbnChoice === ISBN_NONE && !p.lowContent) fail("Choose an ISBN for a book that is not low-content.");
  if (p.isbnChoice === ISBN_FREE && p.lowContent) fail("Low-content books need your own ISBN or the eligible no-ISBN option.");
  if (p.isbnChoice === ISBN_OWN) {
    if (!validIsbn(p.isbn)) fail("Enter a valid 13-digit ISBN, including its check digit.");
    if (blank(p.imprint) || chars(p.imprint) > 100) fail("Enter the imprint registered with your ISBN.");
  }
  if (!COMPLETIONS.includes(p.completion)) fail("Choose how to finish.");
  if (p.completion === PUBLISH_DIRECTLY) {
    if (priceCents(p.amazonComPrice) === null) fail("Enter a positive Amazon.com price in USD, with up to two decimal places.");
    if (p.worldwideRights !== true) {
      fail("Confirm worldwide distribution rights, or choose Stop at pricing to set individual territories in KDP.");
    }
    if (p.acceptTerms !== true || p.authorizePublish !== true) fail("Confirm KDP terms and authorize publication of this book.");
    if (p.aiGenerated && p.aiDisclosure === undefined) fail("Complete the AI disclosure before choosing direct publication.");
  }
  if (p.categoryOverrides !== undefined) {
    const list = p.categoryOverrides;
    if (!Array.isArray(list) || list.length < 1 || list.length > 3 || !list.every(validOverride)) {
      fail("Choose one to three current category placements.");
    }
  }
  if (p.aiGenerated && p.aiDisclosure !== undefined) validateAiDisclosure(p.aiDisclosure);
  return p;
}
