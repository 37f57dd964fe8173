// Bringing the catalogue back from the server's last backup, for the
// first-run setup and the backup tab.
import { invoke } from "../shared/invoke";
import type { RestoreResult } from "../shared/wire.gen";

export type { RestoreResult };

export const restoreCatalog = () => invoke("restore_catalog");
