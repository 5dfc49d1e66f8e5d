// The road of docs/getting-started.md, walked as a new user walks it: a new
// book made from pictures, a front cover picture, the interior PDF, and the
// settings where the AI keys go. The data folder is where a user's is, under
// the home folder, which the pictures show as "~". Each stop is photographed at 1000 x 680 as a
// small JPEG, into artifacts/ on every run and into docs/images/ when
// FOLVYN_DOC_SHOTS=1 (`npm run doc-shots`), which refreshes the page's pictures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { artifacts, eventually, invoke, patient, toastShown, withApp } from "../lib/ui.mjs";
import { writePictures } from "../lib/pictures.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const target = process.env.FOLVYN_DOC_SHOTS === "1" ? path.join(here, "..", "..", "docs", "images") : artifacts;

// Real clip art where Debian's openclipart-png is installed; drawn squares elsewhere.
const clipArt = "/usr/share/openclipart/png/animals";
const artNames = ["armadillo_architetto_fra_01.png", "bison_leif_lodahl_01.png", "emperor_penguin_ralf_ste_01.png", "dragon_head_nicu_buculei_01.png"];

async function pictures(home) {
  const real = artNames.map((name) => path.join(clipArt, name));
  if (real.every((file) => existsSync(file))) return real;
  return writePictures(path.join(home, "pictures"), ["Armadillo", "Bison", "Penguin", "Dragon"]);
}

// The pictures show no test machine's folders: the host's home reads as "~".
async function neutralPaths(page, home) {
  await page.evaluate((prefix) => {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.nodeValue.includes(prefix)) node.nodeValue = node.nodeValue.split(prefix).join("~");
    }
  }, home);
}

async function shot(page, name, home) {
  await mkdir(target, { recursive: true });
  await page.waitForTimeout(400);
  await neutralPaths(page, home);
  await page.screenshot({ path: path.join(target, name), type: "jpeg", quality: 70 });
}

test("the getting-started road: pictures to a book, its cover, its interior PDF, and the keys", { timeout: patient(180000) }, () =>
  withApp({ viewport: { width: 1000, height: 680 }, dataInHome: true }, async ({ host, page, errors }) => {
    // More options → Empty book: a title and the pictures, each of which becomes a page.
    await page.getByText("More options").click();
    await page.getByRole("button", { name: "Empty book" }).click();
    const dialog = page.getByRole("dialog", { name: "Empty book" });
    await dialog.getByRole("textbox", { name: "Title" }).fill("Animal Friends");
    await host.queueDialogAnswers([await pictures(host.home)]);
    await dialog.getByRole("button", { name: "Choose pictures" }).click();
    await dialog.getByRole("button", { name: "Add more" }).waitFor();
    await dialog.getByRole("button", { name: "Create book" }).click();
    await page.locator(".designs-tab").waitFor();
    await eventually(async () => (await page.locator(".page-card").count()) === 4, 20000, "four design cards");
    await eventually(async () => (await page.locator(".page-card img").count()) === 4, 20000, "four thumbnails");
    await shot(page, "start-designs.jpg", host.home);
    const { items: [book] } = await invoke(page, "list_projects", { page: 0, pageSize: 5 });

    // The home screen with the book and its designs counted.
    await page.getByRole("button", { name: "Back to books" }).click();
    await page.locator(".book-row", { hasText: "Animal Friends" }).getByText("4 of 4 designs drawn").waitFor();
    await eventually(async () => (await page.locator(".toast").count()) === 0, 20000, "the creation toast to go");
    await shot(page, "start-home.jpg", host.home);
    await page.locator(".book-rows").getByText("Animal Friends").click();
    await page.locator(".designs-tab").waitFor();

    // The cover: a picture for the front panel.
    await page.getByRole("button", { name: "Cover" }).click();
    await page.locator(".cover-tab").waitFor();
    const [front] = await pictures(host.home);
    await host.queueDialogAnswers([[front]]);
    await page.locator('.cover-panel-card[data-slot="front"]').getByRole("button", { name: "Select image" }).click();
    await page.getByText("Front cover set").waitFor();
    await shot(page, "start-cover.jpg", host.home);

    // The interior PDF from the Export tab.
    await page.getByRole("button", { name: "Export" }).click();
    await page.getByRole("button", { name: "Generate interior" }).click();
    await toastShown(page, /^Interior PDF written/, { timeoutMs: 60000 });
    await shot(page, "start-export.jpg", host.home);
    // The PDF's path as a user's would read, with no test folder in it.
    const shown = await page.locator("body").innerText();
    assert.match(shown, /~\/\.local\/share\/com\.tarnel\.quelb\/projects\//);
    assert.ok(!shown.includes(path.dirname(host.home)), "no test folder is shown");
    const stored = await invoke(page, "load_project", { id: book.id });
    assert.equal(stored.pages.length, 4);

    // The keys: Settings, from the home screen.
    await page.getByRole("button", { name: "Back to books" }).click();
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByText("API keys").first().waitFor();
    await shot(page, "start-settings.jpg", host.home);
    assert.deepEqual(errors, []);
  }));
