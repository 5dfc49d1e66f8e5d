// The shapes of the message catalogues, apart from the lookup so that the
// catalogues and the lookup need not import each other.
// Beside the language's plural categories, a form for one exact count ("=2": English says "both"
// and "neither" of two).
export type PluralForms = Partial<Record<Intl.LDMLPluralRule | `=${number}`, string>> & { other: string };
export type Entry = string | PluralForms;
export type Catalogue = Readonly<Record<string, Entry>>;
export type Params = Readonly<Record<string, unknown>>;

export type Lang = 'en' | 'ar';
