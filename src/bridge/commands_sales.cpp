// Commands of the sales subsystem.
#include "bridge/command_table.h"

namespace kesto {

std::span<const Command> sales_commands() { return {}; }

}  // namespace kesto
