// Fuzz target: an archive already in the staging folder (left by an earlier run, or the user's own) that
// the FTP upload adds its files to.
//
// Invariants: adding returns an error text or succeeds, never throws; on an error the archive is left as
// it was and no temporary stays behind; on success the archive reads, holds the added file with its bytes
// and keeps every member it held before under another name; starting afresh always succeeds with the
// added file alone.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "core/net/ZipReader.h"
#include "core/submit/Packaging.h"
#include "core/workspace/AtomicFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using postrix::fuzz::Check;

constexpr std::string_view kAdded = "Shareware App 1.0\r\nA small program.\r\n";
constexpr std::uint64_t kReadLimit = 1 << 20;

// The names of the archive's files, or nothing when it does not open.
std::optional<std::set<std::string>> MemberNames(const fs::path& archive) {
    try {
        postrix::ZipReader const reader(archive);
        std::set<std::string> names;
        for (const auto& member : reader.Members()) {
            if (!member.directory) {
                names.insert(member.name);
            }
        }
        return names;
    } catch (const postrix::ZipReadError&) {
        return std::nullopt;
    }
}

std::string MemberBytes(const fs::path& archive, std::string_view name) {
    postrix::ZipReader const reader(archive);
    std::string bytes;
    for (const auto& member : reader.Members()) {
        if (member.name == name) {
            reader.Read(member, kReadLimit, [&](std::string_view piece) { bytes.append(piece); });
        }
    }
    return bytes;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static postrix::fuzz::ScratchFolder const scratch;
    scratch.Clear();
    fs::path const files = scratch.path() / "files";
    fs::path const staged = scratch.path() / "staged";
    std::error_code ec;
    fs::create_directories(files, ec);
    fs::create_directories(staged, ec);
    fs::path const added = files / "FILE_ID.DIZ";
    postrix::fuzz::ScratchFolder::Write(added, kAdded);
    fs::path const archive = staged / "shareapp.zip";
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    postrix::fuzz::ScratchFolder::Write(archive, bytes);

    auto const before = MemberNames(archive);
    std::string const error = postrix::AddToArchive(archive, {added}, false);
    Check(FolderEntries(staged) == std::vector<std::string>{"shareapp.zip"}, "no temporary stays behind");
    if (!error.empty()) {
        Check(postrix::ReadFileBytes(archive) == std::string(bytes),
              "a failed add leaves the archive as it was");
    } else {
        auto const after = MemberNames(archive);
        Check(after.has_value() && after->contains("FILE_ID.DIZ"), "the archive holds the added file");
        Check(MemberBytes(archive, "FILE_ID.DIZ") == kAdded, "the added file keeps its bytes");
        if (before) {
            for (const auto& name : *before) {
                Check(after->contains(name), "adding keeps the members there were");
            }
        }
    }

    postrix::fuzz::ScratchFolder::Write(archive, bytes);
    Check(postrix::AddToArchive(archive, {added}, true).empty(),
          "starting afresh replaces whatever was there");
    Check(MemberNames(archive) == std::set<std::string>{"FILE_ID.DIZ"},
          "a fresh archive holds the added file alone");
    return 0;
}
