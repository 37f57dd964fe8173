// Opening one of the program's own modules (the picture and network
// modules): shared objects kept apart from the program so that their
// libraries are mapped only when a feature needs them. Each module exports
// one C function answering a table of function pointers whose first member
// is its layout's version.
#pragma once

#include <cstdint>
#include <string>

namespace kesto {

struct OpenedModule {
  const void* table = nullptr;
  std::string error;  // why it could not be loaded, when table is null
};

// Asks the module's entry function (the symbol's address) for its table;
// null when the table is missing or of another version.
using ModuleTableCheck = const void* (*)(void* entry_symbol, std::uint32_t version);

// Tries `file` beside the running program (the build folders, where the
// tests run too), then in the installed layout: bin/kesto-pos with
// lib/kesto-pos/ next to it. A module that loads stays open for the life of
// the process: the libraries inside keep global state (their
// initialisation, threads) that must not be unmapped under them.
OpenedModule open_module(const char* file, const char* entry, std::uint32_t version,
                         ModuleTableCheck check);

template <class Table>
struct LoadedModule {
  const Table* table = nullptr;
  std::string error;  // why it could not be loaded, when table is null
};

// `Table` has a leading `std::uint32_t version`; `entry` names a function
// `const Table* ()`.
template <class Table>
LoadedModule<Table> load_module(const char* file, const char* entry, std::uint32_t version) {
  OpenedModule opened =
      open_module(file, entry, version, [](void* symbol, std::uint32_t wanted) -> const void* {
        using EntryFn = const Table* (*)() noexcept;
        const Table* table = reinterpret_cast<EntryFn>(symbol)();
        return table != nullptr && table->version == wanted ? table : nullptr;
      });
  return {static_cast<const Table*>(opened.table), std::move(opened.error)};
}

}  // namespace kesto
