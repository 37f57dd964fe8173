// The program's version as the build writes it: read from the one place it
// is kept (the project line of CMakeLists.txt), so a new version needs no
// change here.
import { readFileSync } from "node:fs";

const project = readFileSync(new URL("../../CMakeLists.txt", import.meta.url), "utf8");
const match = /project\(\s*\w+\s+VERSION\s+([0-9.]+)/.exec(project);
if (!match) throw new Error("CMakeLists.txt names no project version");

export const PROGRAM_VERSION = match[1];
