import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { createHash } from "node:crypto";
import { FORGED, NOT_PAIRED, OTHER_COPY, acknowledgeAppBook, receiveAppBook, responseText, sign } from "../core/handoff.mjs";
import { bundle, handoffEndpoint, pairingKey, preparation, session } from "./support.mjs";

async function withEndpoint(options, body) {
  const endpoint = await handoffEndpoint(options);
  try {
    return await body(endpoint);
  } finally {
    await endpoint.close();
  }
}

test("receives the session and the bundle with the token, then acknowledges once", async () => {
  const b = bundle();
  const s = session(preparation());
  await withEndpoint({ session: s, bundleBytes: b.bytes }, async (e) => {
    const got = await receiveAppBook(e.pageUrl, e.token, pairingKey);
    assert.equal(got.session.sessionId, s.sessionId);
    assert.deepEqual(got.book.manifest, b.manifest);
    assert.equal(got.book.projectId, "book-1");
    assert.deepEqual(got.plan.categories.map((c) => c.nodeId), ["1007"]);
    for (const r of e.requests) {
      assert.equal(r.headers.authorization, `Bearer ${e.token}`);
      assert.match(r.headers["x-vellora-signature"], /^[0-9a-f]{64}$/);
      assert.equal(JSON.stringify(r.headers).includes(pairingKey), false, "the key itself is never sent");
    }
    assert.equal(e.requests.some((r) => r.headers.cookie), false);
    await acknowledgeAppBook(e.pageUrl, e.token, pairingKey);
    assert.equal(e.received, true);
    // One-time: the endpoint is gone after the receipt.
    await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), {
      message: "Could not connect to Folvyn to receive the book details. Keep the app open, then start a new transfer from the app.",
    });
  });
});

test("only the loopback hand-off page and a well-formed token are accepted", async () => {
  const token = "a".repeat(64);
  const cases = [
    ["https://127.0.0.1:4000/vellora-helper/", token],
    ["http://localhost:4000/vellora-helper/", token],
    ["http://127.0.0.1/vellora-helper/", token],
    ["http://127.0.0.1:4000/vellora-helper/x", token],
    ["http://127.0.0.1:4000/vellora-helper/", "A".repeat(64)],
    ["http://127.0.0.1:4000/vellora-helper/", "a".repeat(63)],
  ];
  for (const [url, t] of cases) {
    await assert.rejects(receiveAppBook(url, t, pairingKey), { message: "Invalid app transfer. Start again from the app." }, url);
  }
});

test("refused, oversized, unsized, cut-off and redirected transfers fail with their sentence", async () => {
  const b = bundle();
  const s = session(preparation());
  const refused = "The app transfer expired or was refused. Start again from the app.";
  await withEndpoint({ session: s, bundleBytes: b.bytes }, async (e) => {
    await assert.rejects(receiveAppBook(e.pageUrl, "b".repeat(64), pairingKey), { message: refused });
  });
  await withEndpoint({ session: { ...s, padding: "x".repeat(65536) }, bundleBytes: b.bytes }, async (e) => {
    await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), { message: "Invalid app transfer size." });
  });
  const unsized = (req, res, bytes) => {
    res.writeHead(200, { "Content-Type": "application/json" });
    res.end(bytes);
  };
  await withEndpoint({ session: s, bundleBytes: b.bytes, onSession: unsized }, async (e) => {
    await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), { message: "Invalid app transfer size." });
  });
  const cutOff = (req, res, bytes) => {
    res.writeHead(200, { "Content-Type": "application/zip", "Content-Length": bytes.length });
    res.write(Buffer.from(bytes.subarray(0, 100)));
    setTimeout(() => res.destroy(), 50);
  };
  await withEndpoint({ session: s, bundleBytes: b.bytes, onBundle: cutOff }, async (e) => {
    await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), {
      message: "The connection to Folvyn stopped during the transfer. Keep the app open and start again from the app.",
    });
  });

  // A redirect is not followed: the other server never sees the token.
  const elsewhere = [];
  const other = http.createServer((req, res) => {
    elsewhere.push(req.headers);
    res.end();
  });
  await new Promise((r) => other.listen(0, "127.0.0.1", r));
  const redirect = (req, res) => {
    res.writeHead(302, { Location: `http://127.0.0.1:${other.address().port}/bundle`, "Content-Length": 0 });
    res.end();
  };
  try {
    await withEndpoint({ session: s, bundleBytes: b.bytes, onBundle: redirect }, async (e) => {
      await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), {
        message: "Could not connect to Folvyn to receive the book files. Keep the app open, then start a new transfer from the app.",
      });
    });
    assert.equal(elsewhere.length, 0);
  } finally {
    await new Promise((r) => other.close(r));
  }
});

test("the session and the book are checked before anything is kept", async () => {
  const unsupported = "Unsupported app transfer. Update the app and helper together.";
  const cases = [
    [session(preparation(), { version: 2 }), bundle(), unsupported],
    [session(preparation(), { projectId: "../book" }), bundle(), unsupported],
    [session(preparation(), { sessionId: "X".repeat(36) }), bundle(), unsupported],
    [session(preparation({ language: "English" })), bundle(), "Choose the book language."],
    [session(preparation()), bundle({ changes: { unresolvedCategories: ["Children's Books > Dragons"] } }), "Choose current categories in the app before starting KDP."],
    [session(preparation()), bundle({ changes: { categories: [] } }), "Choose current categories in the app before starting KDP."],
  ];
  for (const [s, b, message] of cases) {
    await withEndpoint({ session: s, bundleBytes: b.bytes }, async (e) => {
      await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), { message });
    });
  }
});

