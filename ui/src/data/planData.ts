// The category catalogue and the book-plan schema, taken at build time from the
// files the back end holds, each in its own chunk loaded when first needed; and
// the category list derived from the catalogue.

/** The paperback category catalogue, byte for byte the back end's text. */
export const loadCatalogueText = (): Promise<string> =>
  import('../../../assets/kdp/kdp-categories-paperback.json?raw').then((m) => m.default);

/** The book-plan schema, byte for byte the back end's text. */
export const loadSchemaText = (): Promise<string> => import('../../../assets/planning/book-plan.schema.json?raw').then((m) => m.default);

export interface CategoryRecord {
  path: string;
  nodeId: string | null;
  navigationIds: (string | null)[];
}

interface CatalogueEntry {
  path: string;
  nodeId?: string | null;
}

/** The placements in catalogue order, each with the node ids of its ancestors. */
export function categoryList(catalogue: { placements?: CatalogueEntry[]; navigation?: CatalogueEntry[] }): CategoryRecord[] {
  const navigation = new Map<string, string | null>();
  for (const entry of catalogue.navigation ?? []) navigation.set(entry.path, entry.nodeId ?? null);
  return (catalogue.placements ?? []).map((p) => {
    const names = p.path.split(' > ');
    const navigationIds: (string | null)[] = [];
    for (let k = 1; k < names.length; k++) navigationIds.push(navigation.get(names.slice(0, k).join(' > ')) ?? null);
    return { path: p.path, nodeId: p.nodeId ?? null, navigationIds };
  });
}

let list: Promise<CategoryRecord[]> | null = null;

/** The category list, parsed once. */
export function loadCategoryList(): Promise<CategoryRecord[]> {
  list ??= loadCatalogueText().then((text) => categoryList(JSON.parse(text)));
  list.catch(() => (list = null));
  return list;
}

/** Whether a stored category is a current placement: exact and case-sensitive. */
export const isPlacement = (records: readonly CategoryRecord[], path: string): boolean => records.some((r) => r.path === path);

/** Records whose path holds every word of the query, in list order. */
export function searchCategories(records: readonly CategoryRecord[], query: string): CategoryRecord[] {
  const words = query.toLowerCase().trim().split(/\s+/).filter(Boolean);
  return records.filter((r) => {
    const path = r.path.toLowerCase();
    return words.every((w) => path.includes(w));
  });
}
