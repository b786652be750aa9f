#include "Completion.h"

#include "Commands.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

// What a word in a given place may be; the scripts ask the program itself for the names in the workspace
// the command line names, so the names are always the ones a command would find.
enum class Values { None, Apps, Companies, Sites, Files, Dirs, Choices };

Values OptionValues(const OptionSpec& option) {
    if (option.value.empty()) {
        return Values::None;
    }
    if (option.name == "--app") {
        return Values::Apps;
    }
    if (option.name == "--site") {
        return Values::Sites;
    }
    if (option.value == "FILE" || option.value == "ZIP") {
        return Values::Files;
    }
    if (option.value == "DIR") {
        return Values::Dirs;
    }
    if (option.value.find('|') != std::string_view::npos) {
        return Values::Choices;
    }
    return Values::None;
}

Values ArgumentValues(const Command& command) {
    if (command.max_args == 0) {
        return Values::None;
    }
    if (command.name == "app" || command.name == "set-app") {
        return Values::Apps;
    }
    if (command.name == "set-setting" || command.name == "set-secret") {
        return Values::None; // KEY=VALUE, proxy or smtp: no file names
    }
    if (command.name == "company") {
        return Values::Companies;
    }
    if (command.name == "site") {
        return Values::Sites;
    }
    return Values::Files;
}

// "3.11|4.0" -> "3.11 4.0"
std::string Choices(std::string_view value) {
    std::string words(value);
    for (char& c : words) {
        if (c == '|') {
            c = ' ';
        }
    }
    return words;
}

std::string CommandNames() {
    std::string names;
    for (const Command& command : AllCommands()) {
        names += command.name;
        names += ' ';
    }
    return names + "help";
}

// The options a command takes after its name, as one word list.
std::string OptionNames(const Command& command) {
    std::string names;
    for (const OptionSpec& option : command.options) {
        names += option.name;
        names += ' ';
    }
    if (command.json) {
        names += "--json ";
    }
    return names + "--help";
}

// The options of a command that take a value: the shell must not complete a command's word in their place.
std::vector<const OptionSpec*> ValueOptions(const Command& command) {
    std::vector<const OptionSpec*> options;
    for (const OptionSpec& option : command.options) {
        if (!option.value.empty()) {
            options.push_back(&option);
        }
    }
    return options;
}

constexpr std::string_view kGlobalOptions = "--workspace --json --help --version";

// How bash and zsh spell the same case statement: the word lists they offer, and how an arm ends.
struct CaseShell {
    std::string_view prev;      // the previous word, as the case tests it
    std::string_view offer;     // offers the words that follow
    std::string_view quote;     // around those words
    std::string_view done;      // ends an arm that offered
    std::string_view is_option; // the test that the word typed so far is an option
    std::string_view files;
    std::string_view dirs;
};

constexpr CaseShell kBash{"\"$prev\"",          "_postrix_cli_words ", "\"", "return 0", "[[ $cur == -* ]]",
                          "_postrix_cli_files", "_postrix_cli_dirs"};
constexpr CaseShell kZsh{"$prev", "compadd -- ", "", "return", "[[ $PREFIX == -* ]]", "_files", "_files -/"};

std::string ShellValues(const CaseShell& shell, Values values) {
    switch (values) {
    case Values::Apps:
        return "_postrix_cli_names apps";
    case Values::Companies:
        return "_postrix_cli_names companies";
    case Values::Sites:
        return "_postrix_cli_names sites";
    case Values::Files:
        return std::string(shell.files);
    case Values::Dirs:
        return std::string(shell.dirs);
    case Values::None:
    case Values::Choices:
        break;
    }
    return "return 0"; // nothing to offer
}

// One arm per command: the values of an option that takes one, else the command's options or arguments.
void PrintCommandArms(std::ostream& out, const CaseShell& shell) {
    for (const Command& command : AllCommands()) {
        out << "    " << command.name << ")\n        case " << shell.prev << " in\n";
        for (const OptionSpec* option : ValueOptions(command)) {
            Values const values = OptionValues(*option);
            out << "        " << option->name << ") ";
            if (values == Values::Choices) {
                out << shell.offer << shell.quote << Choices(option->value) << shell.quote;
            } else {
                out << ShellValues(shell, values);
            }
            out << "; " << shell.done << " ;;\n";
        }
        out << "        esac\n"
            << "        if " << shell.is_option << "; then\n"
            << "            " << shell.offer << shell.quote << OptionNames(command) << shell.quote << '\n';
        Values const args = ArgumentValues(command);
        if (args != Values::None) {
            out << "        else\n            " << ShellValues(shell, args) << '\n';
        }
        out << "        fi\n        ;;\n";
    }
}

