// The server exchange's calls from the interface: the health check of the
// header's pill, the backup tab's state, an upload on demand and the
// catalogue restore.
import { invoke } from "../shared/invoke";
import type { RestoreResult } from "../shared/pending-commands";
import type { ServerStatus, SyncResult, SyncState } from "../shared/wire.gen";

export type { RestoreResult, ServerStatus, SyncResult, SyncState };

export const checkServerStatus = () => invoke("server_status");
export const getSyncState = () => invoke("get_sync_state");
export const syncNow = () => invoke("sync_now");
export const restoreCatalog = () => invoke("restore_catalog");
