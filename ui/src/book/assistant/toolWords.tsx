// The assistant's tools in the user's words. The descriptions the back end sends
// are instructions written for the model, so the sheet never shows them.
import { useT } from '../../i18n/language';
import type { MessageKey } from '../../i18n/en';
import { namedTools } from '../../i18n/en.assistantTools';

export function ToolName(props: { name: string }) {
  const t = useT();
  if (!namedTools.has(props.name)) return <>{props.name.replace(/_/g, ' ')}</>;
  return <>{t(`assistant.tool.${props.name}` as MessageKey)}</>;
}

export function ToolAbout(props: { name: string }) {
  const t = useT();
  if (!namedTools.has(props.name)) return null;
  return <p className="hint">{t(`assistant.toolAbout.${props.name}` as MessageKey)}</p>;
}
