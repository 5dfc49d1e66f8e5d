// The styles library against the real style file: add, edit, two-click delete
// and restoring the built-in styles.
import { test } from "node:test";
import assert from "node:assert/strict";
import { invoke, screenshot, toastShown, withApp } from "../lib/ui.mjs";

const styles = (page) => invoke(page, "list_styles");
const card = (page, name) => page.locator(".style-card", { has: page.locator("strong", { hasText: name }) });

function countCalls(page, command) {
  const counter = { n: 0 };
  page.on("request", (request) => {
    if (request.url().endsWith(`/__folvyn/invoke/${command}`)) counter.n++;
  });
  return counter;
}

test("adds, edits, deletes with two clicks and restores the built-in styles", () =>
  withApp({}, async ({ page, errors }) => {
    const shipped = await styles(page);
    assert.ok(shipped.length >= 2, "the library starts with the built-in styles");
    const [first, second] = shipped;
    await page.getByRole("button", { name: "Styles" }).click();
    await card(page, first.name).waitFor();

    // A name of blanks is refused without a call.
    const upserts = countCalls(page, "upsert_style");
    await page.getByRole("button", { name: "New style" }).click();
    const sheet = page.getByRole("dialog", { name: "New style" });
    await sheet.getByRole("textbox", { name: "Name" }).fill("   ");
    await sheet.getByRole("button", { name: "Add style" }).click();
    await toastShown(page, "Give the style a name");
    assert.equal(upserts.n, 0);

    await sheet.getByRole("textbox", { name: "Name" }).fill("  Zebra Cut  ");
    await sheet.getByRole("button", { name: "Monochrome" }).click();
    await sheet.getByRole("textbox", { name: "Look" }).fill("Bold cut paper 🎨");
    await sheet.getByText("17 chars").waitFor();
    await sheet.getByRole("button", { name: "Add style" }).click();
    await page.getByText('Added "  Zebra Cut  "').waitFor();
    const added = (await styles(page)).find((s) => s.name === "  Zebra Cut  ");
    assert.ok(added, "the name is sent untrimmed");
    assert.equal(added.artMode, "monochrome");
    assert.equal(added.builtin, false);
    await card(page, "Zebra Cut").getByText("Monochrome").waitFor();

    // Editing a built-in keeps it built-in.
    await card(page, first.name).getByRole("button", { name: "Edit" }).click();
    const editor = page.getByRole("dialog", { name: "Edit style" });
    await editor.getByText("This is a built-in.", { exact: false }).waitFor();
    await editor.getByRole("textbox", { name: "Look" }).fill("My own words");
    await editor.getByRole("button", { name: "Save changes" }).click();
    await page.getByText(`Updated "${first.name}"`).waitFor();
    await card(page, first.name).getByText("My own words").waitFor();
    await card(page, first.name).getByText("built-in").waitFor();
    const edited = (await styles(page)).find((s) => s.id === first.id);
    assert.equal(edited.prompt, "My own words");
    assert.equal(edited.builtin, true);

    // Arming one card disarms the other; the second click deletes.
    await card(page, first.name).getByRole("button", { name: "Delete" }).click();
    await card(page, first.name).getByRole("button", { name: "Confirm" }).waitFor();
    await card(page, second.name).getByRole("button", { name: "Delete" }).click();
    assert.equal(await page.getByRole("button", { name: "Confirm" }).count(), 1);
    await card(page, first.name).getByRole("button", { name: "Delete" }).waitFor();
    await card(page, second.name).getByRole("button", { name: "Confirm" }).click();
    await toastShown(page, `Deleted "${second.name}"`);
    assert.equal((await styles(page)).some((s) => s.id === second.id), false);
    assert.equal(await card(page, second.name).count(), 0);
    await screenshot(page, "styles-en.png");

    await page.getByRole("button", { name: "Restore built-ins" }).click();
    await toastShown(page, "Built-in styles restored");
    await card(page, second.name).waitFor();
    const restored = await styles(page);
    assert.equal(restored.find((s) => s.id === first.id).prompt, first.prompt);
    assert.ok(restored.some((s) => s.name === "  Zebra Cut  "), "the user's own style stays");

    await page.getByRole("button", { name: "Back" }).click();
    await page.getByRole("button", { name: "Styles" }).waitFor();
    assert.deepEqual(errors, []);
  }));

test("a stored full-colour style opens with no kind chosen and keeps its kind", () =>
  withApp({ lang: "ar" }, async ({ page, errors }) => {
    await invoke(page, "upsert_style", { style: { id: "", name: "Rainbow", prompt: "", artMode: "color", builtin: false } });
    await page.getByRole("button", { name: "الأنماط" }).click();
    const rainbow = card(page, "Rainbow");
    await rainbow.getByText("لا نص تعليمات بعد.").waitFor();
    await screenshot(page, "styles-ar.png");
    await rainbow.getByRole("button", { name: "تعديل" }).click();
    const editor = page.getByRole("dialog", { name: "تعديل النمط" });
    assert.equal(await editor.locator(".segmented button[aria-pressed=true]").count(), 0);
    await editor.getByRole("button", { name: "احفظ التغييرات" }).click();
    await page.getByText("تم تحديث «Rainbow»").waitFor();
    assert.equal((await styles(page)).find((s) => s.name === "Rainbow").artMode, "color");
    assert.deepEqual(errors, []);
  }));
