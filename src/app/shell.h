// app/: the program on top of everything: start-up, the window, the
// embedded page and the per-user folders. Only this folder knows GTK.
//
// Start-up of the program: options, the data folder, the setup hook, the
// window and the command bridge between them.
#pragma once

namespace kesto {

// Runs the program until its window is closed; returns the exit code.
//   kesto-pos [--data DIR] [--automation] [--inspector]
// --data (or KESTO_DATA_DIR) runs on another data folder (tests, support);
// --automation lets WebDriver drive the window (tests only); --inspector
// (or KESTO_INSPECTOR=1) turns the web inspector on for a developer. Test
// builds also take --server URL (a loopback address) and --server-ca FILE.
// The server exchange's background loop runs from the window's start until
// it closes.
int run(int argc, char** argv);

}  // namespace kesto
