/*
 * Assembles the script that puts window.folvyn into a page, in two variants that share the
 * captured references and the API and differ in the transport between them. Each variant is one
 * function run at once, so its pieces share a scope and can use each other's names. A call goes
 * through invoke or service to the transport's send or sendBytes, and the reply's text returns
 * through settle, which yields the value or throws the error. Events run the other way, from
 * startEvents through deliver to the registered listeners.
 */
#include "shell_core/bridge.hpp"

namespace folvyn::shell_core {

namespace {

// What the bridge calls after the page's scripts have started: the page can
// replace any global or prototype method, so the script takes its own
// references while it runs first, and never calls through the page's.
constexpr std::string_view captured_script = R"JS(
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const apply = Reflect.apply;
  const slice = String.prototype.slice;
)JS";

// The API of window.folvyn, shared by both transports. The transport part
// defines `send(message)` (a Promise of the reply envelope's text) and
// `startEvents()`; see docs/bridge.md for the contract.
constexpr std::string_view api_script = R"JS(
  if (window.folvyn) return;
  const listeners = new Map();
  // The step a command made in a book, by the value it answered.
  const steps = new WeakMap();
  const settle = (text) => {
    const reply = parse(text);
    if (!reply.ok) throw reply.error;
    if (reply.step && reply.value !== null && typeof reply.value === "object") steps.set(reply.value, reply.step);
    return reply.value;
  };
  const stepOf = (value) => (value !== null && typeof value === "object" ? steps.get(value) : undefined);
  const toBase64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const deliver = (event, payloadText) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    let payload = null;
    try { payload = parse(payloadText); } catch (e) { payload = payloadText; }
    for (const handler of [...handlers]) {
      try { handler(payload, event); } catch (e) { console.error(e); }
    }
  };
  const invoke = (name, args) => {
    if (args instanceof ArrayBuffer) args = new Uint8Array(args);
    if (ArrayBuffer.isView(args))
      return sendBytes(String(name), new Uint8Array(args.buffer, args.byteOffset, args.byteLength)).then(settle);
    return send({ kind: "invoke", name: String(name), args: args === undefined ? {} : args }).then(settle);
  };
  const service = (name, operation, args) =>
    send({ kind: "service", service: String(name), operation: String(operation), args: args === undefined ? {} : args }).then(settle);
  const listen = (event, handler) => {
    event = String(event);
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (payload, name) => handler(payload, name);
    listeners.get(event).add(entry);
    return () => { const set = listeners.get(event); if (set) set.delete(entry); };
  };
  const api = Object.freeze({
    invoke, listen, service, assetUrl, stepOf,
    dialog: Object.freeze({
      open: (options) => service("dialog", "open", options || {}),
      save: (options) => service("dialog", "save", options || {}),
      folder: (options) => service("dialog", "open", Object.assign({}, options || {}, { directory: true, multiple: false })),
      message: (text, options) => service("dialog", "message", Object.assign({}, options || {}, { text: String(text) })).then(() => undefined),
      confirm: (text, options) => service("dialog", "confirm", Object.assign({}, options || {}, { text: String(text) })),
    }),
    opener: Object.freeze({
      openUrl: (url) => service("opener", "open_url", { url: String(url) }).then(() => undefined),
      openPath: (path) => service("opener", "open_path", { path: String(path) }).then(() => undefined),
      revealItemInDir: (path) => service("opener", "reveal_item_in_dir", { path: String(path) }).then(() => undefined),
    }),
  });
  Object.defineProperty(window, "folvyn", { value: api, writable: false, configurable: false, enumerable: false });
  startEvents(deliver);
)JS";

// The key never goes into an object the page could reach through a setter
// or a toJSON: the message text is the key's own prefix joined to the
// message's text.
constexpr std::string_view window_transport = R"JS(
  const handler = window.webkit.messageHandlers.folvyn;
  const postMessage = handler.postMessage;
  const keyPrefix = '{"key":' + stringify(KEY) + ",";
  const send = (message) =>
    apply(postMessage, handler, [keyPrefix + apply(slice, stringify(message), [1])]).then(String);
  const sendBytes = (name, bytes) => send({ kind: "invoke", name, bytes: toBase64(bytes) });
  const assetUrl = (path) => "asset://localhost/" + encodeURIComponent(String(path));
  const startEvents = (deliver) => {
    Object.defineProperty(window, "__folvynDeliver", { value: deliver, writable: false, configurable: false, enumerable: false });
  };
)JS";

