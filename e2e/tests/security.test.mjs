import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchApp, makeTempDir } from "../lib/harness.mjs";

// What the page's Content-Security-Policy refuses, seen from the page itself: each attempt is
// answered by a "securitypolicyviolation" event naming the directive that refused it.
describe("the page's security policy", () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test("comes with every response of the page", async () => {
    const policies = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const urls = ["/index.html", "/some/route", "/assets/missing-file.js",
        ...[...document.querySelectorAll("script[src]")].map((element) => element.src)];
      Promise.all(urls.map((url) => fetch(url).then((r) => r.headers.get("content-security-policy"))))
        .then(done, (error) => done(String(error)));`);
    assert.ok(Array.isArray(policies), String(policies));
    for (const policy of policies) {
      assert.match(policy, /script-src 'self';/);
      assert.match(policy, /worker-src 'self';/);
      assert.match(policy, /connect-src 'self';/);
      assert.match(policy, /frame-src 'none';/);
    }
  });

  test("refuses inline scripts, outside connections and frames", async () => {
    const seen = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const directives = [];
      document.addEventListener("securitypolicyviolation", (event) => {
        directives.push(event.effectiveDirective || event.violatedDirective);
      });
      const script = document.createElement("script");
      script.textContent = "window.__inlineScriptRan = true;";
      document.head.append(script);
      const frame = document.createElement("iframe");
      frame.src = "/index.html";
      document.body.append(frame);
      fetch("http://127.0.0.1:9/").then(() => "fetched", () => "refused").then((fetched) => {
        const wait = () => {
          if (directives.length >= 3) {
            frame.remove();
            done({ directives: [...new Set(directives)].sort(), fetched,
                   inline: window.__inlineScriptRan === true });
          } else {
            setTimeout(wait, 50);
          }
        };
        wait();
      });`);
    assert.deepEqual(seen, {
      directives: ["connect-src", "frame-src", "script-src-elem"],
      fetched: "refused",
      inline: false,
    });
  });
});

// The account service named in account.json is the one outside address the page may reach; a
// broken file leaves the policy as strict as before and reaches the page as an error text.
describe("the account service in the security policy", () => {
  let server;
  let port;
  before(async () => {
    server = http.createServer((request, response) => {
      response.writeHead(200, {
        "access-control-allow-origin": "*",
        "content-type": "text/plain",
      });
      response.end("account service");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    port = server.address().port;
  });
  after(() => server?.close());

  const fetchFrom = (app, url) =>
    app.executeAsync(`
      const done = arguments[arguments.length - 1];
      fetch(${JSON.stringify(url)}).then((r) => r.text(), () => "refused").then(done);`);

  for (const [name, file, reachable, error] of [
    [
      "a valid file",
      (p) => ({
        url: `http://127.0.0.1:${p}/`,
        publishableKey: "sb_publishable_e2e",
      }),
      true,
      null,
    ],
    [
      "a secret key",
      (p) => ({
        url: `http://127.0.0.1:${p}`,
        publishableKey: "sb_secret_e2e",
      }),
      false,
      'account.json: "publishableKey" holds a secret key; only the publishable key may be used',
    ],
    [
      "text that is not JSON",
      () => "{",
      false,
      "account.json: the file is not valid JSON (line 1, column 2)",
    ],
  ]) {
    test(`with ${name}`, async () => {
      const dataDir = makeTempDir();
      const content = file(port);
      writeFileSync(
        path.join(dataDir, "account.json"),
        typeof content === "string" ? content : JSON.stringify(content),
      );
      const app = await launchApp({ dataDir });
      try {
        const config = await app.invoke("account_config");
        assert.deepEqual(config, {
          ok: true,
          value: reachable
            ? {
                url: `http://127.0.0.1:${port}`,
                publishableKey: "sb_publishable_e2e",
                error: null,
              }
            : { url: "", publishableKey: "", error },
        });
        const policy = await app.executeAsync(`
          const done = arguments[arguments.length - 1];
          fetch("/index.html").then((r) => done(r.headers.get("content-security-policy")));`);
        const connect = reachable
          ? `connect-src 'self' http://127.0.0.1:${port};`
          : "connect-src 'self';";
        assert.ok(policy.includes(connect), policy);
        assert.equal(
          await fetchFrom(app, `http://127.0.0.1:${port}/auth/v1/health`),
          reachable ? "account service" : "refused",
        );
      } finally {
        await app.close();
      }
    });
  }
});
