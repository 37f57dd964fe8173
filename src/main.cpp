// Kesto POS. Until the window is in place the program prepares (creates or
// upgrades) the shop's database and reports where it lives.
#include <iostream>

#include "app/app_paths.h"
#include "app/setup.h"
#include "common/error.h"

int main() {
  kesto::AppContext app;
  try {
    app = kesto::default_app_context();
  } catch (const kesto::CommandError& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  if (const auto failure = kesto::setup_app(app)) {
    std::cerr << *failure << '\n';
    return 1;
  }
  std::cout << kesto::kProductName << ' ' << kesto::kAppVersion << ": base de datos lista en "
            << (app.data_dir / "kesto.db").string() << '\n';
  return 0;
}
