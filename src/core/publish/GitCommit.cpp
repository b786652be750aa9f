#include "core/publish/GitCommit.h"

#include "core/publish/ManifestText.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace postrix {
namespace {

struct Outcome {
    int status = -1; // the program's exit status, -1 when it did not run or end normally
    std::string output;
};

// Runs git with `args`; its standard output and error are read back, its input is empty.
Outcome RunGit(const std::filesystem::path& repo, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"git", "-C", repo.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    pid_t const child = fork();
    if (child < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return {};
    }
    if (child == 0) {
        int const null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        execvp("git", pointers.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    Outcome out;
    char buffer[4096];
    for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Git's words are for a message: enough of them to say what went wrong.
        if (out.output.size() < 4096) {
            out.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string Cleaned(std::string_view text) {
    std::string out;
    for (char c : SingleLine(text)) {
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    return out;
}

} // namespace

bool IsGitWorkTree(const std::filesystem::path& folder) {
    Outcome const top = RunGit(folder, {"rev-parse", "--show-toplevel"});
    if (top.status != 0) {
        return false;
    }
    std::string line = top.output.substr(0, top.output.find('\n'));
    std::error_code ec;
    return std::filesystem::equivalent(line, folder, ec);
}

GitResult CommitFiles(const std::filesystem::path& repo, const std::vector<std::filesystem::path>& files,
                      const std::string& message) {
    std::vector<std::string> paths;
    for (const std::filesystem::path& file : files) {
        paths.push_back(file.generic_string());
    }
    std::vector<std::string> add = {"add", "--"};
    add.insert(add.end(), paths.begin(), paths.end());
    if (Outcome const added = RunGit(repo, add); added.status != 0) {
        return {false, "git add failed: " + Cleaned(added.output)};
    }
    std::vector<std::string> commit = {"commit", "--quiet", "-m", Cleaned(message), "--"};
    commit.insert(commit.end(), paths.begin(), paths.end());
    if (Outcome const committed = RunGit(repo, commit); committed.status != 0) {
        return {false, "git commit failed: " + Cleaned(committed.output)};
    }
    return {true, {}};
}

} // namespace postrix
