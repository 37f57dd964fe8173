// How the backup tab words the sync state and the outcome of its buttons.
import { formatDateTime, parseLocalDateTime } from "../shared/format";
import type { RestoreResult, SyncResult, SyncState } from "./sync-api";

// The two times of the state: "Nunca" when there is none; a stored text that
// does not read as a local date-time is shown as it is.
export function syncTime(text: string | null | undefined): string {
  if (!text) return "Nunca";
  const date = parseLocalDateTime(text);
  if (!date || Number.isNaN(date.getTime())) return text;
  try {
    return formatDateTime(date);
  } catch {
    return text;
  }
}

export function pendingTotal(state: SyncState | null): number {
  if (!state) return 0;
  return (
    state.pending_sales + state.pending_sessions + state.pending_movements + state.pending_products
  );
}

export function pendingLabel(total: number): string {
  if (total === 0) return "Nada pendiente";
  return `${total} ${total === 1 ? "registro" : "registros"}`;
}

export function pendingDetail(state: SyncState): string {
  return (
    `${state.pending_sales} ventas · ${state.pending_sessions} cortes · ` +
    `${state.pending_movements} movimientos · ${state.pending_products} productos`
  );
}

export function intervalLine(minutes: number): string {
  return (
    `Se respalda solo cada ${minutes} minutos mientras el programa está abierto. ` +
    "El botón de abajo es para cuando no quieres esperar."
  );
}

// The toast after "Respaldar ahora": the run's own message, or a fallback
// when it came empty.
export function syncToast(result: SyncResult): { ok: boolean; text: string } {
  if (result.ok) {
    return {
      ok: true,
      text:
        result.message || `Respaldo listo: ${result.sales} ventas, ${result.products} productos`,
    };
  }
  return { ok: false, text: result.message || "No se pudo respaldar" };
}

export function restoreToast(result: RestoreResult): string {
  const from = result.from_terminal ? ` desde "${result.from_terminal}"` : "";
  return `Se restauraron ${result.restored} productos${from}`;
}
