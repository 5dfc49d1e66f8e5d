// Written from the back end's record descriptions by the `bridge_types_ts` build
// target (src/bridge_types/bridge_types.cpp); do not edit by hand.

/** The book document. */
export type Project = {
  id: string;
  name: string;
  author: string;
  authorId?: string | null;
  createdAt: string;
  updatedAt: string;
  subtitle: string;
  listing: Listing;
  publishing: Publishing;
  trim: Trim;
  paper: Paper;
  artMode: ArtMode;
  pageCountOverride?: number | null;
  inkDarkness: number;
  chatProject: string;
  pdf: PdfOptions;
  border: BorderSpec;
  style: StyleSpec;
  textStyles?: TextStyle[];
  mono: MonoOptions;
  pages: Page[];
  trash?: TrashedPage[];
  cover: CoverSpec;
  export: ExportOptions;
  lastInterior?: ExportRecord | null;
  lastCover?: ExportRecord | null;
};

export type Listing = {
  description: string;
  keywords: string[];
  categories: string[];
};

export type Publishing = {
  language: string;
  rights: string;
  finish: string;
  completion: string;
  amazonComPrice: string;
  worldwideRights: boolean;
  lowContent: boolean;
  largePrint: boolean;
};

export type Trim = {
  width: number;
  height: number;
};

export type Paper = 'white' | 'cream' | 'standard-color' | 'premium-color';

export type ArtMode = 'line-art' | 'monochrome' | 'grayscale' | 'color';

export type PdfOptions = {
  grayscaleInterior: boolean;
  background: string;
  blankPageBetween: boolean;
  blankAfterLast: boolean;
  padToEven: boolean;
  marginIn?: number | null;
  alternateGutter: boolean;
  trimWhitespace: boolean;
  blankReplacement: BlankReplacement;
};

export type BlankReplacement = {
  enabled: boolean;
  page: Page;
};

export type Page = {
  ebookExcluded?: boolean | null;
  kind: PageKind;
  copyrightText: string;
  id: string;
  name: string;
  file: string;
  candidates?: string[];
  history?: PageVersion[];
  prompt: string;
  elements?: ElementKind[];
  complexity?: Complexity | null;
  hasText?: boolean;
  texts?: PageText[];
  title?: string;
  metrics?: PageMetrics | null;
  status: PageStatus;
  verified?: boolean;
  borderEnabled?: boolean | null;
  borderZoom?: number | null;
  borderColor?: string | null;
  inkDarknessSkip?: boolean;
  backOf?: string | null;
  monoProcessed: boolean;
  mono?: MonoOptions | null;
  monoTracedWith?: MonoOptions | null;
  monoSkip: boolean;
  skipBlankAfter?: boolean;
  monoColourScreened?: boolean;
};

export type PageKind = 'artwork' | 'blank' | 'copyright';

export type PageVersion = {
  file: string;
  at: string;
  how: string;
  width: number;
  height: number;
};

export type ElementKind = 'person' | 'animal' | 'plant' | 'furniture' | 'object' | 'vehicle' | 'building' | 'fabric' | 'food' | 'scenery' | 'pattern';

export type Complexity = 'simple' | 'medium' | 'rich';

export type PageText = {
  style: string;
  text: string;
  x: number;
  y: number;
  width: number;
};

export type PageMetrics = {
  width: number;
  height: number;
  ink: InkBox;
  monoInk?: InkBox | null;
  hasColor?: boolean | null;
  monoKept?: number | null;
};

export type InkBox = {
  x: number;
  y: number;
  width: number;
  height: number;
};

export type PageStatus = 'unreviewed' | 'done' | 'needs-refinement';

export type MonoOptions = {
  threshold: number;
  strokePx?: number | null;
  thinFactor: number;
  minAreaFrac: number;
  fill: string;
  tint: boolean;
  pattern: MonoPattern;
  dotPitch: number;
  dotSize: number;
  dotColor: string;
};

export type MonoPattern = 'solid' | 'dots';

export type BorderSpec = {
  enabled: boolean;
  pageNumbers: boolean;
  numberStyle: string;
  numberFontSizePt: number;
  numberPaddingPt: number;
  numberMatchRadius: boolean;
  numberStartPage: number;
  numberEndPage?: number | null;
  thicknessPt: number;
  radiusPt: number;
  insetIn: number;
  paddingIn: number;
  zoom: number;
  color: string;
};

export type StyleSpec = {
  preset?: string | null;
  prompt: string;
  extra: string;
  avoid: string;
  typography: string;
};

export type TextStyle = {
  id: string;
  name: string;
  family: string;
  weight: number;
  sizePt: number;
  color: string;
  align: TextAlign;
  lineHeight: number;
  spaceBelowIn?: number | null;
  hollow: boolean;
  strokePt: number;
  uppercase: boolean;
};

export type TextAlign = 'left' | 'center' | 'right';

export type TrashedPage = {
  page: Page;
  index: number;
  removedAt: string;
};

