// The interface's only way to the back end. A call goes to the window's
// script message handler, which answers once: the promise resolves with the
// command's JSON result (null when it has none) or rejects with its error
// text. Screens never listen for events from the back end; they re-read.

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

export async function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  try {
    const result = await bridge().postMessage({ cmd, args });
    return (result === undefined ? null : result) as T;
  } catch (error) {
    throw errorText(error);
  }
}