// Calls become POSTs with the name in the route, and bytes travel as a raw body instead of base64.
// Events come over one EventSource, each message holding the event's name and its payload. The
// limit 21845 is 65536 / 3 rounded down, because one UTF-16 unit takes at most three bytes in
// UTF-8: 21844 units make at most 65532 bytes. Byte bodies go without keepalive, since only
// strings pass the test.
constexpr std::string_view testhost_transport = R"JS(
  // A save sent as the page goes away (reload, navigation) must still arrive,
  // as it does through the window's message handler: while the page is
  // leaving, requests go with keepalive, which the browser finishes after the
  // page is gone. These listeners come before the interface's own, which send
  // the last edits; keepalive bodies past 64 KiB are refused, so a text that
  // could pass that in UTF-8 goes as usual.
  let leaving = false;
  window.addEventListener("pagehide", () => { leaving = true; });
  window.addEventListener("pageshow", () => { leaving = false; });
  document.addEventListener("visibilitychange", () => { leaving = document.visibilityState === "hidden"; });
  const post = (path, body, type) =>
    fetch(path, { method: "POST", credentials: "same-origin", headers: { "Content-Type": type }, body,
      keepalive: leaving && typeof body === "string" && body.length < 21845 })
      .then((response) => response.text());
  const send = (message) => message.kind === "invoke"
    ? post("/__folvyn/invoke/" + encodeURIComponent(message.name), stringify(message.args), "application/json")
    : post("/__folvyn/service/" + encodeURIComponent(message.service) + "/" + encodeURIComponent(message.operation),
        stringify(message.args), "application/json");
  const sendBytes = (name, bytes) => post("/__folvyn/invoke/" + encodeURIComponent(name), bytes, "application/octet-stream");
  const assetUrl = (path) => location.origin + "/__folvyn/asset/" + encodeURIComponent(String(path));
  const startEvents = (deliver) => {
    const source = new EventSource("/__folvyn/events");
    source.onmessage = (message) => {
      const { event, payload } = parse(message.data);
      deliver(event, payload);
    };
  };
)JS";

} // namespace

// KEY is a constant local to the wrapping function, so page scripts have no name to read it by.
std::string window_bridge_script(std::string_view key)
{
    std::string script = "(() => {\n  const KEY = ";
    // A JSON string is also a valid JavaScript literal, so quotes or backslashes in the key cannot
    // end it early.
    append_json_string(script, key);
    // Without the message handler the script leaves quietly and window.folvyn stays undefined. The
    // test must precede the transport, which reads handler.postMessage at once and would throw.
    script +=
        ";\n  if (!window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.folvyn) return;\n";
    // The captured references come first because the transport calls stringify while it is being
    // set up, and a const cannot be read before its declaration.
    script += captured_script;
    // With key "ab", the prefix {"key":"ab", is joined to the message text without its opening
    // brace, giving {"key":"ab","kind":"invoke",...}. This relies on each message having at least
    // one member after the comma.
    script += window_transport;
    // The API goes last: it reads assetUrl and calls startEvents as it runs. If window.folvyn
    // already exists it returns first, so a second run leaves the existing listeners and delivery
    // function in place.
    script += api_script;
    script += "})();\n";
    return script;
}

// Takes no key and looks for no message handler, as this transport needs only fetch and
// EventSource.
std::string testhost_bridge_script()
{
    std::string script = "(() => {\n";
    script += captured_script;
    script += testhost_transport;
    // Running this part opens the event stream at once. Events that arrive before a listener is
    // registered are dropped, not queued.
    script += api_script;
    script += "})();\n";
    return script;
}

} // namespace folvyn::shell_core
