// A private folder for the targets whose code under test reads and writes real files: made once per
// process, emptied before each input, removed with everything in it when the process ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace postrix::fuzz {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "postrix-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Everything inside goes, so one input's files never meet the next input.
    void Clear() const {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }

    // Writes `bytes` to `file` whole, or aborts: a target that cannot set up its input tests nothing.
    static void Write(const std::filesystem::path& file, std::string_view bytes) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        bool const ok = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out == nullptr || std::fclose(out) != 0 || !ok) {
            std::perror(file.c_str());
            std::abort();
        }
    }

private:
    std::filesystem::path path_;
};

} // namespace postrix::fuzz
