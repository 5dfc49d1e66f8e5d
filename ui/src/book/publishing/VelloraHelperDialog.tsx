// The browser-helper sheet: how to install the helper extension unpacked, the
// folder the program writes its files into, and the addresses to paste.
import { leftToRight } from '../../i18n/translate';
import { useState } from 'react';
import { Copy, FolderOpen, Puzzle, Save } from 'lucide-react';
import { api, errorText } from '../../api/client';
import { useT } from '../../i18n/language';
import type { MessageKey } from '../../i18n/en';
import { useToast } from '../../components/toast';
import { Button, Notice } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { copyText, openPath, saveExtensionAs } from '../../lib/files';
import { boldPieces, extensionsPages } from './publishingModel';

/** A step text with its "**" pieces in bold. */
export function Marked(props: { text: string }) {
  return (
    <>{boldPieces(props.text).map(({ piece, bold }, i) => (bold ? <strong key={i}>{piece}</strong> : <span key={i}>{piece}</span>))}</>
  );
}

const steps: readonly MessageKey[] = [
  'velloraHelper.desktop1',
  'velloraHelper.desktop2',
  'velloraHelper.desktop3',
  'velloraHelper.desktop4',
  'velloraHelper.desktop5',
];

/** The sheet's open state belongs to the listing panel, so the publishing sheet can open it too. */
export function VelloraHelperDialog(props: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const t = useT();
  const toast = useToast();
  const { open, onOpenChange: setOpen } = props;
  const [busy, setBusy] = useState(false);
  const [saving, setSaving] = useState(false);
  const [folder, setFolder] = useState('');

  const prepare = async () => {
    setBusy(true);
    try {
      const path = await api.prepareVelloraHelperFolder();
      setFolder(path);
      await openPath(path);
      toast.ok(t('velloraHelper.folderReady'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const saveCrx = async () => {
    setSaving(true);
    try {
      const target = await saveExtensionAs('vellora-helper.crx');
      if (!target) return;
      const path = await api.saveVelloraHelper(target);
      toast.ok(t('velloraHelper.crxSaved', { path: leftToRight(path) }));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  const copy = (text: string, done: string) =>
    copyText(text).then(
      () => toast.ok(done),
      (error) => toast.error(errorText(error)),
    );
  const copyAddress = (browser: 'edge' | 'chrome') =>
    copy(extensionsPages[browser], t('velloraHelper.addressCopied', { browser: browser === 'edge' ? 'Edge' : 'Chromium' }));
  const openFolder = () => openPath(folder).catch((error) => toast.error(errorText(error)));

  return (
    <>
      <Button size="sm" variant="ghost" onClick={() => setOpen(true)}>
        <Puzzle size={14} aria-hidden />
        {t('velloraHelper.open')}
      </Button>
      <Sheet
        open={open}
        title={t('velloraHelper.open')}
        description={t('velloraHelper.descDesktop')}
        onClose={() => setOpen(false)}
        footer={
          <Button variant="primary" onClick={() => setOpen(false)}>
            {t('common.done')}
          </Button>
        }
      >
        <div className="helper-sheet">
          <Notice>{t('velloraHelper.notice')}</Notice>
          <p>
            <Marked text={t('velloraHelper.desktopIntro')} />
          </p>
          <ol className="helper-steps">
            {steps.map((key) => (
              <li key={key}>
                <Marked text={t(key, extensionsPages)} />
              </li>
            ))}
          </ol>
          <Notice kind="warn">{t('velloraHelper.desktopNotice')}</Notice>
          <div className="row helper-buttons">
            <Button variant="primary" busy={busy} onClick={() => void prepare()}>
              <FolderOpen size={14} aria-hidden />
              {t(folder ? 'velloraHelper.refreshFolder' : 'velloraHelper.prepareFolder')}
            </Button>
            <Button onClick={() => void copyAddress('chrome')}>{t('velloraHelper.copyChrome')}</Button>
            <Button onClick={() => void copyAddress('edge')}>{t('velloraHelper.copyEdge')}</Button>
            <Button busy={saving} onClick={() => void saveCrx()}>
              <Save size={14} aria-hidden />
              {t('velloraHelper.saveCrx')}
            </Button>
          </div>
          <p className="hint">{t('velloraHelper.crxNote')}</p>
          {folder && (
            <div className="helper-folder" role="status">
              <div className="helper-path" dir="ltr">
                {folder}
              </div>
              <p className="hint">{t('velloraHelper.keepFolder')}</p>
              <div className="row">
                <Button size="sm" onClick={() => void copy(folder, t('velloraHelper.pathCopied'))}>
                  <Copy size={14} aria-hidden />
                  {t('velloraHelper.copyPath')}
                </Button>
                <Button size="sm" onClick={() => void openFolder()}>
                  {t('velloraHelper.openFolder')}
                </Button>
              </div>
            </div>
          )}
        </div>
      </Sheet>
    </>
  );
}
