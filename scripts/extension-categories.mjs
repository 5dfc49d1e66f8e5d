#!/usr/bin/env node
// Writes the helper extension's "categories.json" from the program's category
// catalogue, so the two never offer different placements. A placement is
// selectable when it has a node id and at least one of its ancestors has one:
// the same rule the program uses when it resolves a saved category for the
// publishing bundle. The file is checked in so that extension/ loads unpacked
// as it stands; extension/test/categories.test.mjs fails when it is stale.
//
//   node scripts/extension-categories.mjs          rewrite extension/categories.json
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
export const catalogueFile = path.join(root, "assets", "kdp", "kdp-categories-paperback.json");
export const outputFile = path.join(root, "extension", "categories.json");

const text = (v) => typeof v === "string";

export function helperCategories(catalogue) {
  const navigation = new Map();
  for (const n of catalogue.navigation ?? []) if (text(n.path) && text(n.nodeId) && !navigation.has(n.path)) navigation.set(n.path, n.nodeId);
  const seen = new Set();
  const out = [];
  for (const p of catalogue.placements ?? []) {
    if (!text(p.path) || !text(p.nodeId) || !/^\d+$/.test(p.nodeId) || seen.has(p.nodeId)) continue;
    const segments = p.path.split(" > ");
    const navigationIds = [];
    for (let k = 1; k < segments.length; k++) {
      const id = navigation.get(segments.slice(0, k).join(" > "));
      if (id !== undefined && /^\d+$/.test(id)) navigationIds.push(id);
    }
    if (navigationIds.length === 0) continue;
    seen.add(p.nodeId);
    out.push({ path: p.path, nodeId: p.nodeId, navigationIds });
  }
  return out;
}

export function helperCategoriesText(catalogueText) {
  return JSON.stringify(helperCategories(JSON.parse(catalogueText)), null, 1) + "\n";
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  writeFileSync(outputFile, helperCategoriesText(readFileSync(catalogueFile, "utf8")));
}
