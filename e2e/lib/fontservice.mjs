// A stand-in on 127.0.0.1 for the web-font service: the catalogue (with its guard
// line), the CSS of one family at one weight, and the font file it points to (a
// face of the program's own cover fonts). Records the paths it was asked for.
import http from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const fontFile = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "assets", "fonts", "cover", "oregano-400.ttf");

/** `families`: [{family, category, weights}] offered by the catalogue. */
export async function fontServiceStandIn(families) {
  const bytes = await readFile(fontFile);
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    requests.push(url.pathname + url.search);
    if (url.pathname === "/metadata/fonts") {
      const list = families.map((f) => ({ family: f.family, category: f.category, fonts: Object.fromEntries(f.weights.map((w) => [w, {}])) }));
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(`)]}'\n${JSON.stringify({ familyMetadataList: list })}`);
    } else if (url.pathname === "/css2") {
      const family = (url.searchParams.get("family") ?? "").split(":")[0];
      if (!families.some((f) => f.family === family)) {
        res.writeHead(400);
        res.end();
        return;
      }
      res.writeHead(200, { "Content-Type": "text/css" });
      res.end(`@font-face {\n  src: url(http://127.0.0.1:${server.address().port}/s/file.ttf) format('truetype');\n}\n`);
    } else if (url.pathname === "/s/file.ttf") {
      res.writeHead(200, { "Content-Type": "font/ttf" });
      res.end(bytes);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
