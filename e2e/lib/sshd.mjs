// A real sshd on the loopback for the tests, with host and user keys made here and an ssh
// configuration that names it "veltrane-test". Its sessions keep their data (the copied program)
// under the folder, through XDG_DATA_HOME sent by the client.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { freePort, makeTempDir } from "./harness.mjs";

const canConnect = (port) =>
  new Promise((resolve) => {
    const probe = net.connect({ host: "127.0.0.1", port });
    probe.on("connect", () => {
      probe.destroy();
      resolve(true);
    });
    probe.on("error", () => resolve(false));
  });

export async function startSshd() {
  const folder = makeTempDir("veltrane-e2e-sshd-");
  const file = (name) => path.join(folder, name);
  for (const key of ["host_key", "user_key"]) {
    execFileSync("ssh-keygen", [
      "-q",
      "-t",
      "ed25519",
      "-N",
      "",
      "-f",
      file(key),
    ]);
  }
  const port = await freePort();
  fs.copyFileSync(file("user_key.pub"), file("authorized_keys"));
  fs.writeFileSync(
    file("sshd_config"),
    [
      `Port ${port}`,
      "ListenAddress 127.0.0.1",
      `HostKey ${file("host_key")}`,
      `AuthorizedKeysFile ${file("authorized_keys")}`,
      "StrictModes no",
      "UsePAM no",
      "PidFile none",
      "AcceptEnv XDG_DATA_HOME",
      "PermitRootLogin prohibit-password",
      "LogLevel ERROR",
      "",
    ].join("\n"),
  );
  const hostKey = fs
    .readFileSync(file("host_key.pub"), "utf8")
    .split(" ")
    .slice(0, 2)
    .join(" ");
  fs.writeFileSync(file("known_hosts"), `[127.0.0.1]:${port} ${hostKey}\n`);
  const remoteData = file("remote-data");
  const config = (knownHosts, strict) => [
    "Host veltrane-test",
    "  HostName 127.0.0.1",
    `  Port ${port}`,
    `  IdentityFile ${file("user_key")}`,
    "  IdentitiesOnly yes",
    "  IdentityAgent none",
    `  UserKnownHostsFile ${file(knownHosts)}`,
    `  StrictHostKeyChecking ${strict}`,
    `  SetEnv XDG_DATA_HOME=${remoteData}`,
    "",
  ];
  // A host key nobody has seen yet, which ssh asks about.
  fs.writeFileSync(file("asked_known_hosts"), "");
  fs.writeFileSync(
    file("config_ask"),
    config("asked_known_hosts", "ask").join("\n"),
  );
  fs.writeFileSync(file("config"), config("known_hosts", "yes").join("\n"));
  // Privilege separation wants its folder when sshd runs as root.
  if (process.getuid?.() === 0) fs.mkdirSync("/run/sshd", { recursive: true });
  const sshd = spawn(
    "/usr/sbin/sshd",
    ["-D", "-e", "-f", file("sshd_config")],
    {
      stdio: ["ignore", "ignore", "pipe"],
    },
  );
  let said = "";
  sshd.stderr.on("data", (chunk) => (said += chunk));
  const deadline = Date.now() + 10000;
  while (!(await canConnect(port))) {
    if (Date.now() > deadline) throw new Error(`sshd did not start: ${said}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    config: file("config"),
    askingConfig: file("config_ask"),
    remoteData,
    copiedProgram: path.join(
      remoteData,
      "veltrane-studio/server/1.0.0/veltrane-studio",
    ),
    // Ends the server's side of every connection, as a dropped network would.
    endConnections() {
      const children = fs
        .readFileSync(`/proc/${sshd.pid}/task/${sshd.pid}/children`, "utf8")
        .trim()
        .split(/\s+/)
        .filter(Boolean);
      for (const pid of children) process.kill(Number(pid), "SIGKILL");
      return children.length;
    },
    stop() {
      sshd.kill();
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}
