import { hostBackend, type Backend } from "./backend";
import type {
  ArgsParameter,
  CommandName,
  CommandReply,
  StreamCommandName,
  StreamEvent,
  StreamStart,
} from "./commands";

// The page's end of the back end's streams. The back end pushes batches of events by calling
// `window.__veltraneEvents(batch)`; this module owns that receiver and routes each stream's
// events, in order, to whoever opened it. Areas open streams here and never see the wire.
//
// A stream's first events may arrive before the reply that names its id: while a start is under
// way, events of unknown streams wait here. Events of a stream nobody opened (left over from a
// start that failed on the way back) end that stream.

/** One entry of a batch: events of one stream in order, and its end once. */
export interface WireDelivery {
  id: string;
  events: unknown[];
  end?: { error: string | null };
}

export interface StreamHandlers<E> {
  /**
   * One event, in the order the back end pushed them. A handler that needs time for what it got
   * (a terminal drawing a flood) returns a promise: no further batch comes until it settles.
   */
  event(event: E): void | Promise<void>;
  /** The stream ended: by the back end (`error` says why it failed) or after `end()`. Once. */
  end(error: string | null): void;
}

export interface Subscription {
  readonly id: string;
  /** Asks the back end to end the stream; the handlers' `end` follows once. */
  end(): Promise<void>;
}

/** Commands whose reply is a record naming the stream it opened in `stream`. */
export type StreamRecordCommandName = {
  [C in CommandName]: CommandReply<C> extends { stream: StreamStart<unknown> } ? C : never;
}[CommandName];

type RecordStreamEvent<C extends StreamRecordCommandName> =
  CommandReply<C> extends { stream: StreamStart<infer E> } ? E : never;

export interface Streams {
  open<C extends StreamCommandName>(
    cmd: C,
    handlers: StreamHandlers<StreamEvent<C>>,
    ...args: ArgsParameter<C>
  ): Promise<Subscription>;
  /** Like `open`, for a command that replies with a record naming its stream; gives the record. */
  openRecord<C extends StreamRecordCommandName>(
    cmd: C,
    handlers: StreamHandlers<RecordStreamEvent<C>>,
    ...args: ArgsParameter<C>
  ): Promise<Subscription & { reply: CommandReply<C> }>;
  /** Takes one batch from the back end; a promise when a handler asked to wait. */
  receive(batch: WireDelivery[]): void | Promise<void>;
}

export function createStreams(backend: Backend): Streams {
  const open = new Map<string, StreamHandlers<unknown>>();
  const early = new Map<string, WireDelivery[]>();
  const orphans = new Set<string>(); // asked to end, not yet ended
  let starting = 0;

  const endStream = (id: string) => backend.invoke("stream_end", { id }).then(() => undefined);
  const endOrphan = (id: string, ended: boolean) => {
    if (ended) {
      orphans.delete(id);
    } else if (!orphans.has(id)) {
      orphans.add(id);
      void endStream(id).catch(() => undefined);
    }
  };

  // Promises of handlers that asked the back end to wait.
  let waits: Promise<void>[] = [];

  const deliver = (handlers: StreamHandlers<unknown>, delivery: WireDelivery) => {
    try {
      for (const event of delivery.events) {
        const wait = handlers.event(event);
        if (wait instanceof Promise) waits.push(wait.catch(() => undefined));
      }
    } catch (failure) {
      // A handler that fails gets no more events; the stream ends with its failure.
      open.delete(delivery.id);
      void endStream(delivery.id).catch(() => undefined);
      handlers.end(failure instanceof Error ? failure.message : String(failure));
      return;
    }
    if (delivery.end !== undefined) {
      open.delete(delivery.id);
      handlers.end(delivery.end.error);
    }
  };

  const dropUnclaimed = () => {
    for (const [id, deliveries] of early) {
      endOrphan(
        id,
        deliveries.some((delivery) => delivery.end !== undefined),
      );
    }
    early.clear();
  };

  const start = async <R>(
    invoke: () => Promise<R>,
    idOf: (reply: R) => string,
    handlers: StreamHandlers<unknown>,
  ): Promise<Subscription & { reply: R }> => {
    starting += 1;
    let reply: R;
    try {
      reply = await invoke();
    } finally {
      starting -= 1;
    }
    const id = idOf(reply);
    open.set(id, handlers);
    const waiting = early.get(id) ?? [];
    early.delete(id);
    for (const delivery of waiting) {
      if (!open.has(id)) break;
      deliver(handlers, delivery);
    }
    if (starting === 0) dropUnclaimed();
    return { id, reply, end: () => endStream(id) };
  };

  return {
    async open(cmd, handlers, ...args) {
      const { id, end } = await start(
        () => backend.invoke(cmd, ...args),
        (reply) => reply as string,
        handlers as StreamHandlers<unknown>,
      );
      return { id, end };
    },
    openRecord(cmd, handlers, ...args) {
      return start(
        () => backend.invoke(cmd, ...args),
        (reply) => (reply as { stream: string }).stream,
        handlers as StreamHandlers<unknown>,
      );
    },
    receive(batch) {
      waits = [];
      for (const delivery of batch) {
        const handlers = open.get(delivery.id);
        if (handlers !== undefined) {
          deliver(handlers, delivery);
        } else if (starting > 0) {
          const waiting = early.get(delivery.id);
          if (waiting === undefined) early.set(delivery.id, [delivery]);
          else waiting.push(delivery);
        } else {
          endOrphan(delivery.id, delivery.end !== undefined);
        }
      }
      if (waits.length === 0) return undefined;
      return Promise.all(waits).then(() => undefined);
    },
  };
}

declare global {
  interface Window {
    /** The back end's entry for stream events (see createStreams). */
    __veltraneEvents?: (batch: WireDelivery[]) => void | Promise<void>;
  }
}

/** Streams of the program's window, receiving through `window.__veltraneEvents`. */
export function connectStreams(backend: Backend): Streams {
  const streams = createStreams(backend);
  if (typeof window !== "undefined") window.__veltraneEvents = (batch) => streams.receive(batch);
  return streams;
}

export const hostStreams: Streams = connectStreams(hostBackend);
