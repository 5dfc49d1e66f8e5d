// Every main screen and sheet, in English and in Arabic, through axe-core: a
// serious or critical finding (a control without a name, a field without a
// label, a broken role) fails the test with the rule and the elements.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { AxeBuilder } from "@axe-core/playwright";
import { invoke, patient, withApp } from "../lib/ui.mjs";
import { writePictures } from "../lib/pictures.mjs";

// What the steps click, by the names each language shows.
const names = {
  en: { settings: "Settings", styles: "Styles", authors: "Authors", createManually: "Create manually", moreOptions: "More options", emptyBook: "Empty book", openFullSize: "Open full size", assistant: "Assistant", abilities: "What it can do", research: "Research" },
  ar: { settings: "الإعدادات", styles: "الأنماط", authors: "المؤلفون", createManually: "إنشاء يدوي", moreOptions: "خيارات أخرى", emptyBook: "كتاب فارغ", openFullSize: "فتح بالحجم الكامل", assistant: "المساعد", abilities: "ما الذي يستطيعه", research: "البحث" },
};

async function findings(page, where) {
  const result = await new AxeBuilder({ page }).analyze();
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${where}: ${v.id} (${v.impact}) ${v.nodes.map((n) => n.target.join(" ")).slice(0, 6).join(", ")}`);
}

for (const lang of ["en", "ar"]) {
  test(`no serious or critical accessibility findings on any screen or sheet (${lang})`, { timeout: patient(240000) }, () =>
    withApp({ lang }, async ({ host, page, errors }) => {
      const n = names[lang];
      const made = await invoke(page, "create_project", { name: "Owl Book", authorId: null });
      const paths = await writePictures(path.join(host.home, "fixture"), ["Owl", "Fox"]);
      const [book] = await invoke(page, "add_pages", { id: made.id, paths });
      // An earlier drawing: its count shows on the card, as a figure that the count's name holds.
      const [redrawn] = await writePictures(path.join(host.home, "redrawn"), ["Owl again"]);
      await invoke(page, "replace_page_art", { id: book.id, pageId: book.pages[0].id, path: redrawn });
      await page.reload();
      await page.locator(".book-rows").waitFor();
      const found = [];
      const check = async (where) => found.push(...(await findings(page, where)));
      const sheet = async (where, open) => {
        await open();
        await page.locator("[role=dialog], [role=alertdialog]").first().waitFor();
        await check(where);
        await page.keyboard.press("Escape");
        await page.locator("[role=dialog], [role=alertdialog]").first().waitFor({ state: "detached" });
      };

      await check("home");
      await sheet("jobs sheet", () => page.locator(".jobs-pill").click());
      await sheet("authors sheet", () => page.getByRole("button", { name: n.authors }).click());
      await sheet("new book", () => page.getByRole("button", { name: n.createManually }).click());
      await page.getByText(n.moreOptions).click();
      await sheet("empty book", () => page.getByRole("button", { name: n.emptyBook }).click());
      await page.getByRole("button", { name: n.settings }).click();
      await page.locator(".settings-screen, .screen").first().waitFor();
      await page.waitForTimeout(300);
      await check("settings");

      await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), book.id);
      await page.reload();
      await page.locator(".designs-tab").waitFor();
      const tabs = page.locator(".book-tab");
      for (let i = 0; i < (await tabs.count()); i++) {
        await tabs.nth(i).click();
        await page.waitForTimeout(500);
        await check(`book tab ${(await tabs.nth(i).textContent()).trim()}`);
      }
      await tabs.first().click();
      await page.locator(".designs-tab").waitFor();
      await sheet("lightbox", () => page.getByRole("button", { name: n.openFullSize }).first().click());
      // The header's assistant switch, its panel and the sheet of what it can do (a long text-only list).
      await page.getByRole("button", { name: n.assistant, exact: true }).click();
      await page.locator(".assistant-panel").waitFor();
      await check("assistant panel");
      await sheet("assistant abilities", () => page.getByRole("button", { name: n.abilities }).click());
      await page.getByRole("button", { name: n.assistant, exact: true }).click();
      await page.locator(".assistant-panel").waitFor({ state: "detached" });

      await page.evaluate(() => window.localStorage.removeItem("quelb.screen"));
      await page.reload();
      await page.getByRole("button", { name: n.styles }).click();
      await page.waitForTimeout(500);
      await check("styles");

      await page.reload();
      const research = page.getByRole("button", { name: n.research, exact: true });
      if ((await research.count()) > 0) {
        await research.click();
        await page.locator(".research-screen").waitFor();
        await page.waitForTimeout(300);
        await check("research");
      }

      assert.deepEqual(found, []);
      assert.deepEqual(errors, []);
    }));
}