export type CoverSpec = {
  layout: CoverLayout;
  extent?: CoverExtent | null;
  front?: string | null;
  back?: string | null;
  frontPrompt: string;
  backPrompt: string;
  style: string;
  matchFront: boolean;
  includeTitle: boolean;
  title: string;
  includeSubtitle: boolean;
  author: string;
  lettering: CoverLettering;
  texts?: CoverText[];
  versions?: CoverVersion[];
  backMode: CoverBackground;
  backColor?: string | null;
  spineColor?: string | null;
  safeIn?: number | null;
  background: string;
  fillPanels: boolean;
  fullBleedPanels: boolean;
  samples: SampleGrid;
};

export type CoverLayout = 'full-wrap' | 'front';

export type CoverExtent = 'bleed' | 'trim' | 'safe';

export type CoverLettering = {
  mode: LetteringMode;
  font: string;
  color: string;
  position: LetteringPosition;
  effect: LetteringEffect;
  effectColor?: string | null;
  scale: number;
  uppercase: boolean;
};

export type LetteringMode = 'drawn' | 'typeset';

export type LetteringPosition = 'top' | 'middle' | 'bottom';

export type LetteringEffect = 'none' | 'outline' | 'shadow';

export type CoverText = {
  id: string;
  slot: TextSlot;
  role: TextRole;
  text: string;
  font: string;
  customFont: boolean;
  weight?: number | null;
  size: TextSize;
  x: number;
  y: number;
  anchor: TextAnchor;
  w: number;
  h: number;
  align: TextAlign;
  tracking: number;
  lineHeight: number;
  uppercase: boolean;
  rotation: number;
  color: string;
  opacity: number;
  effect: TextEffect;
  effectColor?: string | null;
  effectStrength: number;
  shape: TextShape;
  shapeColor: string;
  shapeOpacity: number;
  shapePadding: number;
  visible: boolean;
  order: number;
  stackAfter?: string | null;
  stackGap?: number | null;
};

export type TextSlot = 'front' | 'back' | 'spine';

export type TextRole = 'title' | 'subtitle' | 'author' | 'tagline' | 'badge' | 'custom';

export type TextSize = { mode: 'fit' } | { mode: 'pt'; pt: number };

export type TextAnchor = 'top-left' | 'top' | 'top-right' | 'left' | 'center' | 'right' | 'bottom-left' | 'bottom' | 'bottom-right';

export type TextEffect = 'none' | 'outline' | 'shadow' | 'glow';

export type TextShape = 'none' | 'circle' | 'tag' | 'ribbon';

export type CoverVersion = {
  slot?: CoverSide | null;
  file: string;
  at: string;
  how: string;
  width: number;
  height: number;
};

export type CoverSide = 'front' | 'back';

export type CoverBackground = 'solid' | 'image';

export type SampleGrid = {
  enabled: boolean;
  pages: string[];
  rows: number;
  gapIn: number;
  radiusIn: number;
  originalArt: boolean;
  cardWidthIn?: number | null;
  xIn?: number | null;
  yIn?: number | null;
};

export type ExportOptions = {
  ebookCoverText: boolean;
  interiorEncoding: InteriorEncoding;
  maxDpi: number;
  jpegQuality: number;
  coverJpegQuality: number;
};

export type InteriorEncoding = 'lossless' | 'jpeg';

export type ExportRecord = {
  path: string;
  bytes: number;
  at: string;
  pageCount: number;
  widthIn: number;
  heightIn: number;
  fingerprint: string;
};

/** The paperback print figures of a book and its preflight warnings. */
export type PrintReport = {
  barcode?: PixelRect | null;
  interiorPageCount: number;
  designCount: number;
  gutterIn: number | null;
  outerMarginIn: number | null;
  liveBoxRecto: number[];
  liveBoxVerso: number[];
  designSides: boolean[];
  cover: CoverSize;
  panels: CoverPanels;
  printCostUsd: number | null;
  minListUsd: number | null;
  colourMinListUsd: number | null;
  warnings: string[];
  preflight: PreflightWarning[];
  coverResolutions: PanelResolution[];
  checks: Check[];
};

export type PixelRect = {
  left: number;
  top: number;
  width: number;
  height: number;
};

export type CoverSize = {
  pageCount: number;
  spineIn: number | null;
  widthIn: number | null;
  heightIn: number | null;
  widthPx: number;
  heightPx: number;
  spineTextAllowed: boolean;
};

export type CoverPanels = {
  width: number;
  height: number;
  bleedPx: number;
  safePx: number;
  back: PixelRect;
  spine: PixelRect;
  front: PixelRect;
  backTrim: PixelRect;
  backSafe: PixelRect;
  frontTrim: PixelRect;
  frontSafe: PixelRect;
  spineSafe: PixelRect;
};

export type PreflightWarning = {
  kind: PreflightKind;
  severity: PreflightSeverity;
  pages: PreflightPage[];
  panels: PreflightPanel[];
  text: string;
  figures: Figure[];
};

export type PreflightKind = 'resolution' | 'colour-art' | 'lettering-overlap' | 'zoom-cut' | 'barcode-art' | 'lettering-contrast' | 'empty-trace' | 'picture-missing';

