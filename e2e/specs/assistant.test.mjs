// The book assistant against a tool-calling model stand-in on 127.0.0.1: a
// turn whose steps show live and change the book, undone; a turn and the
// user's edits in the grid meanwhile, both kept; a turn whose panel is
// closed, followed by the book, beside the window's own undo; the question before money
// is spent on drawing, allowed and refused; a drawing that cannot be made,
// asked about by nobody; Undo only after a change; stop, also right after
// Send; conversations renamed and deleted; a refused turn's error.
import { test } from "node:test";
import assert from "node:assert/strict";
import { toolModelStandIn } from "../lib/standins.mjs";
import { eventually, gate, invoke, screenshot, toastShown, withApp } from "../lib/ui.mjs";

const settings = {
  openaiKey: "sk-test-assistant",
  textProvider: "open-ai",
  visionProvider: "open-ai",
  imageProvider: "open-ai",
  imageSource: "provider",
  textSource: "provider",
};

/** A three-page book, opened with the assistant panel shown; answers the book and the panel. */
async function openAssistant(page, name = "Cat Book", prompts = [1, 2, 3].map((n) => `a cat number ${n}`)) {
  await invoke(page, "save_settings", { patch: settings });
  const plan = { title: name, pages: prompts.map((prompt, i) => ({ name: `Cat ${i + 1}`, prompt: prompt || "a cat" })) };
  let { project } = await invoke(page, "create_book_from_json", { spec: {}, json: JSON.stringify(plan), styleId: null });
  // A plan needs every prompt; a page without one is made by a save.
  if (prompts.some((prompt) => !prompt)) {
    const pages = project.pages.map((p, i) => ({ ...p, prompt: prompts[i] }));
    project = await invoke(page, "save_project", { project: { ...project, pages } });
  }
  await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), project.id);
  await page.reload();
  await page.locator(".book-title").waitFor();
  await page.locator(".book-header").getByRole("button", { name: /^(Book actions|إجراءات الكتاب)$/ }).click();
  await page.getByRole("dialog").getByRole("button", { name: /^(Assistant|المساعد)$/ }).click();
  const panel = page.locator(".assistant-panel");
  await panel.locator(".opener").first().waitFor();
  return { book: project, panel };
}

async function ask(panel, text) {
  await panel.locator("textarea").fill(text);
  // Send takes the words once the conversation has opened.
  await eventually(async () => await panel.locator(".assistant-composer .btn-primary").isEnabled(), 15000, "Send");
  await panel.locator("textarea").press("Enter");
}

const book = (page, id) => invoke(page, "load_project", { id });

