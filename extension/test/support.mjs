// Test fixtures: publishing bundles made the way the program makes them (and
// spoilt on purpose), and a stand-in on 127.0.0.1 for the program's hand-off
// endpoint that speaks its protocol: routes, response heads, host, origin,
// bearer-token and signature checks, signed answers, and one-time use.
import http from "node:http";
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { deflateRawSync } from "node:zlib";
import { crc32 } from "../core/bundle.mjs";
import { requestText, responseText, sign } from "../core/handoff.mjs";

/** The pairing key of the helper under test, as the program writes it into "pairing.json". */
export const pairingKey = randomBytes(32).toString("hex");

export const extensionDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const sha = (b) => createHash("sha256").update(b).digest("hex");

/** A small but real PDF of one page of the given size in points. */
export function pdf(label, width = 612, height = 792) {
  const body = `%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 ${width} ${height}]>>endobj\n% ${label}\ntrailer<</Root 1 0 R>>\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}

export function manifestFor(files, changes = {}) {
  const m = {
    book: {
      author: "Ada Inkwell",
      description: "Forty calm garden scenes to colour.",
      keywords: ["garden", "flowers", "colouring", "", "", "", ""],
      subtitle: "Forty calm scenes",
      title: "Garden Dreams",
    },
    categories: [{ navigationIds: ["1", "173508"], nodeId: "1007", path: "Arts & Photography > Architecture > Buildings > Residential" }],
    completion: { amazonComPrice: null, mode: "stop-at-pricing" },
    files: {
      cover: { bytes: files.cover.length, name: "cover.pdf", sha256: sha(files.cover) },
      interior: { bytes: files.interior.length, name: "interior.pdf", sha256: sha(files.interior) },
    },
    format: "vellora-publishing",
    print: {
      bleed: false, coverHeightIn: 11.25, coverWidthIn: 17.48, edition: "paperback", interiorPageCount: 24,
      marketplace: "amazon.com", paper: "white", trimHeightIn: 11.0, trimWidthIn: 8.5,
    },
    unresolvedCategories: [],
    version: 1,
    warnings: [],
  };
  for (const [key, value] of Object.entries(changes)) m[key] = typeof value === "function" ? value(m[key]) : value;
  return m;
}

/**
 * A ZIP of stored entries in the program's layout. `options` spoils it:
 * deflate (names deflated), comment (archive comment text).
 */
export function zip(entries, options = {}) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, raw] of entries) {
    const data = Buffer.from(raw);
    const nameBytes = Buffer.from(name, "utf8");
    const deflated = options.deflate?.includes(name);
    const stored = deflated ? deflateRawSync(data) : data;
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0, 6);
    local.writeUInt16LE(deflated ? 8 : 0, 8);
    local.writeUInt16LE(0, 10);
    local.writeUInt16LE(0x21, 12);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(stored.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    locals.push(local, nameBytes, stored);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt16LE(20, 6);
    dir.writeUInt16LE(deflated ? 8 : 0, 10);
    dir.writeUInt16LE(0x21, 14);
    dir.writeUInt32LE(crc, 16);
    dir.writeUInt32LE(stored.length, 20);
    dir.writeUInt32LE(data.length, 24);
    dir.writeUInt16LE(nameBytes.length, 28);
    dir.writeUInt32LE(offset, 42);
    central.push(dir, nameBytes);
    offset += 30 + nameBytes.length + stored.length;
  }
  const dirBytes = Buffer.concat(central);
  const comment = Buffer.from(options.comment ?? "", "utf8");
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dirBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  end.writeUInt16LE(comment.length, 20);
  return new Uint8Array(Buffer.concat([...locals, dirBytes, end, comment]));
}

/** {bytes, manifest, files}: a bundle as the program writes it. */
export function bundle({ changes = {}, files, title } = {}) {
  const f = files ?? { interior: pdf(`interior ${title ?? ""}`), cover: pdf(`cover ${title ?? ""}`, 1259, 810) };
  const manifest = manifestFor(f, title ? { ...changes, book: (b) => ({ ...b, title }) } : changes);
  const bytes = zip([
    ["publishing.json", JSON.stringify(manifest)],
    ["interior.pdf", f.interior],
    ["cover.pdf", f.cover],
  ]);
  return { bytes, manifest, files: f };
}

export function preparation(changes = {}) {
  return {
    acceptTerms: false,
    adultContent: false,
    aiDisclosure: {
      images: { extent: "One or a few AI-generated images, with minimal or no editing", tools: "ChatGPT" },
      text: { extent: "None", tools: "" },
      translations: { extent: "None", tools: "" },
    },
    aiGenerated: true,
    amazonComPrice: "",
    authorFirst: "",
    authorLast: "Ada Inkwell",
    authorizePublish: false,
    completion: "stop-at-pricing",
    finish: "matte",
    isbnChoice: "free",
    language: "english",
    largePrint: false,
    lowContent: false,
    replaceFiles: false,
    rights: "owned",
    worldwideRights: false,
    ...changes,
  };
}

/**
 * The program's hand-off endpoint: GET /vellora-helper/ (the page), GET
 * session and bundle, POST received (then it stops). `session` and `bundle`
 * may be overridden with raw handlers to misbehave. `key` is the pairing key
 * it signs with: another key makes it a server the helper was not paired
 * with; `checkSignature` false makes it answer requests it cannot check.
 * The raw handlers get a fourth argument that writes a signed answer.
 */
export async function handoffEndpoint({ session, bundleBytes, onSession, onBundle, key = pairingKey, checkSignature = true } = {}) {
  const token = randomBytes(32).toString("hex");
  const sessionBytes = Buffer.from(JSON.stringify(session));
  const page = readFileSync(path.join(extensionDir, "handoff.html"));
  const requests = [];
  let received = false;
  const head = (type, length, signature) => ({
    "Content-Type": type,
    "Content-Length": length,
    "Cache-Control": "no-store",
    "Referrer-Policy": "no-referrer",
    "X-Content-Type-Options": "nosniff",
    "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'",
    ...(signature ? { "X-Vellora-Signature": signature } : {}),
    Connection: "close",
  });
  const signed = async (target, body) => sign(key, responseText(target, `127.0.0.1:${server.address().port}`, token, sha(body)));
  const server = http.createServer(async (req, res) => {
    requests.push({ method: req.method, url: req.url, headers: req.headers });
    const answer = (status, type, body = Buffer.alloc(0), extra = {}) => {
      res.writeHead(status, { ...head(type, body.length), ...extra });
      res.end(body);
    };
    const hostText = `127.0.0.1:${server.address().port}`;
    if ((req.headers.host ?? "").trim() !== hostText) return answer(400, "text/plain");
    if (req.method === "GET" && req.url === "/vellora-helper/") return answer(200, "text/html; charset=utf-8", page);
    const origin = req.headers.origin;
    if (origin !== undefined && !(origin.trim().length === 51 && origin.trim().startsWith("chrome-extension://"))) return answer(403, "text/plain");
    if ((req.headers.authorization ?? "").trim() !== `Bearer ${token}`) return answer(403, "text/plain");
    const proof = (req.headers["x-vellora-signature"] ?? "").trim();
    // The token is right but the key is not: a helper paired with another copy of the program.
    if (checkSignature && proof !== (await sign(key, requestText(req.method, req.url, hostText, token)))) {
      return answer(403, "text/plain", undefined, { "X-Vellora-Refusal": "other-pairing" });
    }
    if (req.method === "POST" && req.url === "/vellora-helper/received") {
      answer(204, "text/plain");
      received = true;
      server.close();
      server.closeAllConnections?.();
      return;
    }
    const signedAnswer = async (type, body) => {
      res.writeHead(200, head(type, body.length, await signed(req.url, body)));
      res.end(body);
    };
    if (req.method === "GET" && req.url === "/vellora-helper/session") {
      if (onSession) return onSession(req, res, sessionBytes, signedAnswer);
      return signedAnswer("application/json", sessionBytes);
    }
    if (req.method === "GET" && req.url === "/vellora-helper/bundle") {
      if (onBundle) return onBundle(req, res, bundleBytes, signedAnswer);
      return signedAnswer("application/zip", Buffer.from(bundleBytes));
    }
    return answer(404, "text/plain");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    token,
    port,
    requests,
    get received() {
      return received;
    },
    pageUrl: `http://127.0.0.1:${port}/vellora-helper/`,
    handoffUrl: `http://127.0.0.1:${port}/vellora-helper/#${token}`,
    // Chromium may hold a speculative connection open; it must not keep the stand-in waiting.
    close: () =>
      new Promise((resolve) => {
        if (!server.listening) return resolve();
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}

export function session(prep, changes = {}) {
  return { format: "vellora-app-handoff", preparation: prep, projectId: "book-1", sessionId: randomUUID(), version: 1, ...changes };
}

/** chrome.storage.local's promise interface over a Map, for the journal tests. */
export function memoryArea() {
  const map = new Map();
  return {
    map,
    async get(keys) {
      const out = {};
      for (const k of [keys].flat()) if (map.has(k)) out[k] = structuredClone(map.get(k));
      return out;
    },
    async set(items) {
      for (const [k, v] of Object.entries(items)) map.set(k, structuredClone(v));
    },
    async remove(keys) {
      for (const k of [keys].flat()) map.delete(k);
    },
  };
}