export type PreflightSeverity = 'warning' | 'strong';

export type PreflightPage = {
  id: string;
  ppi: number | null;
};

export type PreflightPanel = {
  panel: TextSlot;
  ppi: number | null;
};

export type Figure = {
  name: string;
  value: string;
};

export type PanelResolution = {
  panel: CoverSide;
  ppi: number | null;
};

export type Check = {
  code: string;
  figures: Figure[];
  text: string;
};

/** A page title fitted above its artwork. */
export type TitleLayout = {
  text: PageText;
  reserveIn: number | null;
  lineHeightPt: number | null;
};

/** The cover lettering as typeset. */
export type TypesetLettering = {
  layers: TypesetLayer[];
  fallback: boolean;
  warnings: string[];
};

export type TypesetLayer = {
  id: string;
  slot: TextSlot;
  role: TextRole;
  host?: string | null;
  order: number;
  box: PixelRect;
  safe: PixelRect;
  rotation: number | null;
  pivot: number[];
  lines: TypesetLine[];
  color: string;
  opacity: number | null;
  effect: TextEffect;
  effectColor: string;
  shape?: LayerShape | null;
  bounds: PixelRect;
  issues: LayerIssue[];
  echo: Echo;
};

export type TypesetLine = {
  role: string;
  text: string;
  family: string;
  weight: number;
  sizePx: number | null;
  left: number;
  width: number;
  x: number | null;
  insetPx: number | null;
  top: number;
  height: number;
  ascentPx: number | null;
  textWidth: number | null;
  letterSpacingPx: number | null;
  strokePx: number | null;
  shadowPx: number | null;
  glowPx: number | null;
  overhangPx: number | null;
  inkLeft: number | null;
  inkRight: number | null;
};

export type LayerShape = {
  kind: TextShape;
  left: number | null;
  top: number | null;
  right: number | null;
  bottom: number | null;
  path: string;
  color: string;
  opacity: number | null;
};

export type LayerIssue = {
  kind: LayerIssueKind;
  message: string;
  code: string;
  figures: Figure[];
};

export type LayerIssueKind = 'safe' | 'spine' | 'barcode' | 'samples' | 'overlap' | 'fallback' | 'glyphs' | 'too-long' | 'font' | 'shaping';

export type Echo = {
  x: number | null;
  y: number | null;
};

/** The reply of `geometry`: the print report with the page titles (by page id) and the typeset
 * cover lettering (null unless the cover's lettering is typeset). */
export type GeometryReport = PrintReport & {
  titleLayouts: { [pageId: string]: TitleLayout };
  coverTexts: TypesetLettering | null;
};

/** A PDF export's file and figures. */
export type ExportResult = {
  path: string;
  pageCount: number;
  bytes: number;
  widthIn: number | null;
  heightIn: number | null;
  warnings: string[];
  checks: Check[];
  preflight: PreflightWarning[];
};

/** The ebook cover's file and figures. */
export type EbookCoverResult = {
  path: string;
  bytes: number;
  width: number;
  height: number;
  warnings: string[];
  checks: Check[];
};

/** The exports' refusals by the program's own rules, by code: the form of each one's English
 * sentence, whose "{name}" places its figures fill. */
export const refusalForms = {
  "no-pages": "this project has no pages yet",
  "pages-undrawn": "{count} page(s) have no artwork yet: {pages}. Generate or import them, remove them, or export without them.",
  "nothing-drawn": "every page is still waiting for artwork, so there is nothing to export",
  "blank-art-missing": "Choose or generate artwork for the global blank-page replacement, or turn it off before exporting.",
  "page-picture-missing": "The picture of page \"{page}\" is not in the book's folder. Put it back, or draw or import the page again, then export.",
  "pages-picture-missing": "The pictures of {count} pages are not in the book's folder: {pages}. Put them back, or draw or import the pages again, then export.",
  "archive-picture-missing": "A picture of page \"{page}\" is missing from the book's folder. Put it back, then try again.",
  "archive-pictures-missing": "Pictures of {count} pages are missing from the book's folder: {pages}. Put them back, then try again.",
  "cover-picture-missing": "The {side} cover picture is not in the book's folder. Put it back, or choose or make it again on the Cover tab, then export.",
  "archive-cover-missing": "A {side} cover picture is missing from the book's folder. Put it back, then try again.",
  "copy-picture-missing": "The picture of page \"{page}\" is not in the book's folder, so it cannot be copied. Put it back, or draw or import the page again.",
  "copy-cover-missing": "The {side} cover picture is not in the book's folder, so it cannot be copied. Put it back, or choose or make it again.",
  "library-book-failed": "backing up \"{book}\": {reason}",
  "backup-failed-more": "Backing up failed — {book}: {reason} (and {more} more book(s))",
  "backup-failed": "Backing up failed — {book}: {reason}",
  "not-a-zip": "The file \"{file}\" is not a ZIP archive",
  "no-front-cover": "no front cover image selected",
  "ebook-no-pages": "Include at least one page in the ebook export.",
  "ebook-cover-font": "The ebook cover's chosen font could not load. Choose an available font or turn off app cover lettering, then export again.",
  "ebook-cover-side": "The ebook cover's aspect ratio exceeds KDP's 10,000-pixel limit. Choose a less extreme trim ratio.",
  "ebook-cover-bytes": "The ebook cover exceeds KDP's 50 MB limit. Lower cover JPEG quality and export again.",
  "trim-not-positive": "The trim size must be positive: it is {width} x {height} inches",
  "trim-too-large": "The trim size {width} x {height} inches is too large to print (at most {max} inches a side)",
  "book-file-unreadable": "The book file {file} in this ZIP cannot be read: {reason}",
  "import-no-space": "Not enough free disk space: the import needs {needed} MB, and {kept} MB kept free, but {free} MB are free",
} as const;

