#include "Commands.h"

#include <array>

namespace postrix {
namespace {

// Adding a command is one row here plus its handler.
constexpr std::array kCommands = {
    Command{"settings", "", 0, 0, true, "The fourteen settings as the program reads them.", &SettingsCommand},
    Command{"apps", "", 0, 0, true, "The application list, in its order.", &AppsCommand},
    Command{"app", "NAME", 1, 1, true, "One application's record as the program loads it.", &AppCommand,
            "NAME: the list entry equal to it, else the only one equal to it without regard to case.\n"
            "Plain: [COMPANY] and CONAME=..., then [APPINFO] and its keys in stored order, one KEY=value\n"
            "a line (NAME shows the listed name), then \"[longdesc] N\" and \"[NotesToReviewer] N\",\n"
            "each followed by exactly N lines of that description.\n"
            "JSON: {\"name\", \"COMPANY\": {...}, \"APPINFO\": {...}, \"longdesc\": [...], "
            "\"NotesToReviewer\": [...]}."},
    Command{"companies", "", 0, 0, true, "The company list, as stored.", &CompaniesCommand},
    Command{"company", "NAME", 1, 1, true, "One company's record as the program loads it.", &CompanyCommand,
            "NAME: matched as for app.\n"
            "Plain: [COMPANY], then its keys in stored order, one KEY=value a line; CONAME shows the\n"
            "listed name. A listed company without a record file shows empty fields.\n"
            "JSON: {\"name\", \"COMPANY\": {...}}."},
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
