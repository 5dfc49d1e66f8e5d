import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { categoryPlan } from "../core/categories.mjs";
import { catalogueFile, helperCategoriesText, outputFile } from "../../scripts/extension-categories.mjs";
import { manifestFor, pdf } from "./support.mjs";

const files = { interior: pdf("i"), cover: pdf("c") };
const GENERAL = "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General";

test("the category plan maps retired colouring-book paths, keeps others unresolved and merges repeats", () => {
  const manifest = manifestFor(files, {
    unresolvedCategories: ["Books / Crafts, Hobbies & Home / Coloring Books for Grown-Ups", "Children's Books > Dragons"],
  });
  const plan = categoryPlan(manifest);
  assert.deepEqual(plan.categories.map((c) => c.nodeId), ["1007", "14279722011"]);
  assert.deepEqual(plan.categories[1], { path: GENERAL, nodeId: "14279722011", navigationIds: ["48", "11357541011"] });
  assert.deepEqual(plan.unresolved, ["Children's Books > Dragons"]);
  assert.deepEqual(plan.corrections, [{ from: "Books / Crafts, Hobbies & Home / Coloring Books for Grown-Ups", to: GENERAL }]);

  // Two retired spellings of the same category give one placement; the later one takes the earlier's place.
  const twice = manifestFor(files, {
    categories: [],
    unresolvedCategories: ["Arts & Photography > Drawing > Coloring Books for Grown-Ups", "Crafts, Hobbies & Home > Coloring Books for Grown-Ups"],
  });
  assert.deepEqual(categoryPlan(twice).categories.map((c) => c.path), [GENERAL]);

  const four = manifestFor(files, {
    categories: ["1", "2", "3"].map((id) => ({ path: `A > ${id}`, nodeId: id, navigationIds: ["9"] })),
    unresolvedCategories: ["Crafts, Hobbies & Home > Coloring Books for Grown-Ups"],
  });
  assert.throws(() => categoryPlan(four), { message: "KDP allows at most three category placements." });

  const overrides = [{ path: "A > B", nodeId: "5", navigationIds: ["4"] }];
  assert.deepEqual(categoryPlan(four, { categoryOverrides: overrides }), { categories: overrides, unresolved: [], corrections: [] });
});

test("categories.json is the one generated from the program's current catalogue", () => {
  const expected = helperCategoriesText(readFileSync(catalogueFile, "utf8"));
  assert.equal(readFileSync(outputFile, "utf8"), expected, "run: node scripts/extension-categories.mjs");
  for (const c of JSON.parse(expected)) {
    assert.match(c.nodeId, /^\d+$/);
    assert.ok(c.navigationIds.length >= 1 && c.navigationIds.length <= 6);
  }
});
