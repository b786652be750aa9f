#include "Cli.h"

#include "Commands.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

constexpr std::string_view kProgram = "postrix-cli";

struct Options {
    std::optional<std::filesystem::path> workspace;
    bool json = false;
    bool help = false;
    std::optional<std::string> command;
    std::vector<std::string> args;
    NamedOptions named;
};

// The command's name and arguments, as the overview lists it.
std::string Heading(const Command& command) {
    std::string text(command.name);
    if (!command.args.empty()) {
        text += ' ';
        text += command.args;
    }
    return text;
}

// The command's whole command line: arguments, its own options (optional ones in brackets) and --json.
std::string Synopsis(const Command& command) {
    std::string text = Heading(command);
    for (const OptionSpec& option : command.options) {
        std::string shown(option.name);
        if (!option.value.empty()) {
            shown += ' ';
            shown += option.value;
        }
        text += option.required ? " " + shown : " [" + shown + "]";
    }
    if (command.json) {
        text += " [--json]";
    }
    return text;
}

constexpr std::string_view kHelpHeading = "help COMMAND";

// The short help: one line a command; each command's options and output are in its own help.
void PrintOverview(std::ostream& out) {
    out << "Usage: " << kProgram << " [--workspace DIR] COMMAND [ARGS] [--json]\n\n"
        << "Reads a Postrix workspace without opening the program's window.\n\n"
        << "Commands:\n";
    std::size_t width = kHelpHeading.size();
    for (const Command& command : AllCommands()) {
        width = std::max(width, Heading(command).size());
    }
    auto const line = [&out, width](std::string_view heading, std::string_view summary) {
        out << "  " << heading << std::string(width - heading.size() + 2, ' ') << summary << '\n';
    };
    for (const Command& command : AllCommands()) {
        line(Heading(command), command.summary);
    }
    line(kHelpHeading, "A command's options, output and exit status in full.");
    out << "\nOptions:\n"
        << "  --workspace DIR  The workspace folder (default: the folder of this program).\n"
        << "  --json           Print JSON (an object, or an array for a list) instead of lines of text.\n"
        << "  -h, --help       Show this help, or after a command that command's help.\n\n"
        << "Run '" << kProgram << " help COMMAND' or '" << kProgram
        << " COMMAND --help' for a command's help.\n";
}

// The full help of one command: its synopsis, what it does, its arguments and both output forms.
void PrintCommandHelp(std::ostream& out, const Command& command) {
    out << "Usage: " << kProgram << " [--workspace DIR] " << Synopsis(command) << "\n\n"
        << command.summary << '\n';
    if (!command.details.empty()) {
        out << '\n' << command.details << '\n';
    }
}

const Command& NamedCommand(const std::string& name) {
    const Command* command = FindCommand(name);
    if (command == nullptr) {
        throw UsageError{"unknown command '" + name + "'"};
    }
    return *command;
}

// "help [COMMAND]" and "COMMAND --help": true when help was asked for, and printed.
bool PrintAskedHelp(std::ostream& out, const Options& options) {
    if (options.command == "help") {
        if (options.args.size() > 1) {
            throw UsageError{"usage: " + std::string(kProgram) + " " + std::string(kHelpHeading)};
        }
        if (options.args.empty()) {
            PrintOverview(out);
        } else {
            PrintCommandHelp(out, NamedCommand(options.args.front()));
        }
        return true;
    }
    if (!options.help) {
        return false;
    }
    if (options.command) {
        PrintCommandHelp(out, NamedCommand(*options.command));
    } else {
        PrintOverview(out);
    }
    return true;
}

// One of the command's own options, given after the command's name: "--app NAME", "--app=NAME" or a flag.
// False when the command has no such option.
bool ParseNamed(Options& options, std::string_view arg, int argc, char** argv, int& i) {
    const Command* command = options.command ? FindCommand(*options.command) : nullptr;
    if (command == nullptr) {
        return false;
    }
    auto const equals = arg.find('=');
    std::string_view const name = arg.substr(0, equals);
    const OptionSpec* option = FindOption(*command, name);
    if (option == nullptr) {
        return false;
    }
    if (options.named.contains(name)) {
        throw UsageError{std::string(name) + " given twice"};
    }
    std::string value;
    if (option->value.empty()) {
        if (equals != std::string_view::npos) {
            throw UsageError{std::string(name) + " takes no value"};
        }
    } else if (equals != std::string_view::npos) {
        value = arg.substr(equals + 1);
    } else {
        if (i + 1 >= argc) {
            throw UsageError{std::string(name) + " needs " + std::string(option->value)};
        }
        // The next word is the value even when it begins with a dash: a text may.
        value = argv[++i];
    }
    options.named.emplace(name, std::move(value));
    return true;
}

