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
