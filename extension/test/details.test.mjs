import { test } from "node:test";
import assert from "node:assert/strict";
import { descriptionHtml } from "../core/details.mjs";

test("a typed description reaches the store's editor as typed: its markup characters as text, its paragraphs and line breaks as the editor's", () => {
  const cases = [
    ["Big pictures for <kids> & grown-ups.", "<p>Big pictures for &lt;kids&gt; &amp; grown-ups.</p>"],
    ["One.\n\nTwo,\nthree.", "<p>One.</p><p>Two,<br>three.</p>"],
    ["One.\r\n\r\n\r\nTwo.\rThree.", "<p>One.</p><p>Two.<br>Three.</p>"],
    ["\n  \nOnly one.\n \n", "<p>Only one.</p>"],
    ['<p onclick="x()">&amp;</p>', "<p>&lt;p onclick=\"x()\"&gt;&amp;amp;&lt;/p&gt;</p>"],
  ];
  for (const [typed, html] of cases) assert.equal(descriptionHtml(typed), html, JSON.stringify(typed));
});
