// Git remotes on the loopback for the tests: `git daemon` (git://) and `git http-backend` behind
// a small HTTP server that asks for a user name and password (smart HTTP).
import { execFileSync, spawn } from "node:child_process";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import { freePort } from "./harness.mjs";

const execPath = execFileSync("git", ["--exec-path"], {
  encoding: "utf8",
}).trim();

/** Serves every repository under `base` over git://, pushes allowed. */
export async function startGitDaemon(base) {
  const port = await freePort();
  const daemon = spawn(
    "git",
    [
      "daemon",
      "--reuseaddr",
      "--export-all",
      "--enable=receive-pack",
      `--base-path=${base}`,
      "--listen=127.0.0.1",
      `--port=${port}`,
      base,
    ],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  let said = "";
  daemon.stderr.on("data", (chunk) => (said += chunk));
  // Ready once it takes connections.
  const deadline = Date.now() + 10000;
  for (;;) {
    const ready = await new Promise((resolve) => {
      const probe = net.connect({ host: "127.0.0.1", port });
      probe.on("connect", () => {
        probe.destroy();
        resolve(true);
      });
      probe.on("error", () => resolve(false));
    });
    if (ready) break;
    if (Date.now() > deadline)
      throw new Error(`git daemon did not start: ${said}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    url: (name) => `git://127.0.0.1:${port}/${name}`,
    stop: () => daemon.kill(),
  };
}

/**
 * Smart HTTP for the repositories under `base`, behind Basic authentication with one user. Every
 * attempt's user name and password are kept in `attempts`.
 */
export async function startGitHttp(base, { user, password }) {
  const attempts = [];
  const server = http.createServer((request, response) => {
    const header = request.headers.authorization ?? "";
    const given = header.startsWith("Basic ")
      ? Buffer.from(header.slice(6), "base64").toString("utf8")
      : null;
    if (given !== null) attempts.push(given);
    if (given !== `${user}:${password}`) {
      response.writeHead(401, { "WWW-Authenticate": 'Basic realm="test"' });
      response.end("authentication needed\n");
      return;
    }
    const url = new URL(request.url, "http://127.0.0.1");
    const cgi = spawn(path.join(execPath, "git-http-backend"), [], {
      env: {
        PATH: process.env.PATH,
        GIT_PROJECT_ROOT: base,
        GIT_HTTP_EXPORT_ALL: "1",
        REQUEST_METHOD: request.method,
        PATH_INFO: decodeURIComponent(url.pathname),
        QUERY_STRING: url.search.slice(1),
        CONTENT_TYPE: request.headers["content-type"] ?? "",
        REMOTE_USER: user,
        REMOTE_ADDR: "127.0.0.1",
        HTTP_CONTENT_ENCODING: request.headers["content-encoding"] ?? "",
        GIT_PROTOCOL: request.headers["git-protocol"] ?? "",
      },
      stdio: ["pipe", "pipe", "ignore"],
    });
    request.pipe(cgi.stdin);
    const chunks = [];
    cgi.stdout.on("data", (chunk) => chunks.push(chunk));
    cgi.on("close", () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf("\r\n\r\n");
      const headEnd = split >= 0 ? split : all.indexOf("\n\n");
      const gap = split >= 0 ? 4 : 2;
      const head = all.subarray(0, headEnd).toString("utf8").split(/\r?\n/);
      let status = 200;
      const headers = {};
      for (const line of head) {
        const colon = line.indexOf(":");
        if (colon < 0) continue;
        const name = line.slice(0, colon).trim();
        const value = line.slice(colon + 1).trim();
        if (name.toLowerCase() === "status")
          status = Number.parseInt(value, 10);
        else headers[name] = value;
      }
      response.writeHead(status, headers);
      response.end(all.subarray(headEnd + gap));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: (name) => `http://127.0.0.1:${port}/${name}`,
    attempts,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
