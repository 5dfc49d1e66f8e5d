// Screens of the root view and the remembered screen.

export type Screen =
  { kind: 'projects' } | { kind: 'project'; id: string } | { kind: 'settings' } | { kind: 'styles'; back: Screen } | { kind: 'research' };

export const screenStorageKey = 'quelb.screen';

/** The screen to start on from the stored text: a book with a non-empty id, else home. */
export function rememberedScreen(stored: string | null): Screen {
  if (stored === null) return { kind: 'projects' };
  try {
    const value: unknown = JSON.parse(stored);
    if (value && typeof value === 'object' && !Array.isArray(value)) {
      const { kind, id } = value as { kind?: unknown; id?: unknown };
      if (kind === 'project' && typeof id === 'string' && id !== '') return { kind: 'project', id };
    }
  } catch {
    // Unreadable text counts as no key.
  }
  return { kind: 'projects' };
}

/** The stored text for a screen, or null when nothing is remembered. */
export function screenToStore(screen: Screen): string | null {
  return screen.kind === 'project' ? JSON.stringify({ kind: 'project', id: screen.id }) : null;
}
