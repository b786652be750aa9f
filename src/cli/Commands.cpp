#include "Commands.h"

#include <array>

namespace postrix {
namespace {

// Adding a command is one row here plus its handler.
constexpr std::array kCommands = {
    Command{"settings", "", 0, 0, true, "The fourteen settings as the program reads them.", &SettingsCommand},
};

} // namespace

std::span<const Command> AllCommands() {
    return kCommands;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

} // namespace postrix
