// The server exchange's calls from the interface: the health check of the
// header's pill, the backup tab's state and an upload on demand (the
// catalogue restore is catalog-restore.ts).
import { invoke } from "../shared/invoke";
import type { RestoreResult } from "./catalog-restore";
import type { ServerStatus, SyncResult, SyncState } from "../shared/wire.gen";

export type { RestoreResult, ServerStatus, SyncResult, SyncState };

export const checkServerStatus = () => invoke("server_status");
export const getSyncState = () => invoke("get_sync_state");
export const syncNow = () => invoke("sync_now");
