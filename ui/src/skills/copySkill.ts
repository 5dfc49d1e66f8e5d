// Copying a skill document with its two reference files for a chat app, and
// saving the three files side by side when the clipboard cannot take them.
import { api } from '../api/client';
import { loadCatalogueText, loadSchemaText } from '../data/planData';
import { saveMarkdownAs } from '../lib/files';
import { skillDocument, skillSourcesOf, type SkillAuthor, type SkillKind, type SkillSources } from './skillDocument';

export const categoryFileName = 'kdp-categories-paperback.json';
export const schemaFileName = 'book-plan.schema.json';

const sourcePaths: Readonly<Record<keyof SkillSources, string>> = {
  chatSkill: '/skills/chat-skill.md',
  workSkill: '/skills/work-skill.md',
  geminiProfile: '/skills/gemini-profile.md',
  categoryEvidence: '/skills/category-evidence.md',
};

const loaded = new Map<keyof SkillSources, Promise<string>>();

function loadSource(key: keyof SkillSources): Promise<string> {
  let text = loaded.get(key);
  if (!text) {
    const path = sourcePaths[key];
    text = fetch(path).then((response) => {
      if (!response.ok) throw new Error(`the skill text ${path} could not be loaded (HTTP ${response.status})`);
      // An unknown path answers with the interface's own page: that is no skill.
      if ((response.headers.get('content-type') ?? '').startsWith('text/html'))
        throw new Error(`the skill text ${path} is not in this build`);
      return response.text();
    });
    loaded.set(key, text);
    // A failed load is tried again on the next press.
    text.catch(() => loaded.delete(key));
  }
  return text;
}

/** The source texts a kind needs, each fetched once, on first use. */
export async function loadSkillSources(kind: SkillKind): Promise<SkillSources> {
  const sources: SkillSources = { chatSkill: '', workSkill: '', geminiProfile: '', categoryEvidence: '' };
  await Promise.all(skillSourcesOf[kind].map(async (key) => (sources[key] = await loadSource(key))));
  return sources;
}

/** The path of a file named `name` in the folder of `path` (either separator). */
export function besidePath(path: string, name: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(0, cut + 1) + name;
}

export interface SkillCopyIo {
  listAuthors: () => Promise<SkillAuthor[]>;
  loadSources: (kind: SkillKind) => Promise<SkillSources>;
  copyFileToClipboard: (name: string, text: string) => Promise<unknown>;
  saveMarkdownAs: (defaultPath: string) => Promise<string | null>;
  saveTextFile: (target: string, text: string) => Promise<unknown>;
  loadCatalogueText: () => Promise<string>;
  loadSchemaText: () => Promise<string>;
}

export const desktopSkillIo: SkillCopyIo = {
  listAuthors: () => api.listAuthors(),
  loadSources: loadSkillSources,
  copyFileToClipboard: (name, text) => api.copyFileToClipboard(name, text, true),
  saveMarkdownAs: (path) => saveMarkdownAs(path),
  saveTextFile: (target, text) => api.saveTextFile(target, text),
  loadCatalogueText,
  loadSchemaText,
};

export type SkillCopyOutcome = 'copied' | 'saved' | 'cancelled';

/**
 * Assembles the kind's document with the current authors and puts it on the
 * clipboard with the references; when that fails, saves the document where the
 * user chooses and both references beside it. Rejects with the error to show.
 */
export async function copySkill(kind: SkillKind, io: SkillCopyIo = desktopSkillIo): Promise<SkillCopyOutcome> {
  // Read fresh every time: a document is never handed over without the library.
  const [authors, sources] = await Promise.all([io.listAuthors(), io.loadSources(kind)]);
  const document = skillDocument(kind, sources, authors);
  try {
    await io.copyFileToClipboard(document.fileName, document.text);
    return 'copied';
  } catch {
    // The clipboard could not take the files: save them instead.
  }
  const target = await io.saveMarkdownAs(document.fileName);
  if (!target) return 'cancelled';
  await io.saveTextFile(target, document.text);
  await io.saveTextFile(besidePath(target, categoryFileName), await io.loadCatalogueText());
  await io.saveTextFile(besidePath(target, schemaFileName), await io.loadSchemaText());
  return 'saved';
}
