// A loopback HTTPS stand-in for the store's listing-image hosts. Its
// certificate, made when it starts, names those hosts; the test host is sent
// to it with --image-hosts-port and --image-hosts-ca while the picture
// addresses keep the real host names. Every path under /images/I/ that ends in
// ".png" answers a small picture; the requested paths are recorded.
import https from "node:https";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { pngBytes } from "./pictures.mjs";

export const imageHosts = ["m.media-amazon.com", "images-na.ssl-images-amazon.com"];

export async function imageHostStandIn() {
  const folder = await mkdtemp(path.join(tmpdir(), "folvyn-image-hosts-"));
  const key = path.join(folder, "key.pem");
  const cert = path.join(folder, "cert.pem");
  await promisify(execFile)("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
    "-subj", `/CN=${imageHosts[0]}`, "-addext", `subjectAltName=${imageHosts.map((h) => `DNS:${h}`).join(",")}`,
    "-keyout", key, "-out", cert,
  ]);
  const requests = [];
  const picture = pngBytes(60, 80, [30, 120, 200]);
  const server = https.createServer({ key: await readFile(key), cert: await readFile(cert) }, (req, res) => {
    requests.push({ host: req.headers.host, path: req.url });
    if (req.url.startsWith("/images/I/") && req.url.endsWith(".png")) {
      res.writeHead(200, { "Content-Type": "image/png" });
      res.end(picture);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    requests,
    hostArgs: ["--image-hosts-port", String(port), "--image-hosts-ca", cert],
    async close() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      await rm(folder, { recursive: true, force: true });
    },
  };
}
