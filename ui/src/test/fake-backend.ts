// The one stand-in for the back end that every Vitest suite shares. It sits
// where the window's script handler sits, so the real `invoke` runs over it:
// arguments default to {}, a missing result reads as null, and a failure
// reaches the screen as its bare text, as it does from the real bridge.
//
// Each test starts with a fresh one (test/setup.ts): no answers, no calls, and
// every command unknown ("Command X not found", the table's own answer), so a
// test names each command its screen may call. An answer is a function of the
// call's arguments; it returns the result (or a promise of it) or throws the
// error text.

import type { CommandName } from "../shared/invoke";

export type Args = Record<string, unknown>;
export type Answer = (args: Args) => unknown;
export type Call = [cmd: string, args: Args];

// What crosses the real bridge is JSON both ways: a screen never shares an
// object with the back end, and neither may a test.
function overTheWire<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

function rejectionText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function unknownCommand(cmd: string): unknown {
  throw `Command ${cmd} not found`;
}

function createFakeBackend() {
  const answers = new Map<string, Answer>();
  let fallback: (cmd: string, args: Args) => unknown = unknownCommand;
  const calls: Call[] = [];

  async function answer(cmd: string, args: Args): Promise<unknown> {
    const own = answers.get(cmd);
    try {
      return overTheWire(await (own ? own(args) : fallback(cmd, args)));
    } catch (error) {
      throw rejectionText(error);
    }
  }

  return {
    // Every call in order, with its arguments as they were sent.
    calls,
    // The arguments of each call of one command, in order.
    argsOf(cmd: string): Args[] {
      return calls.filter(([c]) => c === cmd).map(([, args]) => args);
    },
    // The commands called, in order.
    commands(): string[] {
      return calls.map(([cmd]) => cmd);
    },
    // Only a command the page may call can be answered: a test cannot stand
    // in for a command the table does not have.
    on(cmd: CommandName, reply: Answer) {
      answers.set(cmd, reply);
      return this;
    },
    // The answer for every command without one of its own.
    otherwise(reply: (cmd: string, args: Args) => unknown) {
      fallback = reply;
      return this;
    },
    reset() {
      answers.clear();
      calls.length = 0;
      fallback = unknownCommand;
      window.webkit = {
        messageHandlers: {
          kesto: {
            postMessage(message: unknown) {
              const { cmd, args } = message as { cmd: string; args: Args };
              const sent = overTheWire(args);
              calls.push([cmd, sent]);
              return answer(cmd, sent);
            },
          },
        },
      };
    },
  };
}

export const backend = createFakeBackend();
