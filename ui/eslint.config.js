// Lint rules of the interface: the recommended JavaScript and TypeScript sets and
// the rules of hooks. Formatting is Prettier's business, not ESLint's. The same
// file lints the chat-app driver's page scripts, which live outside ui/.
import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['dist', 'node_modules'] },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { ecmaVersion: 2022, globals: globals.browser },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-explicit-any': 'error',
    },
  },
  // The chat-app driver's page scripts, linted from the repository's root (see
  // the lint script). Each file is one expression the driver evaluates in a
  // chat app's page, beside the helpers it defines there.
  {
    files: ['src/chatapp/scripts/*.js'],
    extends: [js.configs.recommended],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: { ...globals.browser, __vis: 'readonly', __pick: 'readonly', chatImageFiles: 'readonly' },
    },
  },
);
