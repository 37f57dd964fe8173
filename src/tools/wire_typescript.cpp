// kesto-wire-ts: writes the page's view of the command table, the records
// and the commands with their parameters and results, as TypeScript.
//
//   kesto-wire-ts FILE
//
// The build runs it before compiling the page, so the page is type-checked
// against the table as it is: a call to a command that does not exist, a
// misspelt key or a field read under the wrong name fails the build. FILE is
// rewritten only when its text changes, so an unchanged table rebuilds
// nothing.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bridge/command_table.h"

namespace {

constexpr const char* kPreamble =
    R"(// The back end's records and commands as the page sees them. Written by
// kesto-wire-ts from the command table's declarations at every build: do
// not edit; change the declaration in src/bridge instead.
/* eslint-disable */

// What the back end accepts for a record: a field that may be null may also
// be left out.
export type Input<T> = T extends readonly (infer U)[]
  ? Input<U>[]
  : T extends object
    ? { [K in keyof T as null extends T[K] ? never : K]: Input<T[K]> } & {
        [K in keyof T as null extends T[K] ? K : never]?: Input<T[K]>;
      }
    : T;
)";

std::string typescript() {
  kesto::WireSchema schema;
  std::string commands = "export interface Commands {\n";
  std::string names = "export const COMMAND_NAMES = [\n";
  for (const kesto::Command& c : kesto::all_commands()) {
    commands += "  " + std::string(c.name) + ": " + c.describe(c, schema) + ";\n";
    names += "  \"" + std::string(c.name) + "\",\n";
  }
  std::string out = kPreamble;
  for (const std::string& record : schema.interfaces()) out += "\n" + record;
  out += "\n" + commands + "}\n\n" + names + "] as const;\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: kesto-wire-ts ARCHIVO\n";
    return 2;
  }
  const std::string text = typescript();
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream old;
  old << in.rdbuf();
  if (in && old.str() == text) return 0;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "kesto-wire-ts: no se pudo escribir " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
