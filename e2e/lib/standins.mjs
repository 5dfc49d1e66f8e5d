// Stand-ins on 127.0.0.1 for the outside services the program reaches: the
// OpenAI and Gemini model lists (the key test and "Load"), the Cindral relay's
// status routes and an image API that draws. Each records the requests it was sent.
import http from "node:http";
import { pngBytes } from "./pictures.mjs";

async function listen(handle) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push({ method: req.method, url: req.url, headers: req.headers });
    const reply = handle(req);
    res.writeHead(reply.status, { "Content-Type": "application/json" });
    res.end(JSON.stringify(reply.body));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/**
 * Both providers' model lists. A request carrying one of `keys` (OpenAI's
 * bearer header, Gemini's "x-goog-api-key") gets `models`; any other key is
 * refused with 401 as the providers refuse it.
 */
export function providerStandIn({ keys, models }) {
  return listen((req) => {
    const path = new URL(req.url, "http://x").pathname;
    const openai = path === "/v1/models";
    const gemini = path === "/v1beta/models";
    if (!openai && !gemini) return { status: 404, body: { error: { message: "no such route" } } };
    const key = openai ? (req.headers.authorization ?? "").replace(/^Bearer /, "") : (req.headers["x-goog-api-key"] ?? "");
    if (!keys.includes(key)) {
      return { status: 401, body: { error: { message: "Incorrect API key provided", code: 401 } } };
    }
    if (openai) return { status: 200, body: { object: "list", data: models.map((id) => ({ id, object: "model" })) } };
    return {
      status: 200,
      body: { models: models.map((id) => ({ name: `models/${id}`, supportedGenerationMethods: ["generateContent"] })) },
    };
  });
}

/** The relay's health and provider routes, offering `providers`. */
export function cindralStandIn({ providers = ["chatgpt", "gemini"] } = {}) {
  return listen((req) => {
    const path = new URL(req.url, "http://x").pathname;
    if (path === "/api/health") return { status: 200, body: { ok: true } };
    if (path === "/api/providers") return { status: 200, body: Object.fromEntries(providers.map((p) => [p, { ready: true }])) };
    return { status: 404, body: { error: "no such route" } };
  });
}

/**
 * An OpenAI-style image API: every request is answered after `delayMs` with
 * `count` plain pictures of `width` x `height` in the colour `rgb`.
 */
export async function imageStandIn(delayMs, { count = 1, width = 64, height = 64, rgb = [0, 0, 0] } = {}) {
  const requests = [];
  const picture = pngBytes(width, height, rgb).toString("base64");
  const server = http.createServer((req, res) => {
    req.resume();
    requests.push(req.url);
    setTimeout(() => {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ data: Array.from({ length: count }, () => ({ b64_json: picture })), usage: { input_tokens: 5, output_tokens: 5 } }));
    }, delayMs);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
  };
}

/**
 * An OpenAI-style model that calls tools: each chat request is answered by the
 * next entry of `script` — {calls: [[name, args], …], text} for a round of tool
 * calls, {text} for the closing answer, {status, message} for a failure — after
 * its `until` (a promise the test settles) and its `delayMs`; image requests
 * get a plain picture. A request past the end of the script is answered
 * "Done.". `chats` keeps each chat request's body.
 */
export async function toolModelStandIn(script) {
  const chats = [];
  const images = [];
  const queue = [...script];
  const picture = pngBytes(64, 64, [20, 20, 20]).toString("base64");
  const server = http.createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      const send = (status, value) => {
        res.writeHead(status, { "Content-Type": "application/json" });
        res.end(JSON.stringify(value));
      };
      if (req.url.includes("/images/")) {
        images.push(req.url);
        return send(200, { data: [{ b64_json: picture }], usage: { input_tokens: 5, output_tokens: 5 } });
      }
      chats.push(JSON.parse(body));
      const next = queue.shift() ?? { text: "Done." };
      const usage = { prompt_tokens: next.promptTokens ?? 1200, completion_tokens: 40 };
      const answer = () => {
        if (next.status) return send(next.status, { error: { message: next.message } });
        const message = { role: "assistant", content: next.text ?? "" };
        if (next.calls) {
          message.tool_calls = next.calls.map(([name, args], i) => ({
            id: `call-${chats.length}-${i}`,
            type: "function",
            function: { name, arguments: JSON.stringify(args) },
          }));
        }
        send(200, { choices: [{ message }], usage });
      };
      void Promise.resolve(next.until).then(() => setTimeout(answer, next.delayMs ?? 0));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    chats,
    images,
    /** The tool results the model was sent in chat request `index`. */
    toolResults: (index) => chats[index].messages.filter((m) => m.role === "tool").map((m) => m.content),
    close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
  };
}
