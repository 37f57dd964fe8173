import { invoke } from "./invoke";

// The program's version, asked of the window itself: a query of the shell,
// not one of the back end's commands.
export function getVersion(): Promise<string> {
  return invoke("plugin:app|version");
}
