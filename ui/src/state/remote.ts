import type { RemoteEvent, RemoteOpened } from "../services/records";
import { baseName } from "./paths";

// A folder on another machine, reached over SSH. The page keeps one notion of where the open
// folder lives: `root` is the folder's path on that machine and every view uses it as it would a
// local one; the back end sends what touches the folder there.

export interface RemoteFolder extends RemoteOpened {
  /** Whether the connection is up or being made again after a loss. */
  connection: "connected" | "reconnecting";
  /** Why it is reconnecting, in the connection's own words. */
  message: string | null;
  /** Raised by one each time the connection is made again, so views can start their streams anew. */
  reconnections: number;
}

/** What ssh asks while it connects (a password, a passphrase, a new host key). */
export interface RemoteQuestion {
  stream: string;
  id: number;
  text: string;
  /** Whether the answer is typed hidden (a password or a passphrase). */
  secret: boolean;
}

export interface RemoteState {
  /** The open folder's machine, when it is not this one. */
  remote: RemoteFolder | null;
  remoteQuestion: RemoteQuestion | null;
}

/** Whether a recent entry or a path names a folder on another machine. */
export function isRemoteUri(text: string): boolean {
  return text.startsWith("ssh://");
}

export function openedRemote(opened: RemoteOpened): RemoteFolder {
  return {
    uri: opened.uri,
    label: opened.label,
    root: opened.root,
    connection: "connected",
    message: null,
    reconnections: 0,
  };
}

/** The remote folder after an event of its connection. */
export function remoteAfterEvent(
  remote: RemoteFolder,
  event: Exclude<RemoteEvent, { question: unknown }>,
): RemoteFolder {
  if (event.state === "reconnecting") {
    return { ...remote, connection: "reconnecting", message: event.message ?? null };
  }
  if (remote.connection === "connected") return remote;
  return {
    ...remote,
    connection: "connected",
    message: null,
    reconnections: remote.reconnections + 1,
  };
}

/** What a recent entry shows: a remote folder as host:path, a local one as it is. */
export function recentLabel(entry: string): string {
  if (!isRemoteUri(entry)) return entry;
  const rest = entry.slice("ssh://".length);
  const slash = rest.indexOf("/");
  if (slash < 0) return rest;
  let path = rest.slice(slash);
  try {
    path = decodeURI(path);
  } catch {
    // Shown as written.
  }
  return `${rest.slice(0, slash)}:${path}`;
}

/** The text the "Open remote folder" prompt starts with: the first configured host, or none. */
export function remotePromptStart(hosts: readonly string[]): string {
  return hosts.length > 0 ? `ssh://${hosts[0]}/` : "ssh://";
}

/** The open folder's name as the bars show it: with its machine when that is another one. */
export function folderLabel(root: string, remote: RemoteFolder | null): string {
  return remote === null ? baseName(root) : `${remote.label}: ${baseName(root)}`;
}

/** Whether ssh asks for something typed hidden: a password or a key's passphrase. */
export function isSecretRemoteQuestion(text: string): boolean {
  return /password|passphrase|PIN/i.test(text);
}
