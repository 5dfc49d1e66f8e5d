// Number formats shared by the screens: file sizes and US dollar amounts.

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${Math.round(n / 1024)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}

export function formatUsd(x: number): string {
  if (x === 0) return '$0.00';
  if (x < 0.01) return `$${x.toFixed(4)}`;
  return `$${x.toFixed(2)}`;
}

/** Decimal places of a step written in decimal (0.05 → 2, 1 → 0). */
export function decimalsOf(step: number): number {
  const text = String(step);
  const exp = /e-(\d+)$/.exec(text);
  if (exp) return Number(exp[1]);
  const dot = text.indexOf('.');
  return dot < 0 ? 0 : text.length - dot - 1;
}

/** Snaps a slider value to its step grid inside [min, max]. */
export function snap(v: number, min: number, max: number, step: number): number {
  const stepped = Math.round((v - min) / step) * step + min;
  const clamped = Math.min(max, Math.max(min, stepped));
  return Number(clamped.toFixed(decimalsOf(step)));
}

/** What a number field reports for its edit text: a number, null (cleared) or undefined (nothing). */
export function commitNumber(
  text: string,
  options: { min?: number; max?: number; nullable?: boolean; integer?: boolean },
): number | null | undefined {
  const trimmed = text.trim();
  if (trimmed === '') return options.nullable ? null : undefined;
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return undefined;
  let out = options.integer ? Math.round(value) : value;
  if (options.min !== undefined) out = Math.max(options.min, out);
  if (options.max !== undefined) out = Math.min(options.max, out);
  return out;
}

/** Six hexadecimal digits with or without "#", as "#rrggbb" in lower case; otherwise null. */
export function parseHexColour(text: string): string | null {
  const m = /^#?([0-9a-fA-F]{6})$/.exec(text.trim());
  return m ? `#${m[1].toLowerCase()}` : null;
}
