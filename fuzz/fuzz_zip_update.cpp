// Fuzz target: the site library archive as the data update downloads it, opened by the archive reader and
// unpacked into a workspace.
//
// Input: the archive's bytes; or the byte 0x01, then member names and data, each ended by a NUL, of which
// the target builds a well-formed archive (so the search goes into the members' names, which a mutated
// archive rarely keeps intact).
//
// Invariants: an archive opens or throws ZipReadError, never anything else; a member read to its end gave
// exactly the bytes its entry announced, and never more than asked; unpacking writes only inside the
// library's folders, whatever the members are named, and a file it adds there bears the last part of a
// member's name; an update that fails leaves the library as it was.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "core/net/ZipReader.h"
#include "core/ports/Clock.h"
#include "core/sites/DataUpdate.h"
#include "core/workspace/AtomicFile.h"

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// The last parts of the members' names as the reader gives them (libzip reads a name not marked UTF-8 in
// the ZIP format's own code page), after checking each member reads as announced.
std::set<std::string> CheckReader(const fs::path& archive) {
    std::set<std::string> flat_names;
    try {
        postrix::ZipReader const reader(archive);
        for (const postrix::ZipMember& member : reader.Members()) {
            flat_names.insert(member.name.substr(member.name.rfind('/') + 1));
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
    return flat_names;
}

struct Member {
    std::string name;
    std::string data;
};

// The members the structured input names: up to eight name and data pairs.
std::vector<Member> MembersOf(std::string_view text) {
    std::vector<Member> members;
    while (!text.empty() && members.size() < 8) {
        auto const name_end = std::min(text.find('\0'), text.size());
        Member member{std::string(text.substr(0, name_end)), {}};
        text.remove_prefix(std::min(name_end + 1, text.size()));
        auto const data_end = std::min(text.find('\0'), text.size());
        member.data = std::string(text.substr(0, data_end));
        text.remove_prefix(std::min(data_end + 1, text.size()));
        members.push_back(std::move(member));
    }
    return members;
}

// A well-formed archive of the members, as bytes; empty when libzip takes none of them.
std::string ArchiveOf(const fs::path& folder, const std::vector<Member>& members) {
    fs::path const path = folder / "built.zip";
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    Check(zip != nullptr, "a new archive can be made");
    for (const Member& member : members) {
        zip_source_t* source = zip_source_buffer(zip, member.data.data(), member.data.size(), 0);
        if (source != nullptr && zip_file_add(zip, member.name.c_str(), source, ZIP_FL_ENC_RAW) < 0) {
            zip_source_free(source);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return {};
    }
    std::string bytes = postrix::ReadFileBytes(path).value_or("");
    fs::remove(path);
    return bytes;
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

    std::string_view const input(reinterpret_cast<const char*>(data), size);
    bool const structured = input.starts_with('\x01');
    std::vector<Member> const members = structured ? MembersOf(input.substr(1)) : std::vector<Member>{};
    std::string const built = structured ? ArchiveOf(scratch.path(), members) : std::string();
    std::string_view const bytes = structured ? std::string_view(built) : input;
    postrix::fuzz::ScratchFolder::Write(gwide.UpdatesDir() / postrix::kUpdateArchiveName, bytes);
    std::set<std::string> const flat_names = CheckReader(gwide.UpdatesDir() / postrix::kUpdateArchiveName);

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
    } else {
        for (const auto& [file, content] : Library(gwide)) {
            std::string const name = fs::path(file).filename().string();
            Check(library_before.contains(file) || flat_names.contains(name),
                  "a file the update adds bears a member's name");
        }
    }
    return 0;
}
