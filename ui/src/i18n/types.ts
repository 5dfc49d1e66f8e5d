// The shapes of the message catalogues, apart from the lookup so that the
// catalogues and the lookup need not import each other.
export type PluralForms = Partial<Record<Intl.LDMLPluralRule, string>> & { other: string };
export type Entry = string | PluralForms;
export type Catalogue = Readonly<Record<string, Entry>>;
export type Params = Readonly<Record<string, unknown>>;

export type Lang = 'en' | 'ar';
