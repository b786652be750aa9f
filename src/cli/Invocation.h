// What one command of postrix-cli works with: the workspace, its own arguments, the output format,
// the output streams and, on demand, the user's secret store.
#pragma once

#include "core/ports/SecretStore.h"

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

class QCoreApplication;

namespace postrix {

class KeychainSecretStore;

// Writes through to another stream, with a prefix at the start of every line.
class LinePrefixBuffer : public std::streambuf {
public:
    LinePrefixBuffer(std::ostream& target, std::string prefix);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    std::ostream& target_;
    std::string prefix_;
    bool line_start_ = true;
};

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,   // the command could not do its job (a missing workspace, a failed write)
    kExitUsage = 2,     // the command line itself was wrong
    kExitExpansion = 3, // expand: the text did not expand
};

// A command line that a command finds wrong once it looks at its options (a bad value, a missing choice):
// reported like the parser's own complaints, with the usage exit code.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command's own named options as given: the option (with its dashes) -> its value, empty for a flag. An
// option that may repeat has one entry per time it was given, in the order given.
using NamedOptions = std::multimap<std::string, std::string, std::less<>>;

class Invocation {
public:
    struct Streams {
        std::ostream& out;
        std::ostream& err;
    };

    // `argc` and `argv` are main's: Qt keeps a reference to them for as long as it runs.
    Invocation(std::filesystem::path workspace, std::vector<std::string> args, NamedOptions options,
               bool json, Streams streams, int& argc, char** argv);
    ~Invocation();
    Invocation(const Invocation&) = delete;
    Invocation& operator=(const Invocation&) = delete;

    const std::filesystem::path& workspace() const { return workspace_; }
    const std::vector<std::string>& args() const { return args_; }
    // The value of a named option, or nothing when it was not given.
    std::optional<std::string> option(std::string_view name) const;
    // Every value of an option that may repeat, in the order given.
    std::vector<std::string> values(std::string_view name) const;
    bool flag(std::string_view name) const { return options_.contains(name); }
    bool json() const { return json_; }
    std::ostream& out() { return streams_.out; }
    // Errors and warnings: every line begins with "postrix-cli: ", as the user's shell expects of a tool.
    std::ostream& err() { return err_; }

    // The desktop keyring, else the per-user fallback file, exactly as the desktop program uses them.
    // The first call starts Qt's core application: the keyring's jobs need its event loop, and
    // commands that never touch a secret should not pay for it.
    SecretStore& Secrets();

private:
    std::filesystem::path workspace_;
    std::vector<std::string> args_;
    NamedOptions options_;
    bool json_;
    Streams streams_;
    LinePrefixBuffer err_buffer_;
    std::ostream err_;
    int& argc_;
    char** argv_;
    // Declared before the store so that the store goes first: its jobs belong to the application.
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<KeychainSecretStore> secrets_;
};

} // namespace postrix
