// Fuzz target: the site library archive as the data update downloads it, opened by the archive reader and
// unpacked into a workspace.
//
// Invariants: an archive opens or throws ZipReadError, never anything else; a member read to its end gave
// exactly the bytes its entry announced, and never more than asked; unpacking writes only inside the
// library's folders, whatever the members are named; an update that fails leaves the library as it was.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "app/Clock.h"
#include "net/ZipReader.h"
#include "sites/DataUpdate.h"
#include "workspace/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using postrix::fuzz::Check;

// The library is a few small files; a larger archive only slows the search down.
constexpr std::uint64_t kUnpackLimit = 1 << 20;

class FixedClock : public postrix::Clock {
public:
    postrix::LocalDateTime Now() const override { return {2026, 3, 5, 9, 7, 2, 5}; }
};

// Unpacking downloads nothing.
class NoHttp : public postrix::HttpClient {
public:
    postrix::HttpClientResponse Send(const postrix::HttpClientRequest&) override { return {}; }
};

class QuietView : public postrix::DataUpdateView {
public:
    void Status(std::string_view) override {}
    void BarRange(std::uint64_t) override {}
    void BarPosition(std::uint64_t) override {}
    void Percent(int) override {}
    void Trace(std::string_view, bool) override {}
    void Message(std::string_view) override {}
};

// Every file below `folder` with its bytes, by path.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory()) {
            files[it->path().string()] = postrix::ReadFileBytes(it->path()).value_or("<unreadable>");
        }
    }
    return files;
}

// The library files the update may replace: the top of SitesDir and CatDir.
std::map<std::string, std::string> Library(const postrix::TGWide& gwide) {
    std::map<std::string, std::string> files;
    for (const fs::path& folder : {gwide.SitesDir(), gwide.CatDir()}) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file()) {
                files[it->path().string()] = postrix::ReadFileBytes(it->path()).value_or("<unreadable>");
            }
        }
    }
    return files;
}

void CheckReader(const fs::path& archive) {
    try {
        postrix::ZipReader const reader(archive);
        for (const postrix::ZipMember& member : reader.Members()) {
            if (member.directory) {
                continue;
            }
            std::uint64_t read = 0;
            try {
                reader.Read(member, kUnpackLimit, [&](std::string_view piece) { read += piece.size(); });
                Check(read == member.size, "a member read whole gives the size its entry announced");
            } catch (const postrix::ZipReadError&) {
            }
            Check(read <= kUnpackLimit, "a member never gives more than asked");
        }
    } catch (const postrix::ZipReadError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static postrix::fuzz::ScratchFolder const scratch;
    static FixedClock const clock;
    static NoHttp http;
    static QuietView view;
    scratch.Clear();

    fs::path const root = scratch.path() / "workspace";
    fs::path const outside = scratch.path() / "outside";
    postrix::TGWide const gwide(root);
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::create_directories(outside, ec);
    gwide.CreateDirectories();
    postrix::fuzz::ScratchFolder::Write(outside / "kept.txt", "outside the workspace");
    postrix::fuzz::ScratchFolder::Write(gwide.SitesDir() / "Sites.dat", "Acme\r\n");
    postrix::fuzz::ScratchFolder::Write(gwide.SitesDir() / "Acme.ini", "[SETTINGS]\r\n");
    postrix::fuzz::ScratchFolder::Write(gwide.CatDir() / "Acme Cat1.cat", "Games\r\n");
    postrix::fuzz::ScratchFolder::Write(gwide.DataDir() / "Applications.dat", "Shareware App\r\n");

    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    postrix::fuzz::ScratchFolder::Write(gwide.UpdatesDir() / postrix::kUpdateArchiveName, bytes);
    CheckReader(gwide.UpdatesDir() / postrix::kUpdateArchiveName);

    auto const library_before = Library(gwide);
    auto const others_before = FilesBelow(gwide.DataDir());
    postrix::Settings const settings;
    postrix::DataUpdate update(gwide, settings, http, clock, view);
    // The window empties UpdatesDir when it opens; the download then writes the archive there.
    postrix::fuzz::ScratchFolder::Write(update.ArchiveFile(), bytes);
    update.LimitUnpackedSize(kUnpackLimit);
    bool const updated = update.Unpack();

    Check(FilesBelow(outside).size() == 1 && FilesBelow(gwide.DataDir()) == others_before,
          "unpacking writes only into the library");
    for (fs::directory_iterator it(scratch.path(), ec), end; !ec && it != end; it.increment(ec)) {
        Check(it->path() == root || it->path() == outside, "unpacking makes nothing beside the workspace");
    }
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        Check(it->is_directory(), "unpacking makes no file at the workspace's top");
    }
    for (const auto& [file, content] : FilesBelow(root)) {
        fs::path const relative = fs::path(file).lexically_relative(root);
        std::string const top = relative.begin()->string();
        Check(top == "sites" || top == "cat" || top == "data", "unpacked files land in the library");
    }
    if (!updated) {
        Check(Library(gwide) == library_before, "a failed update leaves the library as it was");
    }
    return 0;
}
