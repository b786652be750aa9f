// The commands of postrix-cli: one table, from which both the dispatch and the help text are made.
#pragma once

#include "Invocation.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace postrix {

// A command's own named option: "--app NAME" takes a value, "--update" is a flag.
struct OptionSpec {
    std::string_view name;  // with its dashes
    std::string_view value; // what the value is, for the help; empty for a flag
    bool required = false;
    bool repeats = false; // may be given more than once ("--site A --site B"), each value kept in order
};

struct Command {
    std::string_view name;
    std::string_view args;    // synopsis of the command's own arguments ("NAME"), empty for none
    std::size_t min_args = 0; // how many of them it needs
    std::size_t max_args = 0; // and how many it takes
    bool json = false;        // whether it can print JSON (--json)
    std::string_view summary; // one line for the help
    int (*run)(Invocation&) = nullptr;
    std::string_view details = {}; // further help lines ('\n' between them): layout, argument matching
    std::span<const OptionSpec> options = {};
};

// The command's named option of that exact name, or nullptr.
const OptionSpec* FindOption(const Command& command, std::string_view name);

std::span<const Command> AllCommands();

// The command of that exact name, or nullptr.
const Command* FindCommand(std::string_view name);

// Handlers, one per row of the table.
int SettingsCommand(Invocation& invocation);
int AppsCommand(Invocation& invocation);
int AppCommand(Invocation& invocation);
int CompaniesCommand(Invocation& invocation);
int CompanyCommand(Invocation& invocation);
int SitesCommand(Invocation& invocation);
int SiteCommand(Invocation& invocation);
int PreviewCommand(Invocation& invocation);
int ExpandCommand(Invocation& invocation);
int CheckScriptsCommand(Invocation& invocation);
int SelectionCommand(Invocation& invocation);
int SubmitCommand(Invocation& invocation);
int CheckCommand(Invocation& invocation);
int UpdateDataCommand(Invocation& invocation);
int ReportsCommand(Invocation& invocation);
int ImportPadCommand(Invocation& invocation);
int ExportPadCommand(Invocation& invocation);
int ExportCatalogueCommand(Invocation& invocation);
int SetAppCommand(Invocation& invocation);
int SetSettingCommand(Invocation& invocation);
int SetSecretCommand(Invocation& invocation);
int SetRowCommand(Invocation& invocation);

} // namespace postrix
