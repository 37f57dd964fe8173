// Running one CUPS administration program as the administrator, when the
// scheduler refuses the person's own rights: the elevation program (pkexec,
// which shows the desktop's password prompt) is started with the program's
// absolute path and its arguments as one argument vector, never through a
// shell, with nothing on its standard input and a time limit.
//
// Rules easy to break:
//   - The arguments are the checked values themselves: nothing is quoted,
//     joined or written to a file in between.
//   - At the time limit the run is abandoned: its process group is told to
//     end, and a process that no longer answers to us (the administrator's
//     program itself) is left to finish and reaped in the background, so no
//     thread waits on it and no zombie stays.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "printing/printer_setup.h"

namespace kesto {

struct ElevatedRun {
  ElevatedEnd end = ElevatedEnd::not_started;
  int status = -1;          // exit status when it exited
  std::string output;       // standard output and error together
  std::string start_error;  // the system's message when it did not start
};

// Runs `elevator` with `command` (an absolute program path and its
// arguments) as its arguments. Standard output and error are kept (at most
// 1 MiB of them).
ElevatedRun run_elevated(const std::filesystem::path& elevator,
                         const std::vector<std::string>& command,
                         std::chrono::milliseconds time_limit);

}  // namespace kesto
