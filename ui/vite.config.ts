/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { createLogger, defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The program's version has one home: the project() line of the top CMakeLists.txt.
function programVersion(): string {
  const text = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8');
  const match = /project\(\s*folvyn\s+VERSION\s+([0-9][0-9A-Za-z.+-]*)/.exec(text);
  if (!match) throw new Error('CMakeLists.txt names no project VERSION');
  return match[1];
}

// The cover faces are served by the back end under /fonts/cover, so the build
// leaves their URLs as they are; it need not say so once per face.
const logger = createLogger();
const isCoverFontNotice = (message: string) => message.includes('/fonts/cover/') && message.includes("didn't resolve at build time");
for (const level of ['warn', 'warnOnce'] as const) {
  const write = logger[level];
  logger[level] = (message, options) => {
    if (!isCoverFontNotice(message)) write(message, options);
  };
}

// The build lands in ui/dist, which the shell embeds as its asset table. Script and
// style names carry content hashes; screens load as separate chunks.
export default defineConfig({
  plugins: [react()],
  customLogger: logger,
  define: { __APP_VERSION__: JSON.stringify(programVersion()) },
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        manualChunks: { react: ['react', 'react-dom'] },
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
  },
});
