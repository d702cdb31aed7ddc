// The page's end of a language server's JSON-RPC: ids, the requests waiting for their answers,
// cancellation, and the server's own requests, each of which gets exactly one answer.

export interface RpcErrorObject {
  code: number;
  message: string;
  data?: unknown;
}

/** One JSON-RPC message as it travels to or from a server. */
export interface RpcMessage {
  jsonrpc: "2.0";
  id?: number | string | null;
  method?: string;
  params?: unknown;
  result?: unknown;
  error?: RpcErrorObject;
}

export const METHOD_NOT_FOUND = -32601;
export const INTERNAL_ERROR = -32603;
export const REQUEST_CANCELLED = -32800;

/** A server's error answer, or the client's own end of a request (cancelled, restarted). */
export class RpcError extends Error {
  constructor(
    readonly code: number,
    message: string,
  ) {
    super(message);
  }
}

/** The shape of Monaco's CancellationToken, which providers hand over. */
export interface CancelToken {
  readonly isCancellationRequested: boolean;
  onCancellationRequested(listener: () => void): { dispose(): void };
}

/** What the server asks of the client: the answer's result, or an RpcError. */
export type ServerRequestHandler = (method: string, params: unknown) => unknown;

export interface RpcClientOptions {
  send(message: RpcMessage): void;
  onRequest?: ServerRequestHandler;
  onNotification?(method: string, params: unknown): void;
}

export interface RpcClient {
  /** Sends a request; its answer's result, or RpcError. A fired token sends $/cancelRequest. */
  request<R = unknown>(method: string, params: unknown, token?: CancelToken): Promise<R>;
  notify(method: string, params: unknown): void;
  /** One message from the server. */
  receive(message: unknown): void;
  /** Ends every waiting request with an RpcError (the server went away); ids go on counting. */
  reset(reason: string): void;
  /** How many requests wait for an answer. */
  pending(): number;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function createRpcClient(options: RpcClientOptions): RpcClient {
  let nextId = 1;
  const waiting = new Map<
    number,
    { resolve(value: unknown): void; reject(error: RpcError): void; stop(): void }
  >();

  const answer = (id: number | string, outcome: { result: unknown } | { error: RpcErrorObject }) =>
    options.send({ jsonrpc: "2.0", id, ...outcome });

  const answerRequest = (id: number | string, method: string, params: unknown) => {
    const fail = (failure: unknown) =>
      answer(id, {
        error:
          failure instanceof RpcError
            ? { code: failure.code, message: failure.message }
            : { code: INTERNAL_ERROR, message: String(failure) },
      });
    let outcome: unknown;
    try {
      outcome = (options.onRequest ?? defaultServerRequest)(method, params);
    } catch (failure) {
      fail(failure);
      return;
    }
    if (outcome instanceof Promise) {
      outcome.then((result) => answer(id, { result: result ?? null }), fail);
    } else {
      answer(id, { result: outcome ?? null });
    }
  };

  return {
    request<R>(method: string, params: unknown, token?: CancelToken): Promise<R> {
      if (token?.isCancellationRequested === true) {
        return Promise.reject(new RpcError(REQUEST_CANCELLED, "cancelled"));
      }
      const id = nextId++;
      return new Promise<R>((resolve, reject) => {
        const listener = token?.onCancellationRequested(() => {
          if (!waiting.has(id)) return;
          waiting.delete(id);
          options.send({ jsonrpc: "2.0", method: "$/cancelRequest", params: { id } });
          reject(new RpcError(REQUEST_CANCELLED, "cancelled"));
        });
        waiting.set(id, {
          resolve: resolve as (value: unknown) => void,
          reject,
          stop: () => listener?.dispose(),
        });
        options.send({ jsonrpc: "2.0", id, method, params });
      });
    },
    notify(method, params) {
      options.send({ jsonrpc: "2.0", method, params });
    },
    receive(message) {
      if (!isObject(message)) return;
      const { id, method } = message;
      if (typeof method === "string") {
        if (typeof id === "number" || typeof id === "string")
          answerRequest(id, method, message.params);
        else options.onNotification?.(method, message.params);
        return;
      }
      if (typeof id !== "number") return;
      const entry = waiting.get(id);
      if (entry === undefined) return; // cancelled, or from before a restart
      waiting.delete(id);
      entry.stop();
      const error = message.error;
      if (isObject(error)) {
        entry.reject(
          new RpcError(
            typeof error.code === "number" ? error.code : INTERNAL_ERROR,
            typeof error.message === "string" ? error.message : "error",
          ),
        );
      } else {
        entry.resolve(message.result ?? null);
      }
    },
    reset(reason) {
      const entries = [...waiting.values()];
      waiting.clear();
      for (const entry of entries) {
        entry.stop();
        entry.reject(new RpcError(REQUEST_CANCELLED, reason));
      }
    },
    pending: () => waiting.size,
  };
}

/**
 * Sensible answers to what servers commonly ask: no settings of our own for any section, progress
 * and dynamic registrations taken (the client asks for everything it supports up front), messages
 * with actions left unanswered; anything else is a method we do not have.
 */
export function defaultServerRequest(method: string, params: unknown): unknown {
  switch (method) {
    case "workspace/configuration": {
      const items = isObject(params) && Array.isArray(params.items) ? params.items : [];
      return items.map(() => null);
    }
    case "window/workDoneProgress/create":
    case "client/registerCapability":
    case "client/unregisterCapability":
    case "window/showMessageRequest":
    case "workspace/codeLens/refresh":
    case "workspace/semanticTokens/refresh":
    case "workspace/inlayHint/refresh":
    case "workspace/diagnostic/refresh":
      return null;
    case "workspace/applyEdit":
      return { applied: false, failureReason: "Edits from the server are not applied" };
    default:
      throw new RpcError(METHOD_NOT_FOUND, `Unhandled method ${method}`);
  }
}