/** Whether an export's file is still there and still matches the book. */
export type ExportStatus = {
  path: string;
  exists: boolean;
  bytes: number;
  at?: string | null;
  pageCount?: number | null;
  widthIn?: number | null;
  heightIn?: number | null;
  known: boolean;
  stale: boolean;
};

export type CoverInfo = {
  spineColor: string;
  backColor: string;
  widthIn: number | null;
  heightIn: number | null;
  spineIn: number | null;
  pageCount: number;
};

/** A cover picture of the history; `slot` is empty for none. */
export type CoverVersionRow = {
  slot: string;
  file: string;
  at: string;
  how: string;
  width: number;
  height: number;
  path?: string | null;
  current: boolean;
};

/** A curated cover face. */
export type CoverFont = {
  family: string;
  weight: number;
  group: string;
  groupLabel: string;
  useFor: string;
  why: string;
  capsOnly: boolean;
  thinAtThumb: boolean;
  companion: string;
  companionWeight: number;
  isCompanion: boolean;
};

/** A curated cover face that lacks letters of a text, and those letters. */
export type FaceLetters = {
  family: string;
  weight: number;
  letters: string;
};

/** A drawing of a page's history with its print resolution. */
export type PageVersionRow = {
  file: string;
  at: string;
  how: string;
  width: number;
  height: number;
  dpi: number;
  resolution?: string | null;
  path?: string | null;
  current: boolean;
};

export type PageAssetEntry = {
  pageId: string;
  artPath?: string | null;
  monoPath?: string | null;
  candidatePaths: string[];
};

export type ComposedPrompt = {
  text: string;
  widthIn: number | null;
  heightIn: number | null;
  widthPx: number;
  heightPx: number;
  aspect: string;
  ratio: number | null;
  empty: boolean;
  target: string;
  elements: ElementKind[];
};

/** A font file fetched (or not) for a family and weight. */
export type FontFile = {
  family: string;
  weight: number;
  file: string;
  error?: string | null;
};

/** The publishing bundle saved where the user chose. */
export type BundleResult = {
  path: string;
  bytes: number;
  pageCount: number;
  warnings: string[];
};

/** One row of the store's AI disclosure. */
export type AiDisclosureRow = {
  extent: string;
  tools: string;
};

/** The AI disclosure a hand-off gives the store for a book. */
export type AiDisclosure = {
  aiGenerated: boolean;
  text: AiDisclosureRow;
  images: AiDisclosureRow;
  translations: AiDisclosureRow;
};

/** A refusal of the hand-off: its sentence, what mends it ("", "cover" or "helper"), its code and figures. */
export type PublishingBlocker = {
  text: string;
  fix: string;
  code: string;
  figures: Figure[];
};

/** What the settings screen sees: no keys, only whether each is set. */
export type SettingsView = {
  geminiKeySet: boolean;
  openaiKeySet: boolean;
  geminiKeyHint: string;
  openaiKeyHint: string;
  imageProvider: AiProvider;
  visionProvider: AiProvider;
  textProvider: AiProvider;
  geminiImageModel: string;
  openaiImageModel: string;
  geminiTextModel: string;
  openaiTextModel: string;
  openaiImageQuality: string;
  describeOnImport: boolean;
  imageReady: boolean;
  visionReady: boolean;
  textReady: boolean;
  path: string;
  browserPath: string;
  browserPort: number;
  browserProfiles: number;
  browserWindow: BrowserWindowMode;
  imageSource: ImageSource;
  textSource: TextSource;
  claudePath: string;
  claudeReady: boolean;
  chatApp: ChatApp;
  chatUrl: string;
  cindralUrl: string;
  cindralProvider: string;
  cindralTextProvider: string;
  cindralModel: string;
  cindralTool: string;
  amazonDomain: string;
  browserResolved: string;
};

export type AiProvider = 'gemini' | 'open-ai';

export type BrowserWindowMode = 'normal' | 'offscreen' | 'minimized';

export type ImageSource = 'provider' | 'chat-app' | 'cindral';

export type TextSource = 'provider' | 'claude-code' | 'cindral';

export type ChatApp = 'chat-gpt' | 'dola' | 'custom';

