// The command table: every command the interface sends, with the arguments it
// takes and the reply it answers, as the back end registers them
// (./generated/commands.ts). `callCommand` and `api` are typed from it; the
// records come from the back end's descriptions (./generated/records.ts).
import type { GeneratedCommandTable } from './generated/commands';
import type { CoverSide, CoverVersionRow, PageAssetEntry, PageVersionRow } from './generated/records';

export type {
  AgentMessage,
  AgentSession,
  AgentSessionSummary,
  AiDisclosure,
  AiLogEntry,
  AiTotals,
  BackupStatus,
  BrowserStatus,
  BundleResult,
  ChatAnswer,
  ChatProfile,
  ComposedPrompt,
  CostEstimate,
  CoverFont,
  CoverInfo,
  CoverSide,
  EbookCoverResult,
  ExportResult,
  ExportStatus,
  FontFile,
  GeometryReport,
  Hit,
  IdeaReport,
  IdeaSpec,
  ImageSource,
  LearnedRow,
  Prices,
  ProductReport,
  Research,
  ResearchItem,
  ResearchScope,
  ResearchSort,
  SearchReport,
  SettingsPatch,
  SettingsView,
  Step,
  Style,
  TabPeek,
  WebFontEntry,
} from './generated/records';
export type { JobWithResult, JsonObject, JsonValue, Powers, ProjectWithWarnings as CreatedBook, ToolInfo } from './generated/commands';
/**
 * A cover picture of the history, as CoverTab reads it: it takes a slot of none
 * for null, while the back end sends the empty text (see CoverVersionRow).
 */
export type CoverVersion = Omit<CoverVersionRow, 'slot'> & { slot: CoverSide | null };
/** A drawing of a page's history, as `page_versions` answers it. */
export type PageVersion = PageVersionRow;
export type PageAssets = PageAssetEntry;

export type CommandTable = GeneratedCommandTable;

export type CommandName = keyof CommandTable;
export type ArgsOf<K extends CommandName> = CommandTable[K]['args'];
export type ReplyOf<K extends CommandName> = CommandTable[K]['reply'];

/** The font needs `ensure_fonts` is asked about: the book's text styles and its cover. */
export type FontRequest = Pick<ArgsOf<'ensure_fonts'>, 'textStyles' | 'cover'>;
