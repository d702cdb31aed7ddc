// See bench/remote.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { makeTempDir } from "../e2e/lib/harness.mjs";
import { startSshd } from "../e2e/lib/sshd.mjs";

const runs = Number(process.argv[2] ?? 7);
const program = process.env.VELTRANE_BINARY ?? "build/veltrane-studio";
const work = makeTempDir("veltrane-bench-remote-");

/** A folder of `count` small source files, 100 to a subfolder. */
function makeTree(name, count) {
  const root = path.join(work, name);
  for (let i = 0; i < count; i++) {
    const folder = path.join(root, `d${Math.floor(i / 100)}`);
    if (i % 100 === 0) fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(
      path.join(folder, `f${i}.c`),
      `// file ${i}\nint value_${i}(void) { return ${i}; }\n${i % 97 === 0 ? "/* needle */\n" : ""}`,
    );
  }
  return root;
}

/** One headless program that keeps running and takes commands on its input, one at a time. */
class Headless {
  constructor(args) {
    this.child = spawn(program, args, { stdio: ["pipe", "pipe", "pipe"] });
    this.buffer = "";
    this.waiting = [];
    this.child.stdout.on("data", (chunk) => {
      this.buffer += chunk;
      for (
        let end = this.buffer.indexOf("\n");
        end >= 0;
        end = this.buffer.indexOf("\n")
      ) {
        const line = JSON.parse(this.buffer.slice(0, end));
        this.buffer = this.buffer.slice(end + 1);
        const found = this.waiting.findIndex(({ wanted }) => wanted(line));
        if (found >= 0) this.waiting.splice(found, 1)[0].resolve(line);
      }
    });
  }
  next(wanted) {
    return new Promise((resolve) => this.waiting.push({ wanted, resolve }));
  }
  async call(invoke, args) {
    const reply = this.next((line) => line.invoked === invoke);
    this.child.stdin.write(`${JSON.stringify({ invoke, args })}\n`);
    const line = await reply;
    if ("error" in line) throw new Error(`${invoke}: ${line.error}`);
    return line.reply;
  }
  /** Search all to its summary. */
  async searchAll(root) {
    const done = this.next((line) => line.kind === "done");
    await this.call("search_all_start", {
      root,
      query: "needle",
      matchCase: false,
      wholeWord: false,
      regex: false,
    });
    return done;
  }
  end() {
    this.child.stdin.end();
    return new Promise((resolve) => this.child.on("exit", resolve));
  }
}

const time = async (run) => {
  const start = process.hrtime.bigint();
  await run();
  return Number(process.hrtime.bigint() - start) / 1e6;
};
const median = (list) =>
  [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const sshd = await startSshd();
try {
  const small = makeTree("small", 50);
  const tree10k = makeTree("tree10k", 10000);
  const tree20k = makeTree("tree20k", 20000);
  const big = path.join(work, "big.txt");
  fs.writeFileSync(
    big,
    "a line of text that is not very long at all, 64 bytes or so.\n".repeat(
      85000,
    ),
  );
  const data = path.join(work, "data");

  const openRemote = async (root) => {
    const remote = new Headless([
      `--data-dir=${data}`,
      "--invoke",
      "remote_open",
      JSON.stringify({
        uri: `ssh://veltrane-test${root}`,
        configFile: sshd.config,
      }),
    ]);
    await remote.next((line) => line.folder !== undefined);
    return remote;
  };
  const openLocal = async (root) => {
    // A folder watch keeps the program reading its input, as a window's does.
    const local = new Headless([
      "--invoke",
      "watch_folder_start",
      JSON.stringify({ root }),
    ]);
    await local.next((line) => line.ready === true);
    return local;
  };

  // The first connection copies the program to the remote; it is not counted.
  await (await openRemote(small)).end();

  const rows = [];
  const compare = async (label, measure) => {
    const remoteTimes = [];
    const localTimes = [];
    for (let i = 0; i < runs; i++) {
      remoteTimes.push(await measure("remote"));
      localTimes.push(await measure("local"));
    }
    rows.push([label, median(remoteTimes), median(localTimes)]);
  };

  await compare("open a folder (connect + list)", async (where) => {
    let program;
    const ms = await time(async () => {
      program =
        where === "remote" ? await openRemote(small) : await openLocal(small);
      await program.call("list_project", { root: small });
    });
    await program.end();
    return ms;
  });

  const remote = await openRemote(tree10k);
  const local = await openLocal(tree10k);
  const on = (where) => (where === "remote" ? remote : local);
  await on("remote").call("list_project", { root: tree10k });
  await on("local").call("list_project", { root: tree10k });
  await compare("list a 10,000-file tree", (where) =>
    time(() => on(where).call("list_project", { root: tree10k })),
  );
  await compare("open a 5 MB file", (where) =>
    time(() => on(where).call("read_text_file", { path: big })),
  );
  await compare("Search all, 20,000 files", (where) =>
    time(() => on(where).searchAll(tree20k)),
  );
  await compare("one command's round trip", (where) =>
    time(() => on(where).call("text_file_version", { path: big })),
  );
  await remote.end();
  await local.end();

  const sshTrue = [];
  for (let i = 0; i < runs; i++) {
    sshTrue.push(
      await time(() => {
        execFileSync("ssh", ["-F", sshd.config, "-T", "veltrane-test", "true"]);
      }),
    );
  }

  console.log(
    `${"".padEnd(34)}${"remote".padStart(10)}${"local".padStart(10)}${"ratio".padStart(8)}`,
  );
  for (const [label, r, l] of rows) {
    console.log(
      `${label.padEnd(34)}${r.toFixed(1).padStart(10)}${l.toFixed(1).padStart(10)}${(r / l).toFixed(2).padStart(7)}x`,
    );
  }
  const roundTrip = rows.at(-1)[1];
  console.log(
    `round trip over the connection ${roundTrip.toFixed(2)} ms; ssh host true ${median(sshTrue).toFixed(1)} ms: ${(roundTrip / median(sshTrue)).toFixed(3)}x`,
  );
} finally {
  sshd.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
