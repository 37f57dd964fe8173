// Calls the page makes that the command table does not answer.
//
// ShellQueries are questions for the window itself, answered before the
// table is looked at. PendingCommands are commands whose subsystem is not
// built yet: until it is, the table answers them "Command … not found",
// which the screens word as a failure. A test checks that none of them is
// in the table, so each leaves this list the day its subsystem lands.

export interface ShellQueries {
  "plugin:app|version": { args: Record<string, never>; result: string };
}

// None waits today.
export type PendingCommands = Record<never, never>;

export const PENDING_COMMANDS: readonly (keyof PendingCommands)[] = [];
