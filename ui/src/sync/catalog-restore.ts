// Bringing the catalogue back from the server's last backup, for the
// first-run setup and the backup tab.
import { invoke } from "../shared/invoke";
import type { RestoreResult } from "../shared/wire.gen";

export type { RestoreResult };

export const restoreCatalog = () => invoke("restore_catalog");

// The backup tab's notice: "Se restauraron 12 productos desde "Caja 2"".
export function restoredNotice(result: RestoreResult): string {
  let text = `Se restauraron ${result.restored} productos`;
  if (result.from_terminal) text += ` desde "${result.from_terminal}"`;
  return text;
}
