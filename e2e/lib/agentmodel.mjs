// A scripted tool-calling model on 127.0.0.1 that speaks OpenAI's chat
// completions: each request takes the next reply of the script, either tool
// calls ({calls: [{name, args}], text}) or a closing text ({content}). A reply
// with `hold: true` waits until `release()`, so a test can act while the run
// is in the middle of a round. Request bodies are recorded, parsed.
import http from "node:http";

export async function scriptedModel(script) {
  const bodies = [];
  let released = null;
  const gate = () => new Promise((resolve) => { released = resolve; });
  const server = http.createServer((req, res) => {
    let text = "";
    req.on("data", (c) => (text += c));
    req.on("end", async () => {
      const index = bodies.length;
      bodies.push(JSON.parse(text || "{}"));
      const step = script[Math.min(index, script.length - 1)];
      if (step.hold) await gate();
      const message = step.calls
        ? {
            role: "assistant",
            content: step.text ?? null,
            tool_calls: step.calls.map((call, i) => ({
              id: `call_${index}_${i}`,
              type: "function",
              function: { name: call.name, arguments: JSON.stringify(call.args) },
            })),
          }
        : { role: "assistant", content: step.content };
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ choices: [{ message }], usage: { prompt_tokens: 120, completion_tokens: 40 } }));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    bodies,
    /** Lets a held reply go. */
    release: () => released?.(),
    close: () => new Promise((resolve) => { released?.(); server.closeAllConnections(); server.close(resolve); }),
  };
}
