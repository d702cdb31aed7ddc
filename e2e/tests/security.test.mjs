import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { launchApp } from "../lib/harness.mjs";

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
