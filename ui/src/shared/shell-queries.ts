// Questions the page asks of the window itself, answered before the command
// table is looked at: they are not the back end's commands, so wire.gen.ts
// does not list them.
export interface ShellQueries {
  "plugin:app|version": { args: Record<string, never>; result: string };
}
