// Commands of the catalog subsystem.
#include "bridge/command_table.h"

namespace kesto {

std::span<const Command> catalog_commands() { return {}; }

}  // namespace kesto