Options Parse(int argc, char** argv) {
    Options options;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg = argv[i];
        if (options_done || arg.size() < 2 || arg.front() != '-') {
            if (!options.command) {
                options.command = std::string(arg);
            } else {
                options.args.emplace_back(arg);
            }
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--workspace" || arg.starts_with("--workspace=")) {
            std::string_view value;
            if (arg == "--workspace") {
                if (i + 1 >= argc) {
                    throw UsageError{"--workspace needs a folder"};
                }
                value = argv[++i];
            } else {
                value = arg.substr(std::string_view("--workspace=").size());
            }
            if (value.empty()) {
                throw UsageError{"--workspace needs a folder"};
            }
            options.workspace = std::filesystem::path(value);
        } else if (!ParseNamed(options, arg, argc, argv, i)) {
            throw UsageError{"unknown option '" + std::string(arg) + "'"};
        }
    }
    return options;
}

int ReportUsage(std::ostream& err, const UsageError& error) {
    err << kProgram << ": " << error.what() << "\nTry '" << kProgram << " --help'.\n";
    return kExitUsage;
}

// The portable layout: the workspace is the folder the program file lies in.
std::filesystem::path ProgramFolder(const char* argv0) {
    std::error_code ec;
    auto const exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return exe.parent_path();
    }
    return std::filesystem::absolute(argv0, ec).parent_path();
}

// Checks the command line against the command's row of the table.
const Command& Resolve(const Options& options) {
    if (!options.command) {
        throw UsageError{"no command given"};
    }
    const Command* command = &NamedCommand(*options.command);
    if (options.args.size() < command->min_args) {
        throw UsageError{"usage: " + std::string(kProgram) + " " + Synopsis(*command)};
    }
    if (options.args.size() > command->max_args) {
        throw UsageError{"'" + std::string(command->name) + "' does not take '" +
                         options.args[command->max_args] + "'"};
    }
    if (options.json && !command->json) {
        throw UsageError{"'" + std::string(command->name) + "' has no JSON output"};
    }
    for (const OptionSpec& option : command->options) {
        if (option.required && !options.named.contains(option.name)) {
            throw UsageError{"usage: " + std::string(kProgram) + " " + Synopsis(*command)};
        }
    }
    return *command;
}

} // namespace

int RunCli(int& argc, char** argv, std::ostream& out, std::ostream& err) {
    if (argc < 2) {
        PrintOverview(err);
        return kExitUsage;
    }
    Options options;
    const Command* command = nullptr;
    try {
        options = Parse(argc, argv);
        if (PrintAskedHelp(out, options)) {
            return kExitOk;
        }
        command = &Resolve(options);
    } catch (const UsageError& e) {
        return ReportUsage(err, e);
    }

    auto const workspace = options.workspace.value_or(ProgramFolder(argv[0]));
    // Reading must never make a workspace appear, so a wrong path is refused here rather than created.
    std::error_code ec;
    auto const status = std::filesystem::status(workspace, ec);
    if (!std::filesystem::exists(status)) {
        err << kProgram << ": the workspace folder " << workspace << " does not exist\n";
        return kExitFailure;
    }
    if (!std::filesystem::is_directory(status)) {
        err << kProgram << ": the workspace " << workspace << " is not a folder\n";
        return kExitFailure;
    }

    try {
        Invocation invocation(workspace, options.args, options.named, options.json, {out, err}, argc, argv);
        int const code = command->run(invocation);
        out.flush();
        return code;
    } catch (const UsageError& e) {
        return ReportUsage(err, e);
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << '\n';
        return kExitFailure;
    }
}

} // namespace postrix
