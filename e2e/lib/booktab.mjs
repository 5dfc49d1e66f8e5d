// Opens a book's screen on one of its tabs, as the window remembers them.
export async function openBookTab(page, book, tab, readySelector) {
  await page.evaluate(
    ([id, name]) => {
      window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id }));
      window.localStorage.setItem(`quelb.tab.${id}`, name);
    },
    [book.id, tab],
  );
  await page.reload();
  await page.locator(readySelector).waitFor();
}

// Opens a book on its designs tab and one page's lightbox, named by the page.
export async function openLightbox(page, book, index, name) {
  await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), book.id);
  await page.reload();
  await page.locator(".designs-tab").waitFor();
  await page.locator(".page-card").nth(index).getByRole("button", { name: "Open full size" }).click();
  const box = page.getByRole("dialog", { name });
  await box.waitFor();
  return box;
}
