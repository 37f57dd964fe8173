// Kesto POS: the point-of-sale program's window.
#include "app/shell.h"

int main(int argc, char** argv) {
  return kesto::run(argc, argv);
}