/** The settings a user changed; an absent or null key keeps its value. */
export type SettingsPatch = {
  geminiKey?: string | null;
  openaiKey?: string | null;
  imageProvider?: AiProvider | null;
  visionProvider?: AiProvider | null;
  textProvider?: AiProvider | null;
  geminiImageModel?: string | null;
  openaiImageModel?: string | null;
  geminiTextModel?: string | null;
  openaiTextModel?: string | null;
  openaiImageQuality?: string | null;
  describeOnImport?: boolean | null;
  browserPath?: string | null;
  browserPort?: number | null;
  browserProfiles?: number | null;
  browserWindow?: BrowserWindowMode | null;
  imageSource?: ImageSource | null;
  textSource?: TextSource | null;
  claudePath?: string | null;
  chatApp?: ChatApp | null;
  chatUrl?: string | null;
  cindralUrl?: string | null;
  cindralProvider?: string | null;
  cindralTextProvider?: string | null;
  cindralModel?: string | null;
  cindralTool?: string | null;
  amazonDomain?: string | null;
};

export type Prices = {
  version: number;
  models: ModelPrice[];
  qualityLow: number;
  qualityMedium: number;
  qualityHigh: number;
  fallbackImageUsd: number;
};

export type ModelPrice = {
  id: string;
  kind: ModelKind;
  billing: Billing;
  imageUsd: number;
  imageUsd4k: number;
  inputUsdPerMtok: number;
  outputUsdPerMtok: number;
};

export type ModelKind = 'image' | 'vision' | 'text';

export type Billing = 'per-image' | 'per-megapixel' | 'tokens';

export type Style = {
  id: string;
  name: string;
  prompt: string;
  artMode: ArtMode;
  builtin: boolean;
};

export type AiLogEntry = {
  id: string;
  at: string;
  kind: ModelKind;
  provider: AiProvider;
  model: string;
  bookId: string;
  bookName: string;
  pageId: string;
  pageName: string;
  prompt: string;
  ok: boolean;
  error: string;
  ms: number;
  width: number;
  height: number;
  bytes: number;
  usage: Usage;
  quality: string;
  costUsd: number | null;
};

export type Usage = {
  inputTokens: number;
  outputTokens: number;
};

export type AiTotals = {
  requests: number;
  failed: number;
  images: number;
  costUsd: number;
};

export type BackupStatus = {
  folder?: string | null;
  folderName?: string | null;
  problem?: string | null;
  lastRun?: string | null;
  lastError?: string | null;
  books: number;
  pending: number;
  restorable: RestorableBackup[];
};

export type RestorableBackup = {
  file: string;
  title: string;
};

/** The brief a book is planned from. */
export type IdeaSpec = {
  authorId?: string | null;
  topic: string;
  audience: string;
  designCount: number;
  trim: Trim;
  paper: Paper;
  artMode: ArtMode;
  stylePrompt: string;
  styleName: string;
  blankPageBetween: boolean;
  notes: string;
  avoid: string;
  market: string;
  references: string[];
  coverReferences: number;
};

/** The first profile's browser as the browser commands see it after their action. */
export type BrowserStatus = {
  running: boolean;
  version: string;
  binary: string;
  port: number;
  profile: string;
  tabs: Target[];
  domain: string;
};

export type Target = {
  id: string;
  title: string;
  url: string;
  type: string;
  webSocketDebuggerUrl: string;
};

/** The working tab's address, title, whole-page picture and first 4000 characters of text. */
export type TabPeek = {
  url: string;
  title: string;
  image: string;
  text: string;
};

/** A chat app's answer to `chat_ask`; the pictures it drew are counted, not kept. */
export type ChatAnswer = {
  app: string;
  text: string;
  imageCount: number;
  ms: number;
};

/** A browser profile and whether the chat app is signed in there; `problem` is "" when the check ran. */
export type ChatProfile = {
  index: number;
  port: number;
  folder: string;
  running: boolean;
  signedIn: boolean;
  problem: string;
};

/** The selectors learned for a chat host, newest first. */
export type LearnedRow = {
  host: string;
  learnedAt: string;
  composer: string[];
  send: string[];
  image: string[];
};

/** One Amazon search as read. */
export type SearchReport = {
  query: string;
  scope: ResearchScope;
  sort: ResearchSort;
  domain: string;
  url: string;
  pagesRead: number;
  hits: Hit[];
  suggestions: string[];
  themes: Theme[];
  summary: Summary;
  blocked: boolean;
  note: string;
  fetchedAt: string;
};

export type ResearchScope = 'all' | 'books' | 'kindle';

export type ResearchSort = 'relevance' | 'best-selling' | 'newest-arrivals' | 'price-low' | 'price-high' | 'rating';

export type Hit = {
  asin: string;
  position: number;
  title: string;
  author: string;
  binding: string;
  published: string;
  priceText: string;
  price: number;
  rating: number;
  reviews: number;
  image: string;
  sponsored: boolean;
  badge: string;
  url: string;
};

export type Theme = {
  phrase: string;
  count: number;
};

