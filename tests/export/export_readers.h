// The export tests read the files back with programs nobody here wrote:
// Python's openpyxl for the workbook, Python's csv module for the CSV files,
// LibreOffice for a second opinion. Each script prints JSON.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "support/process.h"

namespace kesto::testing {

// The system's Python, which has openpyxl; never one of a developer's own.
inline constexpr const char* kPython = "/usr/bin/python3";

inline std::string script(const char* name) {
  return std::string(KESTO_EXPORT_SCRIPTS) + "/" + name;
}

inline Json run_reader(const char* name, const std::string& args, int expected_status = 0) {
  const CommandRun run = run_command(std::string(kPython) + " " + shell_quote(script(name)) + " " +
                                     args + " 2>/dev/null");
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, expected_status) << run.output;
  try {
    return Json::parse(run.output);
  } catch (const std::exception& e) {
    ADD_FAILURE() << name << " printed no JSON: " << run.output;
    return Json();
  }
}

inline Json read_xlsx(const std::filesystem::path& file) {
  return run_reader("read_xlsx.py", shell_quote(file.string()));
}

inline Json read_csv(const std::filesystem::path& file) {
  return run_reader("read_csv.py", shell_quote(file.string()));
}

// The worksheet of that title in read_xlsx's output (null when missing).
inline Json sheet_of(const Json& workbook, const std::string& title) {
  for (const Json& s : workbook)
    if (s["title"] == title) return s;
  ADD_FAILURE() << "no sheet " << title;
  return Json();
}

}  // namespace kesto::testing
