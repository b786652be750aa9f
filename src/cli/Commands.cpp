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
    Command{
        "sites", "", 0, 0, true, "The site library, in its order, with the Sites page's columns.",
        &SitesCommand,
        "Plain: one line a site, NAME, TYPE, H, F, Z and E separated by tabs. TYPE is \"Free\" or \"All\",\n"
        "then \" 32\", \" 16\" or \" 16-32\"; H, F, Z, E are Y or N: HTTP post, FTP upload, upload zipped,\n"
        "e-mail. A listed site without a settings file shows what it loads as (All 16-32, N N N N);\n"
        "the Sites page gives it no row.\n"
        "JSON: [{\"name\", \"type\", \"http\", \"ftp\", \"zip\", \"email\"}, ...], the flags true or false."},
    Command{
        "site", "NAME", 1, 1, true, "One site definition as the program loads it.", &SiteCommand,
        "NAME: matched as for app, on the site library.\n"
        "Plain: [SITE] and NAME=..., then [SETTINGS] and every key of the settings file in stored\n"
        "order, one KEY=value a line (flags 1/0; the placement as ADD_FILE_TO_ZIP, INCLUDE_IN_ZIP,\n"
        "ADDED_TEXT_BOTH), then \"[Categories1] N\", \"[Categories2] N\" and one \"[KIND] N\" for each\n"
        "script (HTTP_NEW, HTTP_UPDATE, FTP_NEW, EMAIL_NEW, EMAIL_UPDATE), each followed by exactly\n"
        "N lines. LOGIN_PASSWORD shows ******** when set, unless it is a template: a text that uses\n"
        "variables (%CONTEMAIL% for an anonymous log-on) and expands without error is shown as stored.\n"
        "JSON: {\"name\", \"SETTINGS\": {...}, \"Categories1\": [{\"line\", \"value\", \"label\"}, ...],\n"
        "\"Categories2\": [...], \"scripts\": {\"HTTP_NEW\": [lines], ...}}; numbers and flags typed."},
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
