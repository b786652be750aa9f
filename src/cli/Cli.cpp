#include "Cli.h"

#include "Commands.h"
#include "Completion.h"

#include "core/ports/Messages.h"
#include "core/workspace/WorkspaceLocation.h"

#include <algorithm>
#include <array>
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
    bool version = false;
    bool man = false; // the manual page, written by the build from the same table as the help
    std::optional<std::string> completion; // a shell's completion script, written by the build likewise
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
        if (option.repeats) {
            shown += "...";
        }
        text += option.required ? " " + shown : " [" + shown + "]";
    }
    if (command.json) {
        text += " [--json]";
    }
    return text;
}

constexpr std::string_view kHelpHeading = "help COMMAND";

struct GlobalOption {
    std::string_view name;
    std::string_view text;
};

// The options before the command, as the help and the manual page list them.
constexpr std::array kGlobalOptions = {
    GlobalOption{"--workspace DIR",
                 "The workspace folder (default: the folder of this program for a portable copy,\n"
                 "else $XDG_DATA_HOME/Postrix, made with the shipped data on first use)."},
    GlobalOption{"--json", "Print JSON (an object, or an array for a list) instead of lines of text. Every\n"
                           "object carries \"schema\": 1, the version of its layout; dates are ISO 8601."},
    GlobalOption{"-h, --help", "Show this help, or after a command that command's help."},
    GlobalOption{"--version", "Show the version and the workspace in use (portable, installed or chosen)."},
};

constexpr std::string_view kDescription = "Reads a Postrix workspace without opening the program's window.";

// The short help: one line a command; each command's options and output are in its own help.
void PrintOverview(std::ostream& out) {
    out << "Usage: " << kProgram << " [--workspace DIR] COMMAND [ARGS] [--json]\n\n"
        << kDescription << "\n\n"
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
    out << "\nOptions:\n";
    for (const GlobalOption& option : kGlobalOptions) {
        std::string text(option.text);
        // A text's further lines line up under its first.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            text.insert(at + 1, std::string(19, ' '));
        }
        out << "  " << option.name << std::string(17 - option.name.size(), ' ') << text << '\n';
    }
    out << "\nRun '" << kProgram << " help COMMAND' or '" << kProgram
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

// Text for the manual page's roff: a backslash printed as itself, a line never taken for a request, and
// the dashes of options as the minus signs a reader can type.
std::string Roff(std::string_view text, bool dashes = false) {
    std::string out;
    bool line_start = true;
    for (char const c : text) {
        if (line_start && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && dashes) {
            out += "\\-";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// The manual page: the same synopses, summaries, details and options as the help prints.
void PrintManPage(std::ostream& out) {
    out << ".TH POSTRIX-CLI 1 \"\" \"" << msg::kMainCaption << "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << kProgram << " \\- " << Roff(kDescription) << '\n'
        << ".SH SYNOPSIS\n"
        << ".B " << kProgram << "\n"
        << Roff("[--workspace DIR] COMMAND [ARGS] [--json]", true) << '\n'
        << ".SH DESCRIPTION\n"
        << Roff(kDescription) << '\n'
        << ".SH OPTIONS\n";
    for (const GlobalOption& option : kGlobalOptions) {
        out << ".TP\n.B " << Roff(option.name, true) << '\n' << Roff(option.text) << '\n';
    }
    out << ".SH COMMANDS\n";
    for (const Command& command : AllCommands()) {
        out << ".TP\n.B " << Roff(Synopsis(command), true) << '\n' << Roff(command.summary) << '\n';
        if (!command.details.empty()) {
            // Line for line as the command's help shows it: the details are laid out in columns.
            out << ".sp\n.nf\n" << Roff(command.details) << "\n.fi\n";
        }
    }
    out << ".TP\n.B " << Roff(kHelpHeading, true)
        << "\nA command's options, output and exit status in full.\n"
        << ".SH EXIT STATUS\n"
        << "0: done; 1: the command could not do its job; 2: the command line was wrong;\n"
        << "3: expand: the text did not expand.\n"
        << ".SH ENVIRONMENT\n"
        << ".TP\n.B XDG_DATA_HOME\n"
        << "An installed copy keeps its workspace in Postrix below it (default ~/.local/share).\n";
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
    if (!option->repeats && options.named.contains(name)) {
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
        } else if (arg == "--man") {
            options.man = true;
        } else if (arg == "--completion") {
            if (i + 1 >= argc) {
                throw UsageError{"--completion needs bash, zsh or fish"};
            }
            options.completion = argv[++i];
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
            // Checked after the command's own options: a command may have a --version of its own.
            if (arg != "--version") {
                throw UsageError{"unknown option '" + std::string(arg) + "'"};
            }
            options.version = true;
        }
    }
    return options;
}

int ReportUsage(std::ostream& err, const UsageError& error) {
    err << kProgram << ": " << error.what() << "\nTry '" << kProgram << " --help'.\n";
    return kExitUsage;
}

// The folder the program file lies in, where a portable copy keeps its workspace.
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
        if (options.man) {
            PrintManPage(out);
            return kExitOk;
        }
        if (options.completion) {
            if (!PrintCompletion(out, *options.completion)) {
                throw UsageError{"--completion needs bash, zsh or fish"};
            }
            return kExitOk;
        }
        if (PrintAskedHelp(out, options)) {
            return kExitOk;
        }
        if (!options.version) {
            command = &Resolve(options);
        }
    } catch (const UsageError& e) {
        return ReportUsage(err, e);
    }

    WorkspaceLocation const location =
        LocateWorkspace({ProgramFolder(argv[0]), options.workspace, UserDataHome(),
                         std::filesystem::path(POSTRIX_SOURCE_DATA_DIR)});
    if (options.version) {
        out << msg::kMainCaption << '\n' << DescribeWorkspace(location) << '\n';
        return kExitOk;
    }
    // An installed copy's workspace is the user's own and is made on first use, as the program makes it;
    // a folder given with --workspace is never made by a command that may only read.
    if (location.mode == WorkspaceMode::Installed && !PrepareWorkspace(location)) {
        err << kProgram << ": the workspace folder " << location.root << " cannot be made\n";
        return kExitFailure;
    }
    auto const& workspace = location.root;
    // Reading must never make a chosen workspace appear, so a wrong path is refused here rather than created.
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
