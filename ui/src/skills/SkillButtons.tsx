// The skill buttons: the Chat Skill and Gemini Skill pair, or the Work Skill on
// its own. Each instance is one group with its own busy state.
import { useRef, useState, type ReactNode } from 'react';
import { Hammer, MessagesSquare, Sparkles } from 'lucide-react';
import { useT } from '../i18n/language';
import { errorText } from '../api/client';
import { useToast } from '../components/toast';
import { Button, type ButtonVariant } from '../components/controls';
import { copySkill } from './copySkill';
import type { SkillKind } from './skillDocument';
import type { MessageKey } from '../i18n/en';

const skillNameKeys: Readonly<Record<SkillKind, MessageKey>> = {
  chatgpt: 'skill.chatGptSkillName',
  gemini: 'skill.geminiSkillName',
  work: 'skill.workSkill',
};

export function SkillButtons(props: { work?: boolean; size?: 'sm' | 'md'; variant?: ButtonVariant; disabled?: boolean }) {
  const t = useT();
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  // A ref, not the state, keeps a second press from starting before the next drawing.
  const running = useRef(false);
  const size = props.size ?? 'sm';
  const variant = props.variant ?? 'default';

  const press = async (kind: SkillKind) => {
    if (running.current || props.disabled) return;
    running.current = true;
    setBusy(true);
    try {
      const outcome = await copySkill(kind);
      if (outcome === 'copied') toast.ok(t('skill.copied', { skill: t(skillNameKeys[kind]) }));
      else if (outcome === 'saved') toast.ok(t('skill.savedAll'));
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const button = (kind: SkillKind, icon: ReactNode, label: string, title: string) => (
    <Button size={size} variant={variant} busy={busy} disabled={props.disabled} title={title} onClick={() => void press(kind)}>
      {!busy && icon}
      {label}
    </Button>
  );

  if (props.work) return button('work', <Hammer size={14} aria-hidden />, t('skill.workSkill'), t('skill.copyWorkTitle'));
  return (
    <>
      {button('chatgpt', <MessagesSquare size={14} aria-hidden />, t('skill.chatSkill'), t('skill.copyChatTitle'))}
      {button('gemini', <Sparkles size={14} aria-hidden />, t('skill.geminiSkill'), t('skill.copyGeminiTitle'))}
    </>
  );
}