test("a turn shows its steps live, changes the book and is undone", async () => {
  const seen = gate();
  const model = await toolModelStandIn([
    { calls: [["update_settings", { settings: { subtitle: "Purring Pages" } }]], text: "Adding a subtitle." },
    { text: "Added the subtitle **Purring Pages**.\n1) It fits the trim", until: seen.until },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      // Words typed before the book's first conversation exists wait for it: Send is offered once it has opened.
      const opened = gate();
      await page.route("**/__folvyn/invoke/book_agent_new_session", async (route) => {
        await opened.until;
        await route.continue();
      });
      const { book: made, panel } = await openAssistant(page);
      await panel.locator("textarea").fill("Give it a subtitle");
      assert.equal(await panel.locator(".assistant-composer .btn-primary").isDisabled(), true);
      // Nor can the conversation list be opened, which the opening would shut again.
      assert.equal(await panel.locator(".conversation-switch").isDisabled(), true);
      opened.open();
      assert.equal(await panel.locator(".conversation-switch").innerText(), "New chat");
      await ask(panel, "Give it a subtitle");
      await panel.locator(".live-progress .tool-step.ok", { hasText: "update_settings" }).waitFor();
      assert.equal(await panel.locator("textarea").isDisabled(), true);
      await screenshot(page, "assistant-live.png");
      seen.open();
      await panel.locator(".changed-box").waitFor();
      await panel.getByText("Purring Pages", { exact: true }).waitFor();
      assert.equal(await panel.locator(".md-item").innerText(), "• It fits the trim");
      assert.equal((await book(page, made.id)).subtitle, "Purring Pages");
      await panel.getByRole("button", { name: "Show 1 tool call" }).click();
      await panel.locator(".tool-step.ok", { hasText: "update_settings" }).waitFor();
      await screenshot(page, "assistant-turn.png");

      await panel.getByRole("button", { name: "Undo this turn" }).click();
      await toastShown(page, "Put the book back");
      await eventually(async () => (await book(page, made.id)).subtitle === "", 10000, "the undo");
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

const pageNames = (page) => page.getByRole("textbox", { name: "Page name" });
const storedNames = async (page, id) => (await book(page, id)).pages.map((p) => p.name).join();

test("a rename in the grid during a turn and the turn's changes are all saved; undo takes back only the turn", async () => {
  const edited = gate();
  const model = await toolModelStandIn([
    { calls: [["update_pages", { updates: [{ page: "2", name: "Tabby" }] }]] },
    { calls: [["add_pages", { pages: [{ name: "Kitten", prompt: "a kitten asleep" }] }]] },
    { calls: [["draw_pages", { pages: ["4"] }]] },
    { text: "Renamed page 2, added Kitten and drew it.", until: edited.until },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      const { book: made, panel } = await openAssistant(page);
      await ask(panel, "Call page 2 Tabby, then add a kitten page and draw it");
      const question = panel.getByRole("alertdialog", { name: "Spend money on drawing?" });
      await question.getByRole("button", { name: /^Allow \$/ }).click();
      await eventually(async () => model.chats.length === 4, 15000, "the request for the final answer");
      // The grid shows what the turn saved while the turn still runs.
      const names = pageNames(page);
      await eventually(async () => (await names.count()) === 4, 5000, "the added page in the grid");
      await names.nth(2).fill("Lion");
      await eventually(async () => (await storedNames(page, made.id)) === "Cat 1,Tabby,Lion,Kitten", 5000, "the rename");
      edited.open();
      await panel.getByText("Renamed page 2, added Kitten and drew it.").waitFor();
      const saved = await book(page, made.id);
      assert.equal(saved.pages.map((p) => p.name).join(), "Cat 1,Tabby,Lion,Kitten");
      assert.notEqual(saved.pages[3].file, "");
      assert.equal(await names.nth(1).inputValue(), "Tabby");
      assert.equal(await names.nth(2).inputValue(), "Lion");

      await panel.getByRole("button", { name: "Undo this turn" }).click();
      await toastShown(page, "Put the book back");
      await eventually(async () => (await storedNames(page, made.id)) === "Cat 1,Cat 2,Lion", 5000, "the undo");
      const undone = await book(page, made.id);
      assert.deepEqual(undone.trash.map((t) => [t.page.name, t.page.file]), [["Kitten", saved.pages[3].file]]);
      await eventually(async () => (await names.count()) === 3, 5000, "the grid after the undo");
      assert.equal(await names.nth(2).inputValue(), "Lion");
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("with the panel closed the book follows the turn; a page removed meanwhile is undone alone and the turn's edits stay", async () => {
  const closed = gate();
  const undone = gate();
  const model = await toolModelStandIn([
    {
      calls: [["update_pages", { updates: [{ page: "2", name: "Tabby" }] }], ["remove_pages", { pages: ["3"] }]],
      until: closed.until,
    },
    { text: "Renamed page 2 and removed page 3.", until: undone.until },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      const { book: made, panel } = await openAssistant(page);
      await ask(panel, "Call page 2 Tabby and remove page 3");
      await eventually(async () => model.chats.length === 1, 5000, "the first request");
      // The turn goes on with its panel closed, and the book on screen follows it.
      await page.getByRole("button", { name: "Close the assistant" }).click();
      await panel.waitFor({ state: "detached" });
      closed.open();
      const names = pageNames(page);
      await eventually(async () => (await names.count()) === 2, 15000, "the turn's removal in the grid");
      await eventually(async () => (await names.nth(1).inputValue()) === "Tabby", 5000, "the turn's rename in the grid");

      const first = page.locator(".page-card").filter({ has: page.locator('.page-name[title="Cat 1"]') });
      await first.getByRole("button", { name: "Remove page" }).click();
      await first.getByRole("button", { name: "Confirm remove" }).click();
      await eventually(async () => (await storedNames(page, made.id)) === "Tabby", 5000, "the removal");
      // The window has taken the removal's answer, and its step, once the grid shows it.
      await eventually(async () => (await names.count()) === 1, 5000, "the removal in the grid");
      await page.locator(".book-header").getByRole("button", { name: "Undo", exact: true }).click();
      await eventually(async () => (await storedNames(page, made.id)) === "Cat 1,Tabby", 5000, "the undo");
      const stored = await book(page, made.id);
      assert.deepEqual(stored.trash.map((t) => t.page.name), ["Cat 3"]);
      await eventually(async () => (await names.count()) === 2, 5000, "the grid after the undo");
      assert.equal(await names.nth(1).inputValue(), "Tabby");

      // A writer that tells the window nothing renames a page; the next page command's undo keeps that too.
      const now = await book(page, made.id);
      const renamed = { ...now, pages: now.pages.map((p) => (p.name === "Tabby" ? { ...p, name: "Tabby-o" } : p)) };
      await invoke(page, "save_project", { project: renamed, base: now });
      await first.getByRole("button", { name: "Remove page" }).click();
      await first.getByRole("button", { name: "Confirm remove" }).click();
      await eventually(async () => (await storedNames(page, made.id)) === "Tabby-o", 5000, "the second removal");
      await eventually(async () => (await names.count()) === 1, 5000, "the second removal in the grid");
      await page.locator(".book-header").getByRole("button", { name: "Undo", exact: true }).click();
      await eventually(async () => (await storedNames(page, made.id)) === "Cat 1,Tabby-o", 5000, "the second undo");
      undone.open();
      await eventually(async () => model.chats.length === 2, 15000, "the request for the final answer");
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("a paid call asks before spending; an Allow covers only what it showed", async () => {
  const model = await toolModelStandIn([
    { calls: [["draw_pages", { pages: ["1"] }]] },
    { calls: [["draw_pages", { pages: ["2"] }]] },
    { text: "Drew Cat 1 only." },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      const { book: made, panel } = await openAssistant(page);
      await ask(panel, "Draw the first two pages");
      const question = panel.getByRole("alertdialog", { name: "Spend money on drawing?" });
      await question.waitFor();
      assert.match(await question.innerText(), /draw_pages for 1 picture at \$\d+\.\d\d each/);
      await screenshot(page, "assistant-spend.png");
      assert.equal(model.images.length, 0, "nothing is drawn before the answer");
      await question.getByRole("button", { name: /^Allow \$/ }).click();

      // The next page goes past what was allowed: asked again, with what was spent.
      await question.getByText(/This message has already spent \$\d+\.\d\d\./).waitFor();
      assert.equal(model.images.length, 1);
      assert.notEqual((await book(page, made.id)).pages[0].file, "");
      await question.getByRole("button", { name: "Do not spend" }).click();
      await panel.getByText("Drew Cat 1 only.").waitFor();
      assert.equal(model.images.length, 1);
      assert.match(model.toolResults(2)[1], /^ERROR: the user did not allow spending money/);
      assert.equal((await book(page, made.id)).pages[1].file, "");
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("stop ends a turn; conversations are renamed and deleted", async () => {
  const stopping = gate();
  const model = await toolModelStandIn([
    { calls: [["book_overview", {}]] },
    { calls: [["update_settings", { settings: { subtitle: "Never" } }]], until: stopping.until },
    { text: "Stopped as asked." },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      const { book: made, panel } = await openAssistant(page);
      await ask(panel, "Look the book over");
      await panel.locator(".live-progress .tool-step.ok", { hasText: "book_overview" }).waitFor();
      const stop = panel.getByRole("button", { name: "Stop" });
      // The model answers once the back end has the Stop: the panel says "Stopping" as soon as it is pressed.
      const stopped = page.waitForResponse((response) => response.url().includes("/__folvyn/invoke/stop_book_agent"));
      await stop.click();
      await panel.getByText("Stopping — finishing what it was in the middle of…").waitFor();
      assert.equal(await stop.isDisabled(), true);
      await stopped;
      stopping.open();
      await panel.getByText("Stopped as asked.").waitFor();
      assert.equal((await book(page, made.id)).subtitle, "");
      assert.equal(model.chats.length, 3);
      assert.equal(model.chats[2].tools, undefined, "the closing request offers no tools");

      await panel.locator(".conversation-switch").click();
      await panel.getByRole("button", { name: "New conversation", exact: true }).click();
      await panel.locator(".conversation-switch", { hasText: "New chat" }).waitFor();
      await panel.locator(".conversation-switch", { hasText: "2 chats" }).waitFor();

      // The Enter that ends a rename renames only: the open conversation and the list stay.
      await panel.locator(".conversation-switch").click();
      const rows = panel.locator(".conversation-list li");
      const earlier = rows.filter({ hasText: "Look the book over" });
      await earlier.getByRole("button", { name: "Rename this conversation" }).click();
      await panel.getByRole("textbox", { name: "Conversation name" }).fill("Overview talk");
      await panel.getByRole("textbox", { name: "Conversation name" }).press("Enter");
      await rows.filter({ hasText: "Overview talk" }).waitFor();
      await eventually(
        async () => (await invoke(page, "book_agent_sessions", { id: made.id })).some((row) => row.title === "Overview talk"),
        5000,
        "the rename",
      );
      assert.equal(await panel.locator(".conversation-switch bdi").textContent(), "New chat");
      assert.equal(await panel.locator(".conversation-list").count(), 1);
      // Escape closes the list and leaves the keyboard on its switch.
      await rows.filter({ hasText: "Overview talk" }).getByRole("button", { name: "Delete this conversation" }).focus();
      await page.keyboard.press("Escape");
      assert.equal(await panel.locator(".conversation-list").count(), 0);
      assert.equal(await panel.locator(".conversation-switch").evaluate((b) => b === document.activeElement), true);
      await panel.locator(".conversation-switch").click();
      await rows.filter({ hasText: "Overview talk" }).getByRole("button", { name: "Delete this conversation" }).click();
      await eventually(async () => (await invoke(page, "book_agent_sessions", { id: made.id })).length === 1, 5000, "the delete");
      // The list is redrawn from the delete's reply, a moment after the back end has it.
      await eventually(
        async () => (await panel.locator(".conversation-list li", { hasText: "Overview talk" }).count()) === 0,
        5000,
        "the deleted conversation leaving the list",
      );
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("a drawing that cannot be made fails without asking; Undo is offered only after a change", async () => {
  const model = await toolModelStandIn([
    { calls: [["draw_pages", { pages: ["3"] }]] },
    { text: "Cat 3 has no prompt yet." },
    { calls: [["update_settings", { settings: { subtitle: "Purring Pages" } }]] },
    { text: "Added the subtitle." },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      const { panel } = await openAssistant(page, "Cat Book", ["a cat", "a kitten", ""]);
      await ask(panel, "Draw Cat 3");
      await panel.getByText("Cat 3 has no prompt yet.").waitFor();
      assert.equal(model.images.length, 0);
      assert.equal(await panel.getByRole("alertdialog").count(), 0, "nobody is asked to pay for it");
      await panel.getByRole("button", { name: "Show 1 tool call" }).click();
      await panel.locator(".tool-step.failed", { hasText: "Cat 3: this page has no prompt yet" }).waitFor();
      assert.equal(await panel.getByRole("button", { name: "Undo this turn" }).count(), 0, "the book did not change");

      await ask(panel, "Give it a subtitle");
      await panel.getByText("Added the subtitle.").waitFor();
      assert.equal(await panel.getByRole("button", { name: "Undo this turn" }).count(), 1);
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("Stop pressed right after Send stops that turn, even before the back end has it", async () => {
  const model = await toolModelStandIn([
    { calls: [["update_settings", { settings: { subtitle: "Never" } }]] },
    { text: "Stopped before changing anything." },
  ]);
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      const { book: made, panel } = await openAssistant(page);
      // The turn reaches the back end only after its Stop has been answered.
      const held = gate();
      await page.route("**/__folvyn/invoke/book_agent_chat", async (route) => {
        await held.until;
        await route.continue();
      });
      await ask(panel, "Give it a subtitle");
      const stopped = page.waitForResponse((response) => response.url().includes("/__folvyn/invoke/stop_book_agent"));
      await panel.getByRole("button", { name: "Stop" }).click();
      await stopped;
      held.open();
      await panel.getByText("Stopped before changing anything.").waitFor();
      assert.equal((await book(page, made.id)).subtitle, "");
      assert.equal(model.chats.length, 2);
      assert.match(model.toolResults(1)[0], /^The user stopped this turn\./);
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("a turn the settings refuse shows the back end's sentence (Arabic)", () =>
  withApp({ lang: "ar" }, async ({ page, errors }) => {
    const { panel } = await openAssistant(page, "كتاب القطط");
    // A conversation without a title of its own is named in Arabic too, apart from the row that starts a new one.
    await panel.locator(".conversation-switch", { hasText: "دردشة جديدة" }).waitFor();
    await panel.locator(".conversation-switch").click();
    await panel.locator(".conversation-list").getByRole("button", { name: "محادثة جديدة", exact: true }).waitFor();
    assert.equal(await panel.locator(".conversation-switch bdi").textContent(), "دردشة جديدة");
    await page.keyboard.press("Escape");
    await invoke(page, "save_settings", { patch: { textSource: "claude-code" } });
    await ask(panel, "راجع الكتاب");
    await toastShown(page, "The assistant needs an AI text provider for tool calls.", { kind: "error" });
    assert.equal(await panel.locator("textarea").isDisabled(), false);
    await screenshot(page, "assistant-error-ar.png");
    assert.deepEqual(errors, []);
  }));

test("without a key the assistant says so before the first question, sends nothing, and leads to Settings", () =>
  withApp({}, async ({ page, errors }) => {
    await invoke(page, "save_settings", { patch: { ...settings, openaiKey: "" } });
    const plan = { title: "Keyless Book", pages: [{ name: "Cat 1", prompt: "a cat" }] };
    const { project } = await invoke(page, "create_book_from_json", { spec: {}, json: JSON.stringify(plan), styleId: null });
    await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), project.id);
    await page.reload();
    await page.locator(".book-tabs").getByRole("button", { name: "Layout" }).click();
    await page.locator(".book-header").getByRole("button", { name: "Assistant", exact: true }).click();
    const panel = page.locator(".assistant-panel");
    const notice = panel.locator(".assistant-composer .notice");
    await notice.getByText("The assistant answers through OpenAI, which needs an API key.", { exact: false }).waitFor();
    await panel.locator("textarea").fill("Review the book");
    await panel.locator("textarea").press("Enter");
    assert.equal(await panel.locator(".assistant-composer .btn-primary").isDisabled(), true);
    assert.equal(await panel.locator(".opener").first().isDisabled(), true);
    // The question stays where it was typed; nothing was asked, so the log holds no request.
    assert.equal(await panel.locator("textarea").inputValue(), "Review the book");
    assert.equal((await invoke(page, "ai_totals", { bookId: "" })).requests, 0);
    await screenshot(page, "assistant-no-key.png");

    await notice.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("heading", { name: "Settings" }).waitFor();
    assert.deepEqual(errors, []);
  }));
