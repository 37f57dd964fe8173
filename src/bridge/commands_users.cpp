// Commands of the users subsystem.
#include "bridge/command_table.h"

namespace kesto {

std::span<const Command> users_commands() { return {}; }

}  // namespace kesto
