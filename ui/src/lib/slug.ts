// File names from titles, by the back end's rule, so a name the interface
// proposes is the one the back end would have chosen.

const maxSlugLength = 60;

/**
 * The file-name slug of a title: its full lower-case form reduced to runs of
 * ASCII letters and digits joined by single hyphens (any other character,
 * Arabic letters included, separates), cut to 60 characters (the cut may end
 * in a hyphen), "untitled" when nothing is left.
 */
export function fileSlug(title: string): string {
  const slug = (title.toLowerCase().match(/[a-z0-9]+/g) ?? []).join('-');
  return slug === '' ? 'untitled' : slug.slice(0, maxSlugLength);
}

/**
 * The slug of a book's exported files: its name's slug; for a name with no
 * ASCII letter or digit at all (an Arabic title, say), "untitled" followed by
 * the start of the book's id, so that two such books' files saved in one
 * folder keep apart.
 */
export function bookFileSlug(name: string, id: string): string {
  const slug = fileSlug(name);
  if (/[a-z0-9]/.test(name.toLowerCase())) return slug;
  const tag = (id.toLowerCase().match(/[a-z0-9]+/g) ?? []).join('').slice(0, 8);
  return tag ? `${slug}-${tag}` : slug;
}