export type Summary = {
  organic: number;
  sponsored: number;
  medianPrice: number;
  medianReviews: number;
  fewestReviews: number;
  weakRivals: number;
  medianRating: number;
};

/** One Amazon product page as read. */
export type ProductReport = {
  asin: string;
  url: string;
  title: string;
  author: string;
  binding: string;
  priceText: string;
  price: number;
  rating: number;
  reviews: number;
  printLength: number;
  publicationDate: string;
  publisher: string;
  ranks: Rank[];
  details: Detail[];
  description: string;
  coverImage: string;
  images: string[];
  blocked: boolean;
  note: string;
  fetchedAt: string;
};

export type Rank = {
  rank: number;
  category: string;
};

export type Detail = {
  label: string;
  value: string;
};

/** What one research-agent run found and proposes. */
export type IdeaReport = {
  ideas: BookIdea[];
  notes: string;
  steps: Step[];
  rounds: number;
  usage: Usage;
  ms: number;
  searches: SearchReport[];
  products: ProductReport[];
};

export type BookIdea = {
  topic: string;
  title: string;
  subtitle: string;
  audience: string;
  designCount: number;
  why: string;
  evidence: string;
  query: string;
  risk: string;
};

export type Step = {
  round: number;
  thinking: string;
  tool: string;
  args: string;
  outcome: string;
  ok: boolean;
};

/** A saved research-agent run. */
export type IdeaRun = {
  niche: string;
  domain: string;
  report: IdeaReport;
  fetchedAt: string;
};

/** A row of the research list; `kind` "damaged" for a file that does not read. */
export type ResearchItem = {
  id: string;
  kind: string;
  label: string;
  domain: string;
  qualifier: string;
  detail: string;
  savedAt: string;
};

/** A saved research record, as `load_research` answers it. */
export type Research = ({ kind: 'search' } & SearchReport) | ({ kind: 'ideas' } & IdeaRun);

/** A row of a book's assistant conversations. */
export type AgentSessionSummary = {
  id: string;
  title: string;
  updatedAt: string;
  messages: number;
  contextTokens: number;
};

/** An assistant conversation with the text model it talks to. */
export type AgentSession = {
  id: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  messages: AgentMessage[];
  contextWindow: number;
  model: string;
};

export type AgentMessage = {
  id: string;
  role: string;
  text: string;
  at: string;
  steps: AgentStep[];
  changed: string[];
  usage: Usage;
  contextTokens: number;
  ms: number;
  rounds: number;
  canUndo: boolean;
  error: string;
};

export type AgentStep = {
  round: number;
  thinking: string;
  tool: string;
  args: string;
  outcome: string;
  ok: boolean;
  effect: ToolEffect;
  changed: string[];
  quotedUsd: number;
};

export type ToolEffect = 'read' | 'write' | 'costly';

/** What a running assistant turn asks before a paid call that its earlier approval does not cover. */
export type AgentSpendQuestion = {
  id: string;
  turnId: string;
  tool: string;
  args: string;
  images: number;
  perImageUsd: number;
  totalUsd: number;
  spentUsd: number;
};

/** A job's row as the job list answers it. */
export type Job = {
  id: string;
  projectId?: string | null;
  pageId?: string | null;
  slot?: string | null;
  batchId?: string | null;
  cindralProvider?: CindralProvider | null;
  label: string;
  status: string;
  command: string;
  done: number;
  total: number;
  note: string;
  error?: string | null;
  output?: string | null;
  createdAt: string;
  updatedAt: string;
  dependsOn?: string | null;
};

export type CindralProvider = 'chatgpt' | 'gemini';

/** What `Job.status` holds. */
export type JobStatus =
  | 'queued'
  | 'running'
  | 'cancelling'
  | 'completed'
  | 'failed'
  | 'cancelled'
  | 'interrupted';

/** An author with the number of their books. */
export type Author = {
  id: string;
  name: string;
  bookCount: number;
};

/** One page of the book list, newest first, with the number of books listed. */
export type ProjectPage = {
  items: ProjectSummary[];
  total: number;
  page: number;
  pageSize: number;
};

export type ProjectSummary = {
  id: string;
  name: string;
  author: string;
  authorId?: string | null;
  createdAt: string;
  updatedAt: string;
  pageCount: number;
  designCount: number;
  generatedPageCount: number;
  needsWorkCount: number;
  unreviewedCount: number;
  allDone: boolean;
  trim: Trim;
  artMode: ArtMode;
  hasCover: boolean;
  grayscaleInterior: boolean;
  frontPath?: string | null;
};

/** What this device offers the interface. */
export type PlatformInfo = {
  os: string;
  mobile: boolean;
  browser: boolean;
  localCli: boolean;
  reveal: boolean;
  pickToSave: boolean;
};

/** What drawing a book's remaining pages would cost. */
export type CostEstimate = {
  model: string;
  perImageUsd: number | null;
  totalUsd: number | null;
  count: number;
  width: number;
  height: number;
  remaining: number;
  quality: string;
  provider: AiProvider;
  clamped: boolean;
  sizePriced: boolean;
  spentUsd: number | null;
  imagesDrawn: number;
};

