// One copy of the settings view for the whole interface; every screen that shows
// it sees a refresh made by any other.
import { useEffect, useState } from 'react';
import { api } from '../api/client';

export type { SettingsView } from '../api/commands';
import type { SettingsView } from '../api/commands';
type Listener = (view: SettingsView | null) => void;

let current: SettingsView | null = null;
const listeners = new Set<Listener>();

export async function refreshSettingsView(): Promise<void> {
  try {
    current = await api.loadSettings();
  } catch {
    current = null;
  }
  for (const listener of [...listeners]) listener(current);
}

export function useSettingsView(): { settings: SettingsView | null; refresh: () => Promise<void> } {
  const [settings, setSettings] = useState<SettingsView | null>(current);
  useEffect(() => {
    listeners.add(setSettings);
    if (current === null) void refreshSettingsView();
    else setSettings(current);
    return () => {
      listeners.delete(setSettings);
    };
  }, []);
  return { settings, refresh: refreshSettingsView };
}