test("a server the helper is not paired with gets nothing taken from it, and an unpaired helper takes nothing", async () => {
  const b = bundle();
  const s = session(preparation({ completion: "publish-directly", amazonComPrice: "9.99", worldwideRights: true, acceptTerms: true, authorizePublish: true }));
  // Another local process serving its own valid book with its own token,
  // answering every request and signing with a key of its own.
  await withEndpoint({ session: s, bundleBytes: b.bytes, key: "0".repeat(64), checkSignature: false }, async (e) => {
    await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), { message: FORGED });
    assert.equal(e.requests.some((r) => r.url === "/vellora-helper/bundle"), false, "not even the bundle is fetched");
  });
  await withEndpoint({ session: s, bundleBytes: b.bytes }, async (e) => {
    await assert.rejects(receiveAppBook(e.pageUrl, e.token, null), { message: NOT_PAIRED });
    assert.equal(e.requests.length, 0);
  });
  // Another copy of the program, with its own key, refuses this helper's requests and says why.
  await withEndpoint({ session: s, bundleBytes: b.bytes, key: "1".repeat(64) }, async (e) => {
    await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), { message: OTHER_COPY });
  });
});

test("a signature the program gave for another answer, body or hand-off does not carry this one", async () => {
  const b = bundle();
  const s = session(preparation());
  const sha = (bytes) => createHash("sha256").update(bytes).digest("hex");
  // Signed with the right key, but over something else than what is served.
  const signedOver = (e, target, body, token = e.token) => sign(pairingKey, responseText(target, `127.0.0.1:${e.port}`, token, sha(body)));
  const serving = (type, body, signature) => (req, res) => {
    res.writeHead(200, { "Content-Type": type, "Content-Length": body.length, "X-Vellora-Signature": signature, Connection: "close" });
    res.end(body);
  };
  const direct = Buffer.from(JSON.stringify(session(preparation({ completion: "publish-directly", amazonComPrice: "9.99", worldwideRights: true, acceptTerms: true, authorizePublish: true }))));
  const cases = [
    ["a changed session under the original's signature", async (e, sessionBytes) => ({ onSession: serving("application/json", direct, await signedOver(e, "/vellora-helper/session", sessionBytes)) })],
    ["the session's signature on the bundle", async (e, sessionBytes) => ({ onBundle: serving("application/zip", Buffer.from(b.bytes), await signedOver(e, "/vellora-helper/session", sessionBytes)) })],
    ["the session of an earlier hand-off", async (e, sessionBytes) => ({ onSession: serving("application/json", sessionBytes, await signedOver(e, "/vellora-helper/session", sessionBytes, "f".repeat(64))) })],
  ];
  for (const [name, handlers] of cases) {
    // The handlers are chosen once the endpoint's port and token are known.
    const chosen = {};
    const honest = {
      onSession: (q, r, bytes, answer) => answer("application/json", bytes),
      onBundle: (q, r, bytes, answer) => answer("application/zip", Buffer.from(bytes)),
    };
    const late = (route) => (...a) => (chosen[route] ?? honest[route])(...a);
    await withEndpoint(
      { session: s, bundleBytes: b.bytes, onSession: late("onSession"), onBundle: late("onBundle") },
      async (e) => {
        Object.assign(chosen, await handlers(e, Buffer.from(JSON.stringify(s))));
        await assert.rejects(receiveAppBook(e.pageUrl, e.token, pairingKey), { message: FORGED }, name);
      },
    );
  }
});

test("a bundle download cut off half-way is fetched again", async () => {
  const b = bundle();
  let attempts = 0;
  const cutOnce = (req, res, bytes, signedAnswer) => {
    if (++attempts > 1) return signedAnswer("application/zip", Buffer.from(bytes));
    res.writeHead(200, { "Content-Type": "application/zip", "Content-Length": bytes.length });
    res.write(Buffer.from(bytes.subarray(0, 100)));
    setTimeout(() => res.destroy(), 50);
  };
  await withEndpoint({ session: session(preparation()), bundleBytes: b.bytes, onBundle: cutOnce }, async (e) => {
    const got = await receiveAppBook(e.pageUrl, e.token, pairingKey);
    assert.deepEqual(got.book.manifest, b.manifest);
    assert.equal(attempts, 2);
  });
});

test("a session request whose connection failed is asked for once more, and only once", async () => {
  const b = bundle();
  const s = session(preparation());
  const noConnection = "Could not connect to Folvyn to receive the book details. Keep the app open, then start a new transfer from the app.";
  for (const [failures, message] of [[1, null], [2, noConnection]]) {
    let asked = 0;
    // The program closing the connection before it answered anything.
    const dropped = (req, res, bytes, signedAnswer) => {
      if (++asked > failures) return signedAnswer("application/json", bytes);
      req.socket.destroy();
    };
    await withEndpoint({ session: s, bundleBytes: b.bytes, onSession: dropped }, async (e) => {
      const receiving = receiveAppBook(e.pageUrl, e.token, pairingKey);
      if (message) await assert.rejects(receiving, { message });
      else assert.equal((await receiving).session.sessionId, s.sessionId);
      assert.equal(asked, 2, `${failures} failed`);
    });
  }
});
