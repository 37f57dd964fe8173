// Handing a file or folder to the desktop: open it with its default
// application, or show a file selected in the file manager. The Linux side
// of what a Windows program asks of Explorer.
//
// Rules easy to break:
//   - Programs are started with an argument vector, never through a shell:
//     a name holding quotes, "$", ";" or a line break is one argument.
//   - Nothing is waited for: the opener is started and left to run (GLib
//     reaps it, so no zombie stays behind).
//   - Every call to the session bus or the desktop ends within two seconds,
//     whether or not they answer: the command runs on a worker thread, and
//     a desktop that does not answer must not hold it.
#pragma once

#include <filesystem>

namespace kesto {

// Opens `target` (an absolute path): with `opener` (a program started with
// the path as its one argument) when given, else with the desktop's default
// application for it. Throws CommandError with the system's text when
// nothing could be started.
void open_with_desktop(const std::filesystem::path& target, const std::filesystem::path& opener);

// Asks the session's file manager (org.freedesktop.FileManager1.ShowItems on
// the session bus) to show `file` selected in its folder. False when there
// is no session bus or no such file manager; the caller then opens the
// folder instead.
bool show_in_file_manager(const std::filesystem::path& file);

}  // namespace kesto
