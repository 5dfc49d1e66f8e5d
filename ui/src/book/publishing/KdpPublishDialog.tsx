// The publishing sheet: the answers KDP's paperback forms need, checked here and
// again by the back end, the categories repaired against the current catalogue,
// the AI disclosure the back end will give, and the run that refreshes stale
// PDFs as jobs before handing the book to the browser helper.
import { Rocket } from 'lucide-react';
import { useT } from '../../i18n/language';
import { Button, Notice, ProgressBar } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { AuthorPicker } from '../../authors/authors';
import type { BookDocumentStore } from '../store';
import { CategoryPicker } from './CategoryPicker';
import { kdpLanguages, listingLimits, type Blocker } from './publishingModel';
import { useKdpPublishing } from './useKdpPublishing';

/**
 * `onSetUpHelper` opens the browser-helper sheet and `onOpenCover` the book's
 * Cover tab, which the sheet links to beside what blocks its run.
 */
export function KdpPublishDialog(props: { store: BookDocumentStore; onSetUpHelper: () => void; onOpenCover?: () => void }) {
  const t = useT();
  const sheet = useKdpPublishing(props.store);
  if (!sheet) return null;
  const { book, answers, direct, selected, unsupported, blockers, job, busy, line, relay, catalogue, loadError, disclosure, rows } = sheet;
  const id = props.store.id;
  const setUpHelper = () => {
    sheet.close();
    props.onSetUpHelper();
  };
  const openCover = props.onOpenCover
    ? () => {
        sheet.close();
        props.onOpenCover?.();
      }
    : null;
  const mend = (b: Blocker) => {
    const fix = 'fix' in b ? b.fix : '';
    if (fix === 'helper') return { label: t('velloraHelper.open'), run: setUpHelper };
    if (fix === 'cover' && openCover) return { label: t('kdpPublish.openCoverTab'), run: openCover };
    return null;
  };

  return (
    <>
      <Button variant="primary" onClick={sheet.openSheet}>
        <Rocket size={14} aria-hidden />
        {t('kdpPublish.open')}
      </Button>
      <Sheet
        open={sheet.open}
        title={t('kdpPublish.title')}
        description={<span dir="auto">{book.name}</span>}
        onClose={sheet.close}
        footer={
          <div className="publish-footer">
            {blockers.length > 0 && (
              <div className="publish-blockers" role="status">
                <span>{t('kdpPublish.blockers')}</span>
                <ul className="amber">
                  {blockers.map((b) => {
                    const action = mend(b);
                    const said = line(b);
                    // A sentence of the back end's that the sheet cannot word reads in its own direction.
                    return (
                      <li key={said.text}>
                        {said.english ? <span dir="ltr">{said.text}</span> : said.text}
                        {action && (
                          <>
                            {' '}
                            <button type="button" className="link-button" onClick={action.run}>
                              {action.label}
                            </button>
                          </>
                        )}
                      </li>
                    );
                  })}
                </ul>
              </div>
            )}
            <Button variant="primary" busy={busy} disabled={blockers.length > 0} onClick={() => void sheet.run()}>
              {t(direct ? 'kdpPublish.publish' : 'kdpPublish.prepare')}
            </Button>
          </div>
        }
      >
        <fieldset className="publish-sheet" disabled={busy}>
          <p>{t('kdpPublish.intro')}</p>

          {unsupported.length > 0 && (
            <div className="publish-alert" role="alert">
              <strong>{t('kdpPublish.needUpdate')}</strong>
              <p>{t('kdpPublish.notSupported')}</p>
              <ul>
                {unsupported.map((c) => (
                  <li key={c} dir="auto">
                    {c}
                  </li>
                ))}
              </ul>
              <p>{t(relay ? 'kdpPublish.fixOrRemove' : 'kdpPublish.removeOrSetUp')}</p>
              {relay && (
                <Button busy={sheet.fixing} onClick={() => void sheet.fix()}>
                  {t('kdpPublish.fixWithCindral')}
                </Button>
              )}
            </div>
          )}

          <div className="publish-field">
            <div className="publish-label">{t('kdpPublish.author')}</div>
            <AuthorPicker value={book.authorId ?? null} name={book.author} disabled={busy} onChange={sheet.setAuthor} />
          </div>
          <div className="publish-pair">
            <label className="publish-field">
              <span className="publish-label">{t('kdpPublish.language')}</span>
              <select className="input select" value={answers.language} onChange={(e) => sheet.setAnswers({ language: e.target.value })}>
                {kdpLanguages.map(({ value, text }) => (
                  <option key={value} value={value}>
                    {text}
                  </option>
                ))}
              </select>
            </label>
            <label className="publish-field">
              <span className="publish-label">{t('kdpPublish.finish')}</span>
              <select className="input select" value={answers.finish} onChange={(e) => sheet.setAnswers({ finish: e.target.value })}>
                <option value="matte">{t('kdpPublish.matte')}</option>
                <option value="glossy">{t('kdpPublish.glossy')}</option>
              </select>
            </label>
          </div>

          <section className="publish-section" aria-label={t('kdpPublish.classification')}>
            <h3>{t('kdpPublish.bookType')}</h3>
            <label className="publish-check">
              <input type="checkbox" checked={answers.lowContent} onChange={(e) => sheet.setAnswers({ lowContent: e.target.checked })} />
              <span>
                {t('kdpPublish.lowContent')}
                <span className="hint">{t('kdpPublish.lowContentHint')}</span>
              </span>
            </label>
            <label className="publish-check">
              <input type="checkbox" checked={answers.largePrint} onChange={(e) => sheet.setAnswers({ largePrint: e.target.checked })} />
              <span>
                {t('kdpPublish.largePrint')}
                <span className="hint">{t('kdpPublish.largePrintHint')}</span>
              </span>
            </label>
            {answers.lowContent && <Notice>{t('kdpPublish.noIsbn')}</Notice>}
          </section>

          <section className="publish-section" aria-label={t('kdpPublish.categories')}>
            <div className="row publish-head">
              <h3>
                {t('kdpPublish.categories')}{' '}
                <span className="num">
                  ({selected.length}/{listingLimits.categories})
                </span>
              </h3>
              {selected.length > 0 && (
                <Button size="sm" variant="ghost" onClick={() => sheet.setCategories([])}>
                  {t('kdpPublish.clearCategories')}
                </Button>
              )}
            </div>
            <CategoryPicker
              selected={selected}
              catalogue={catalogue}
              loadError={loadError}
              search={sheet.search}
              onSearch={sheet.setSearch}
              onChange={sheet.setCategories}
            />
          </section>

          <section className="publish-section" aria-label={t('kdpPublish.defaults')}>
            <h3>{t('kdpPublish.defaults')}</h3>
            <p>
              {[
                t(answers.lowContent ? 'kdpPublish.withoutIsbn' : 'kdpPublish.freeIsbn'),
                t(answers.largePrint ? 'kdpPublish.largePrintShort' : 'kdpPublish.normalPrint'),
                t('kdpPublish.noExplicit'),
              ].join(' · ')}
            </p>
            <p>{t('kdpPublish.ownRights')}</p>
            <div className="publish-disclosure" aria-label={t('kdpPublish.ai')} role="group">
              <strong>{t('kdpPublish.ai')}</strong>
              {disclosure === null ? (
                <p className="hint">{t('kdpPublish.aiReading')}</p>
              ) : typeof disclosure === 'string' ? (
                <p className="amber">{disclosure}</p>
              ) : rows && rows.length === 0 ? (
                <p>{t('kdpPublish.aiNone')}</p>
              ) : (
                <ul>
                  {rows?.map((r) => (
                    <li key={r.row}>
                      {t(`kdpPublish.aiRow.${r.row}`)}: <span dir="ltr">{[r.extent, r.tools].filter(Boolean).join(' · ')}</span>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          </section>

          <section className="publish-section" aria-label={t('kdpPublish.howToFinish')}>
            <h3>{t('kdpPublish.howToFinish')}</h3>
            <label className="publish-check">
              <input
                type="radio"
                name="kdp-completion"
                checked={!direct}
                onChange={() => sheet.setAnswers({ completion: 'stop-at-pricing' })}
              />
              <span>
                {t('kdpPublish.stopAtPricing')}
                <span className="hint">{t('kdpPublish.stopAtPricingHint')}</span>
              </span>
            </label>
            <label className="publish-check">
              <input
                type="radio"
                name="kdp-completion"
                checked={direct}
                onChange={() => sheet.setAnswers({ completion: 'publish-directly' })}
              />
              <span>{t('kdpPublish.publishDirectly')}</span>
            </label>
            {direct && (
              <div className="publish-direct">
                <label className="publish-field">
                  <span className="publish-label">{t('kdpPublish.price')}</span>
                  <input
                    className="input"
                    dir="ltr"
                    inputMode="decimal"
                    placeholder="9.99"
                    value={answers.amazonComPrice}
                    onChange={(e) => sheet.setAnswers({ amazonComPrice: e.target.value })}
                  />
                </label>
                <label className="publish-check">
                  <input
                    type="checkbox"
                    checked={answers.worldwideRights}
                    onChange={(e) => sheet.setAnswers({ worldwideRights: e.target.checked })}
                  />
                  <span>{t('kdpPublish.worldwide')}</span>
                </label>
                <div className="publish-check">
                  <input
                    id={`kdp-agree-${id}`}
                    type="checkbox"
                    checked={sheet.agreed}
                    onChange={(e) => sheet.setAgreed(e.target.checked)}
                  />
                  <span className="publish-agree">
                    <label htmlFor={`kdp-agree-${id}`}>{t('kdpPublish.agreeBefore')}</label>{' '}
                    <button type="button" className="link-button" onClick={sheet.openTerms}>
                      {t('kdpPublish.agreeLink')}
                    </button>{' '}
                    <label htmlFor={`kdp-agree-${id}`}>{t('kdpPublish.agreeAfter')}</label>
                  </span>
                </div>
                <p className="hint">{t('kdpPublish.otherPrices')}</p>
              </div>
            )}
          </section>

          <Notice>
            {t('kdpPublish.helperNotice')}{' '}
            <button type="button" className="link-button" onClick={setUpHelper}>
              {t('velloraHelper.open')}
            </button>
          </Notice>
          {job && <ProgressBar done={job.done} total={job.total} label={job.note || undefined} />}
          {sheet.status && (
            <p className="publish-status" role="status">
              {sheet.status}
            </p>
          )}
        </fieldset>
      </Sheet>
    </>
  );
}