// ---- bash ----

void PrintBash(std::ostream& out) {
    out << R"sh(# bash completion for postrix-cli
_postrix_cli_commands=")sh"
        << CommandNames() << R"sh("

# Words of a list that begin with what is typed.
_postrix_cli_words() {
    COMPREPLY=($(compgen -W "$1" -- "$cur"))
}

# Names from the workspace the command line names, each quoted for the shell.
_postrix_cli_names() {
    local typed="${cur//\\/}" name
    typed="${typed#[\"\']}"
    local -a names=()
    if [[ $1 == sites ]]; then
        mapfile -t names < <("$_postrix_cli_program" "${_postrix_cli_ws[@]}" sites 2>/dev/null | tail -n +2 | cut -f1)
    else
        mapfile -t names < <("$_postrix_cli_program" "${_postrix_cli_ws[@]}" "$1" 2>/dev/null)
    fi
    COMPREPLY=()
    for name in "${names[@]}"; do
        if [[ $name == "$typed"* ]]; then
            COMPREPLY+=("$(printf '%q' "$name")")
        fi
    done
}

_postrix_cli_files() {
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}

_postrix_cli_dirs() {
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
}

_postrix_cli() {
    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"
    local IFS=$'\n'
    local _postrix_cli_program="${COMP_WORDS[0]}"
    local -a _postrix_cli_ws=()
    local cmd="" i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${COMP_WORDS[i]}"
        case "$word" in
        --workspace) _postrix_cli_ws=(--workspace "${COMP_WORDS[i + 1]}"); ((i++)) ;;
        --workspace=*) _postrix_cli_ws=("$word") ;;
        -*) ;;
        *) if [[ -z $cmd ]]; then cmd="$word"; fi ;;
        esac
    done
    if [[ $prev == --workspace ]]; then
        _postrix_cli_dirs
        return 0
    fi
    IFS=$' \t\n'
    case "$cmd" in
    "")
        if [[ $cur == -* ]]; then
            _postrix_cli_words ")sh"
        << kGlobalOptions << R"sh("
        else
            _postrix_cli_words "$_postrix_cli_commands"
        fi
        ;;
    help) _postrix_cli_words "$_postrix_cli_commands" ;;
)sh";
    PrintCommandArms(out, kBash);
    out << R"sh(    esac
    return 0
}
complete -F _postrix_cli postrix-cli
)sh";
}

// ---- zsh ----

void PrintZsh(std::ostream& out) {
    out << R"sh(#compdef postrix-cli
# zsh completion for postrix-cli

_postrix_cli_commands=")sh"
        << CommandNames() << R"sh("

# Names from the workspace the command line names.
_postrix_cli_names() {
    local -a names
    if [[ $1 == sites ]]; then
        names=(${(f)"$("$_postrix_cli_program" "${_postrix_cli_ws[@]}" sites 2>/dev/null | tail -n +2 | cut -f1)"})
    else
        names=(${(f)"$("$_postrix_cli_program" "${_postrix_cli_ws[@]}" $1 2>/dev/null)"})
    fi
    compadd -a names
}

_postrix_cli() {
    local _postrix_cli_program=${words[1]}
    local -a _postrix_cli_ws
    local cmd="" i word prev=${words[CURRENT-1]}
    for ((i = 2; i < CURRENT; i++)); do
        word=${words[i]}
        case $word in
        --workspace) _postrix_cli_ws=(--workspace ${words[i+1]}); ((i++)) ;;
        --workspace=*) _postrix_cli_ws=($word) ;;
        -*) ;;
        *) [[ -z $cmd ]] && cmd=$word ;;
        esac
    done
    if [[ $prev == --workspace ]]; then
        _files -/
        return
    fi
    case $cmd in
    "")
        if [[ $PREFIX == -* ]]; then
            compadd -- )sh"
        << kGlobalOptions << R"sh(
        else
            compadd -- ${=_postrix_cli_commands}
        fi
        ;;
    help) compadd -- ${=_postrix_cli_commands} ;;
)sh";
    PrintCommandArms(out, kZsh);
    out << R"sh(    esac
}

