// The interface's only way to the back end. A call goes to the window's
// script message handler, which answers once: the promise resolves with the
// command's JSON result (null when it has none) or rejects with its error
// text. Screens never listen for events from the back end; they re-read.
// A long result (a busy day's sales) comes as addresses of the window's own
// scheme, the one member "$answer" of an object: its JSON text, in parts, is
// fetched from there and inflated off the page's thread, and each part
// parsed here (answer-client.ts), so the window never builds it as a value
// nor copies it through its messages.

import { fetchAnswer } from "./answer-client";
import type { Commands } from "./wire.gen";
import type { ShellQueries } from "./shell-queries";

type Bridge = { postMessage(message: unknown): Promise<unknown> };

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, Bridge | undefined> };
  }
}

const HANDLER = "kesto";

function bridge(): Bridge {
  const handler = window.webkit?.messageHandlers?.[HANDLER];
  if (!handler) throw new Error("La ventana de Kesto POS no está disponible");
  return handler;
}

// The rejection is always the error text itself, whatever shape the
// transport gave it, so screens can show it unchanged.
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// How a screen words a failure: a command's rejection is already its text;
// an error object reads as the script would print it ("Error: ...").
export function failureText(error: unknown): string {
  if (error instanceof Error) return `Error: ${error.message}`;
  return errorText(error);
}

// Every command the page may call: the back end's table (wire.gen.ts,
// written from the table's own declarations at every build) and the window's
// own queries. A name the table lacks, a misspelt key or a result read under
// the wrong field is a compile error.
export type CommandMap = Commands & ShellQueries;
export type CommandName = keyof CommandMap;
export type ArgsOf<K extends CommandName> = CommandMap[K]["args"];
export type ResultOf<K extends CommandName> = CommandMap[K]["result"];

// Commands without parameters, or with only optional ones, may be called
// without an arguments object.
type ArgsParam<K extends CommandName> =
  Record<string, never> extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];

function answerAddresses(value: unknown): string[] | undefined {
  if (typeof value !== "object" || value === null || Object.keys(value).length !== 1)
    return undefined;
  const addresses = (value as { $answer?: unknown }).$answer;
  return Array.isArray(addresses) &&
    addresses.length > 0 &&
    addresses.every((address) => typeof address === "string")
    ? addresses
    : undefined;
}

export async function invoke<K extends CommandName>(
  cmd: K,
  ...rest: ArgsParam<K>
): Promise<ResultOf<K>> {
  const args = rest[0] ?? {};
  try {
    const result = await bridge().postMessage({ cmd, args });
    const addresses = answerAddresses(result);
    if (addresses !== undefined) return (await fetchAnswer(addresses)) as ResultOf<K>;
    return (result === undefined ? null : result) as ResultOf<K>;
  } catch (error) {
    throw errorText(error);
  }
}
