// The page's end of the Debug Adapter Protocol: sequence numbers, the requests waiting for their
// responses, events to one listener, and an answer to every request of the adapter (the reverse
// requests `runInTerminal` and `startDebugging`, others refused). The transport carries messages
// both ways; nothing here knows the back end or the editor.

export interface DapMessage {
  seq: number;
  type: "request" | "response" | "event";
  command?: string;
  event?: string;
  request_seq?: number;
  success?: boolean;
  message?: string;
  arguments?: unknown;
  body?: unknown;
}

export class DapError extends Error {}

export interface DapHandlers {
  event(name: string, body: Record<string, unknown>): void;
  /** A request of the adapter: its response's body, or a rejection whose message is sent back. */
  reverseRequest?(command: string, args: Record<string, unknown>): Promise<unknown>;
}

export interface DapClient {
  request<T = Record<string, unknown>>(command: string, args?: unknown): Promise<T>;
  /** A message of the adapter, as the stream brought it. */
  receive(message: DapMessage): void;
  /** The adapter is gone: every waiting request fails with `reason`. */
  close(reason: string): void;
  /** How many requests wait for responses. */
  waiting(): number;
}

export function createDapClient(
  send: (message: DapMessage) => Promise<unknown>,
  handlers: DapHandlers,
): DapClient {
  let seq = 0;
  let closed: string | null = null;
  const pending = new Map<
    number,
    { command: string; resolve(body: unknown): void; reject(error: unknown): void }
  >();

  const respond = (request: DapMessage, outcome: { body?: unknown; error?: string }) => {
    const response: DapMessage = {
      seq: ++seq,
      type: "response",
      request_seq: request.seq,
      command: request.command,
      success: outcome.error === undefined,
    };
    if (outcome.error !== undefined) response.message = outcome.error;
    if (outcome.body !== undefined) response.body = outcome.body;
    void send(response).catch(() => undefined);
  };

  return {
    request<T>(command: string, args?: unknown): Promise<T> {
      if (closed !== null) return Promise.reject(new DapError(closed));
      const message: DapMessage = { seq: ++seq, type: "request", command };
      if (args !== undefined) message.arguments = args;
      return new Promise<T>((resolve, reject) => {
        pending.set(message.seq, {
          command,
          resolve: resolve as (body: unknown) => void,
          reject,
        });
        send(message).catch((error: unknown) => {
          pending.delete(message.seq);
          reject(error instanceof Error ? error : new DapError(String(error)));
        });
      });
    },
    receive(message: DapMessage) {
      if (message.type === "response") {
        const waiting = pending.get(message.request_seq ?? -1);
        if (waiting === undefined) return;
        pending.delete(message.request_seq ?? -1);
        if (message.success === true) waiting.resolve(message.body ?? {});
        else waiting.reject(new DapError(message.message ?? `${waiting.command} failed`));
      } else if (message.type === "event") {
        handlers.event(message.event ?? "", (message.body ?? {}) as Record<string, unknown>);
      } else if (message.type === "request") {
        const command = message.command ?? "";
        const args = (message.arguments ?? {}) as Record<string, unknown>;
        if (handlers.reverseRequest === undefined) {
          respond(message, { error: `${command} is not supported` });
          return;
        }
        handlers.reverseRequest(command, args).then(
          (body) => respond(message, { body }),
          (error: unknown) =>
            respond(message, { error: error instanceof Error ? error.message : String(error) }),
        );
      }
    },
    close(reason: string) {
      closed = reason;
      for (const waiting of pending.values()) waiting.reject(new DapError(reason));
      pending.clear();
    },
    waiting: () => pending.size,
  };
}