/** A family of the web font catalogue. */
export type WebFontEntry = {
  family: string;
  category: string;
  weights: string[];
};

/** How far a long piece of work is; `kind` names the work and is absent when it has none. */
export type ExportProgress = {
  done: number;
  kind?: string;
  label: string;
  total: number;
};

/** The back end's default value of these records. Shared objects: copy before changing. */
export const defaults: {
  readonly Project: Project;
  readonly PrintReport: PrintReport;
  readonly Page: Page;
  readonly Trim: Trim;
  readonly BorderSpec: BorderSpec;
  readonly PdfOptions: PdfOptions;
  readonly MonoOptions: MonoOptions;
  readonly CoverSpec: CoverSpec;
  readonly CoverText: CoverText;
} = {
  Project: {
    "id": "",
    "name": "Untitled",
    "author": "",
    "authorId": null,
    "createdAt": "",
    "updatedAt": "",
    "subtitle": "",
    "listing": {
      "description": "",
      "keywords": [],
      "categories": []
    },
    "publishing": {
      "language": "english",
      "rights": "owned",
      "finish": "matte",
      "completion": "stop-at-pricing",
      "amazonComPrice": "",
      "worldwideRights": false,
      "lowContent": false,
      "largePrint": false
    },
    "trim": {
      "width": 8.5,
      "height": 11.0
    },
    "paper": "white",
    "artMode": "line-art",
    "pageCountOverride": null,
    "inkDarkness": 100,
    "chatProject": "",
    "pdf": {
      "grayscaleInterior": false,
      "background": "#ffffff",
      "blankPageBetween": false,
      "blankAfterLast": false,
      "padToEven": true,
      "marginIn": null,
      "alternateGutter": true,
      "trimWhitespace": true,
      "blankReplacement": {
        "enabled": false,
        "page": {
          "kind": "artwork",
          "copyrightText": "",
          "id": "blank-replacement",
          "name": "Blank-page artwork",
          "file": "",
          "prompt": "",
          "metrics": null,
          "status": "unreviewed",
          "borderEnabled": false,
          "borderZoom": null,
          "borderColor": null,
          "inkDarknessSkip": true,
          "monoProcessed": false,
          "mono": null,
          "monoTracedWith": null,
          "monoSkip": true
        }
      }
    },
    "border": {
      "enabled": false,
      "pageNumbers": false,
      "numberStyle": "corner",
      "numberFontSizePt": 14.0,
      "numberPaddingPt": 5.76,
      "numberMatchRadius": false,
      "numberStartPage": 1,
      "numberEndPage": null,
      "thicknessPt": 3.0,
      "radiusPt": 36.0,
      "insetIn": 0.375,
      "paddingIn": 0.12,
      "zoom": 1.0,
      "color": "#000000"
    },
    "style": {
      "preset": null,
      "prompt": "",
      "extra": "",
      "avoid": "",
      "typography": ""
    },
    "mono": {
      "threshold": 128,
      "strokePx": null,
      "thinFactor": 2.2,
      "minAreaFrac": 0.00002,
      "fill": "#e4e4e7",
      "tint": true,
      "pattern": "dots",
      "dotPitch": 0.004,
      "dotSize": 0.4,
      "dotColor": "#444444"
    },
    "pages": [],
    "cover": {
      "layout": "full-wrap",
      "extent": null,
      "front": null,
      "back": null,
      "frontPrompt": "",
      "backPrompt": "",
      "style": "",
      "matchFront": true,
      "includeTitle": true,
      "title": "",
      "includeSubtitle": false,
      "author": "",
      "lettering": {
        "mode": "drawn",
        "font": "",
        "color": "",
        "position": "top",
        "effect": "none",
        "effectColor": null,
        "scale": 1.0,
        "uppercase": false
      },
      "backMode": "image",
      "backColor": null,
      "spineColor": null,
      "safeIn": null,
      "background": "#ffffff",
      "fillPanels": false,
      "fullBleedPanels": true,
      "samples": {
        "enabled": false,
        "pages": [],
        "rows": 2,
        "gapIn": 0.2,
        "radiusIn": 0.05,
        "originalArt": false,
        "cardWidthIn": null,
        "xIn": null,
        "yIn": null
      }
    },
    "export": {
      "ebookCoverText": true,
      "interiorEncoding": "lossless",
      "maxDpi": 300.0,
      "jpegQuality": 88,
      "coverJpegQuality": 92
    },
    "lastInterior": null,
    "lastCover": null
  },
  PrintReport: {
    "barcode": null,
    "interiorPageCount": 0,
    "designCount": 0,
    "gutterIn": 0.0,
    "outerMarginIn": 0.0,
    "liveBoxRecto": [],
    "liveBoxVerso": [],
    "designSides": [],
    "cover": {
      "pageCount": 0,
      "spineIn": 0.0,
      "widthIn": 0.0,
      "heightIn": 0.0,
      "widthPx": 1,
      "heightPx": 1,
      "spineTextAllowed": false
    },
    "panels": {
      "width": 0,
      "height": 0,
      "bleedPx": 38,
      "safePx": 38,
      "back": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      },
      "spine": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      },
      "front": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      },
      "backTrim": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      },
      "backSafe": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      },
      "frontTrim": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      },
      "frontSafe": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      },
      "spineSafe": {
        "left": 0,
        "top": 0,
        "width": 0,
        "height": 0
      }
    },
    "printCostUsd": 0.0,
    "minListUsd": 0.0,
    "colourMinListUsd": 0.0,
    "warnings": [],
    "preflight": [],
    "coverResolutions": [],
    "checks": []
  },
  Page: {
    "kind": "artwork",
    "copyrightText": "",
    "id": "",
    "name": "",
    "file": "",
    "prompt": "",
    "metrics": null,
    "status": "unreviewed",
    "borderEnabled": null,
    "borderZoom": null,
    "borderColor": null,
    "monoProcessed": false,
    "mono": null,
    "monoTracedWith": null,
    "monoSkip": false
  },
  Trim: {
    "width": 8.5,
    "height": 11.0
  },
  BorderSpec: {
    "enabled": false,
    "pageNumbers": false,
    "numberStyle": "corner",
    "numberFontSizePt": 14.0,
    "numberPaddingPt": 5.76,
    "numberMatchRadius": false,
    "numberStartPage": 1,
    "numberEndPage": null,
    "thicknessPt": 3.0,
    "radiusPt": 36.0,
    "insetIn": 0.375,
    "paddingIn": 0.12,
    "zoom": 1.0,
    "color": "#000000"
  },
  PdfOptions: {
    "grayscaleInterior": false,
    "background": "#ffffff",
    "blankPageBetween": false,
    "blankAfterLast": false,
    "padToEven": true,
    "marginIn": null,
    "alternateGutter": true,
    "trimWhitespace": true,
    "blankReplacement": {
      "enabled": false,
      "page": {
        "kind": "artwork",
        "copyrightText": "",
        "id": "blank-replacement",
        "name": "Blank-page artwork",
        "file": "",
        "prompt": "",
        "metrics": null,
        "status": "unreviewed",
        "borderEnabled": false,
        "borderZoom": null,
        "borderColor": null,
        "inkDarknessSkip": true,
        "monoProcessed": false,
        "mono": null,
        "monoTracedWith": null,
        "monoSkip": true
      }
    }
  },
  MonoOptions: {
    "threshold": 128,
    "strokePx": null,
    "thinFactor": 2.2,
    "minAreaFrac": 0.00002,
    "fill": "#e4e4e7",
    "tint": true,
    "pattern": "dots",
    "dotPitch": 0.004,
    "dotSize": 0.4,
    "dotColor": "#444444"
  },
  CoverSpec: {
    "layout": "full-wrap",
    "extent": null,
    "front": null,
    "back": null,
    "frontPrompt": "",
    "backPrompt": "",
    "style": "",
    "matchFront": true,
    "includeTitle": true,
    "title": "",
    "includeSubtitle": false,
    "author": "",
    "lettering": {
      "mode": "drawn",
      "font": "",
      "color": "",
      "position": "top",
      "effect": "none",
      "effectColor": null,
      "scale": 1.0,
      "uppercase": false
    },
    "backMode": "image",
    "backColor": null,
    "spineColor": null,
    "safeIn": null,
    "background": "#ffffff",
    "fillPanels": false,
    "fullBleedPanels": true,
    "samples": {
      "enabled": false,
      "pages": [],
      "rows": 2,
      "gapIn": 0.2,
      "radiusIn": 0.05,
      "originalArt": false,
      "cardWidthIn": null,
      "xIn": null,
      "yIn": null
    }
  },
  CoverText: {
    "id": "",
    "slot": "front",
    "role": "title",
    "text": "",
    "font": "",
    "customFont": false,
    "weight": null,
    "size": {
      "mode": "fit"
    },
    "x": 50.0,
    "y": 50.0,
    "anchor": "center",
    "w": 92.0,
    "h": 30.0,
    "align": "center",
    "tracking": 0.0,
    "lineHeight": 0.0,
    "uppercase": false,
    "rotation": 0.0,
    "color": "",
    "opacity": 1.0,
    "effect": "none",
    "effectColor": null,
    "effectStrength": 1.0,
    "shape": "none",
    "shapeColor": "",
    "shapeOpacity": 1.0,
    "shapePadding": 30.0,
    "visible": true,
    "order": 0,
    "stackAfter": null,
    "stackGap": null
  },
};

/** The ranges the back end clamps these members to when it uses them. */
export const bounds = {
  BorderSpec: {
    numberFontSizePt: { min: 6.0, max: 48.0 },
    numberPaddingPt: { min: 0.0, max: 24.0 },
  },
  TextStyle: {
    weight: { min: 100.0, max: 900.0 },
    spaceBelowIn: { min: 0.0, max: 2.0 },
  },
  ExportOptions: {
    maxDpi: { min: 72.0, max: 1200.0 },
  },
} as const;
