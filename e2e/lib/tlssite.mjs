// What the HTTPS stand-ins for outside sites share: a certificate made at
// test time for their host names, and the research browser the program
// starts for them, a wrapper around Debian's headless Chromium that sends
// those names to the stand-in, trusts its certificate by key hash and lets no
// other host name resolve.
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

/** A one-day certificate for `hosts` (the first is its name), and its key's SPKI hash for Chromium. */
export function testCertificate(hosts) {
  const dir = mkdtempSync(path.join(tmpdir(), "folvyn-cert-"));
  try {
    const key = path.join(dir, "key.pem");
    const cert = path.join(dir, "cert.pem");
    execFileSync("openssl", [
      "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-keyout", key, "-out", cert,
      "-subj", `/CN=${hosts[0]}`, "-addext", `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(",")}`,
    ], { stdio: "ignore" });
    const der = execFileSync("openssl", ["pkey", "-in", key, "-pubout", "-outform", "DER"]);
    return { key: readFileSync(key), cert: readFileSync(cert), spki: createHash("sha256").update(der).digest("base64") };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * Writes the wrapper at `file`: `hosts` go to the stand-in at 127.0.0.1:`port`.
 * `extra` switches come after the program's own.
 */
export function mappedChromium(file, hosts, port, spki, extra = []) {
  const rules = [...hosts.map((h) => `MAP ${h} 127.0.0.1:${port}`), "MAP * ~NOTFOUND", "EXCLUDE 127.0.0.1"].join(", ");
  writeFileSync(
    file,
    `#!/bin/sh\nexec ${process.env.FOLVYN_CHROMIUM || "/usr/bin/chromium"} --headless=new --no-sandbox --disable-gpu ` +
      `--disable-dev-shm-usage '--host-resolver-rules=${rules}' '--ignore-certificate-errors-spki-list=${spki}' "$@"` +
      `${extra.map((x) => ` '${x}'`).join("")}\n`,
  );
  chmodSync(file, 0o755);
  return file;
}
