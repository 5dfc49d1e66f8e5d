// The Export tab's "Before you upload" list: the print report's preflight
// warnings, each said once, the pages named as links into the lightbox.
import { Fragment } from 'react';
import type { GeometryReport, PreflightKind, PreflightWarning } from '../../api/generated/records';
import { Notice, Section } from '../../components/controls';
import { useT } from '../../i18n/language';
import { isDesign, isDrawn, type Page } from '../../preview/model';
import { otherLines, panelWords, preflightLead, preflightOf } from './preflightModel';
import { isolated } from '../../i18n/translate';

/** A followed page link of the list: the page and the kind of warning it was listed under. */
export interface PageLink {
  pageId: string;
  kind: PreflightKind;
}

/**
 * Where the keyboard carries on in `root` when the list shows again after `link` was followed:
 * that link, else (its page no longer listed there) the first page link left under its kind.
 */
export function returnLink(root: ParentNode, link: PageLink): HTMLElement | null {
  const links = [...root.querySelectorAll<HTMLElement>(`.preflight-item[data-kind="${CSS.escape(link.kind)}"] [data-page-link]`)];
  return links.find((el) => el.dataset.pageLink === link.pageId) ?? links[0] ?? null;
}

function PreflightItem(props: { warning: PreflightWarning; pages: readonly Page[]; onOpenPage: (link: PageLink) => void }) {
  const t = useT();
  const { warning } = props;
  const lead = preflightLead(warning);
  const names = new Map(props.pages.map((p) => [p.id, p.name]));
  const strong = warning.severity === 'strong';
  if (lead === null || warning.pages.length === 0) {
    const worded = panelWords(warning, t);
    return worded === null ? <span dir="ltr">{warning.text}</span> : <span>{worded}</span>;
  }
  return (
    <span>
      {strong && <strong>{t('preflight.strong')} · </strong>}
      {t(lead, { count: warning.pages.length })}{' '}
      {warning.pages.map((page, i) => {
        const name = isolated(names.get(page.id) ?? page.id);
        return (
          <Fragment key={page.id}>
            {i > 0 && t('pages.listSeparator')}
            <button
              type="button"
              className="link"
              data-page-link={page.id}
              title={t('preflight.openPage', { name })}
              onClick={() => props.onOpenPage({ pageId: page.id, kind: warning.kind })}
            >
              {page.ppi !== null ? t('preflight.pageLink', { name, ppi: Math.round(page.ppi) }) : name}
            </button>
          </Fragment>
        );
      })}
    </span>
  );
}

export function PreflightList(props: {
  report: GeometryReport | null;
  /** The cover lettering's warnings that belong with the print's, already in the interface's words. */
  lettering: readonly string[];
  pages: readonly Page[];
  onOpenPage: (link: PageLink) => void;
}) {
  const t = useT();
  const structured = preflightOf(props.report);
  const plain = otherLines(props.report, t, !props.pages.some((p) => isDesign(p) && isDrawn(p)));
  if (structured.length === 0 && plain.length === 0 && props.lettering.length === 0) return null;
  return (
    <Section title={t('export.beforeUpload')} hint={t('export.beforeUploadHint')}>
      <div className="preflight-list">
        {structured.map((w, i) => (
          <div key={`p${i}`} className={`preflight-item severity-${w.severity}`} data-kind={w.kind}>
            <Notice kind="warn">
              <PreflightItem warning={w} pages={props.pages} onOpenPage={props.onOpenPage} />
            </Notice>
          </div>
        ))}
        {props.lettering.map((line, i) => (
          <Notice key={`l${i}`} kind="warn">
            {line}
          </Notice>
        ))}
        {plain.map((w, i) => (
          <Notice key={`w${i}`} kind="warn">
            {w.english ? <span dir="ltr">{w.text}</span> : w.text}
          </Notice>
        ))}
      </div>
    </Section>
  );
}
