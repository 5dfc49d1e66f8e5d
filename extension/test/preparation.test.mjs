import { test } from "node:test";
import assert from "node:assert/strict";
import { priceCents, validIsbn, validatePreparation } from "../core/preparation.mjs";
import { preparation } from "./support.mjs";

const direct = { completion: "publish-directly", amazonComPrice: "9.99", worldwideRights: true, acceptTerms: true, authorizePublish: true };

test("answers the program sends pass, and the first broken rule names what to fix", () => {
  assert.doesNotThrow(() => validatePreparation(preparation()));
  assert.doesNotThrow(() => validatePreparation(preparation(direct)));
  const cases = [
    [null, "Complete the book preparation first."],
    [{ rights: "mine" }, "Choose rights."],
    [{ finish: "satin" }, "Choose finish."],
    [{ authorLast: "   " }, "Enter the author or pen name."],
    [{ authorFirst: "x".repeat(101) }, "Enter the author or pen name."],
    [{ language: "English" }, "Choose the book language."],
    [{ largePrint: "false" }, "Answer largePrint."],
    [{ isbnChoice: "none" }, "Choose an ISBN for a book that is not low-content."],
    [{ isbnChoice: "free", lowContent: true }, "Low-content books need your own ISBN or the eligible no-ISBN option."],
    [{ isbnChoice: "own", isbn: "978-0-306-40615-8", imprint: "Inkwell" }, "Enter a valid 13-digit ISBN, including its check digit."],
    [{ isbnChoice: "own", isbn: "978-0-306-40615-7", imprint: " " }, "Enter the imprint registered with your ISBN."],
    [{ completion: "publish" }, "Choose how to finish."],
    [{ ...direct, amazonComPrice: "0.00" }, "Enter a positive Amazon.com price in USD, with up to two decimal places."],
    [{ ...direct, worldwideRights: false }, "Confirm worldwide distribution rights, or choose Stop at pricing to set individual territories in KDP."],
    [{ ...direct, authorizePublish: false }, "Confirm KDP terms and authorize publication of this book."],
    [{ ...direct, aiDisclosure: undefined }, "Complete the AI disclosure before choosing direct publication."],
    [{ categoryOverrides: [] }, "Choose one to three current category placements."],
    [{ categoryOverrides: [{ path: "A > B", nodeId: "12a", navigationIds: ["1"] }] }, "Choose one to three current category placements."],
    [{ aiDisclosure: { text: { extent: "Some", tools: "" } } }, "Choose the AI disclosure for text."],
    [
      { aiDisclosure: { text: { extent: "None", tools: "" }, images: { extent: "Many AI-generated images, with extensive editing", tools: " " } } },
      "Enter the AI tool(s) for images, up to 100 characters.",
    ],
  ];
  for (const [changes, message] of cases) {
    const answers = changes === null ? null : preparation(changes);
    assert.throws(() => validatePreparation(answers), { message }, JSON.stringify(changes));
  }
  // Without AI content the disclosure is neither needed nor checked.
  assert.doesNotThrow(() => validatePreparation(preparation({ aiGenerated: false, aiDisclosure: { text: "anything" } })));
});

test("ISBN and price texts", () => {
  for (const ok of ["9780306406157", "978-0-306-40615-7", "978 0 306 40615 7"]) assert.equal(validIsbn(ok), true, ok);
  for (const bad of ["9780306406158", "978--0306406157", "1234567890128", "978030640615", "978-0-306-40615-7 "]) assert.equal(validIsbn(bad), false, bad);
  const prices = { 12: 1200, "12.5": 1250, "1234.99": 123499, "0.01": 1 };
  for (const [text, cents] of Object.entries(prices)) assert.equal(priceCents(text), cents, text);
  for (const bad of ["0", "0.00", ".5", "12.", "12.345", "12345", "1,5", " 12", "+12"]) assert.equal(priceCents(bad), null, bad);
});