if [[ $zsh_eval_context[-1] == loadautofunc ]]; then
    _postrix_cli "$@"
else
    compdef _postrix_cli postrix-cli
fi
)sh";
}

// ---- fish ----

// A text inside fish's single quotes.
std::string FishQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

std::string FishValues(Values values, std::string_view choices) {
    switch (values) {
    case Values::Apps:
        return "-f -a '(__postrix_cli_names apps)'";
    case Values::Companies:
        return "-f -a '(__postrix_cli_names companies)'";
    case Values::Sites:
        return "-f -a '(__postrix_cli_names sites)'";
    case Values::Files:
        return "-F";
    case Values::Dirs:
        return "-f -a '(__fish_complete_directories)'";
    case Values::Choices:
        return "-f -a " + FishQuoted(Choices(choices));
    case Values::None:
        break;
    }
    return "-f";
}

void PrintFish(std::ostream& out) {
    out << R"sh(# fish completion for postrix-cli

# The command's name, the first word that is neither an option nor the workspace's folder.
function __postrix_cli_command
    set -l words (commandline -opc)
    set -e words[1]
    while set -q words[1]
        switch $words[1]
            case --workspace
                set -e words[1]
            case '-*'
            case '*'
                echo $words[1]
                return 0
        end
        set -e words[1]
    end
    return 1
end

# --workspace DIR as the command line gives it, for the names below.
function __postrix_cli_workspace
    set -l words (commandline -opc)
    for i in (seq (count $words))
        switch $words[$i]
            case --workspace
                set -l next (math $i + 1)
                if set -q words[$next]
                    echo --workspace
                    echo $words[$next]
                end
            case '--workspace=*'
                echo $words[$i]
        end
    end
end

function __postrix_cli_names
    set -l program (commandline -opc)[1]
    if test $argv[1] = sites
        $program (__postrix_cli_workspace) sites 2>/dev/null | tail -n +2 | cut -f1
    else
        $program (__postrix_cli_workspace) $argv[1] 2>/dev/null
    end
end

function __postrix_cli_is
    test "$(__postrix_cli_command)" = $argv[1]
end

complete -c postrix-cli -f
complete -c postrix-cli -n 'not __postrix_cli_command' -l workspace -r -f -a '(__fish_complete_directories)' -d 'The workspace folder'
complete -c postrix-cli -n 'not __postrix_cli_command' -l json -d 'Print JSON'
complete -c postrix-cli -n 'not __postrix_cli_command' -l version -d 'The version and the workspace in use'
complete -c postrix-cli -s h -l help -d 'Help'
complete -c postrix-cli -n 'not __postrix_cli_command' -a help -d 'A command\'s options, output and exit status in full'
complete -c postrix-cli -n '__postrix_cli_is help' -a )sh"
        << FishQuoted(CommandNames()) << "\n";
    for (const Command& command : AllCommands()) {
        std::string const when = FishQuoted("__postrix_cli_is " + std::string(command.name));
        out << "complete -c postrix-cli -n 'not __postrix_cli_command' -a " << command.name << " -d "
            << FishQuoted(command.summary) << '\n';
        for (const OptionSpec& option : command.options) {
            // "--app" is a long option to fish, "-o" a short one.
            bool const long_option = option.name.starts_with("--");
            out << "complete -c postrix-cli -n " << when << (long_option ? " -l " : " -s ")
                << option.name.substr(long_option ? 2 : 1);
            if (!option.value.empty()) {
                out << " -r " << FishValues(OptionValues(option), option.value);
            }
            out << '\n';
        }
        if (command.json) {
            out << "complete -c postrix-cli -n " << when << " -l json\n";
        }
        Values const args = ArgumentValues(command);
        if (args != Values::None) {
            out << "complete -c postrix-cli -n " << when << ' ' << FishValues(args, {}) << '\n';
        }
    }
}

} // namespace

bool PrintCompletion(std::ostream& out, std::string_view shell) {
    if (shell == "bash") {
        PrintBash(out);
    } else if (shell == "zsh") {
        PrintZsh(out);
    } else if (shell == "fish") {
        PrintFish(out);
    } else {
        return false;
    }
    return true;
}

} // namespace postrix
