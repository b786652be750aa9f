#include "core/workspace/WorkspaceLocation.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The parent folders come first because an ofstream does not create them and would fail without a
// sound. The temporary stream closes at the end of its statement, so the file is complete on
// return.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A program's folders as the two layouts and a build folder have them, below one temporary folder.
struct Layout {
    // Must stay the first member: the paths below are initialised from it in declaration order.
    TempDir tmp;
    fs::path bin = tmp / "prefix/bin";             // an installed prefix
    fs::path share = tmp / "prefix/share/postrix"; // its shipped data
    fs::path portable = tmp / "portable";          // a portable copy
    fs::path defaults = tmp / "portable/defaults";
    fs::path source = tmp / "source/data"; // the source tree's data folder
    // Just a path, not created by the constructor, so tests start without a user data folder.
    fs::path data_home = tmp / "home/.local/share";

    Layout() {
        for (auto const& dir : {bin, share, portable, defaults, source}) {
            fs::create_directories(dir);
        }
    }
    // Varies just the program folder and the chosen workspace; the data home and source folder are
    // those of this layout.
    WorkspaceLocation Locate(const fs::path& program_dir,
                             std::optional<fs::path> chosen = std::nullopt) const {
        return LocateWorkspace({program_dir, std::move(chosen), data_home, source});
    }
};

TEST(WorkspaceLocation, TheProgramFolderIsPortableOnlyWithAWorkspaceOrTheMarker) {
    struct Case {
        const char* name;
        const char* file; // made in the program's folder; nullptr for none
        bool portable;
    };
    // Touch creates parent folders, so "portable/x" makes a folder named portable, which counts as
    // the marker just as a file does.
    for (auto const& c :
         {Case{"empty folder", nullptr, false}, Case{"marker", "portable", true},
          Case{"settings", "settings.dat", true}, Case{"data folder", "data/Applications.dat", true},
          Case{"other files", "postrix-cli", false}, Case{"marker as a folder", "portable/x", true}}) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each row; a marker left by an earlier row would make the next one
        // portable.
        TempDir tmp;
        if (c.file) {
            Touch(tmp / c.file);
        }
        EXPECT_EQ(IsPortableFolder(tmp.path()), c.portable);
    }
    // A missing folder gives false, not an exception.
    EXPECT_FALSE(IsPortableFolder(fs::path("/no/such/folder")));
}

// Root writes through permission bits, so for root the folder is a file system mounted read-only; for
// anyone else a folder without write permission. The rule that a folder without a workspace or marker is
// not portable is what makes an installed copy as root work.
TEST(WorkspaceLocation, AReadOnlyProgramFolderIsNotPortableEvenWithTheMarker) {
    TempDir tmp;
    fs::path const program = tmp / "program";
    fs::create_directory(program);
    // Unmounted before the temporary folder goes, however the test ends.
    struct Mount {
        fs::path at;
        ~Mount() {
            if (!at.empty()) {
                ::umount2(at.c_str(), MNT_DETACH);
            }
        }
    } mount;
    bool const mounted = ::geteuid() == 0;
    if (mounted) {
        if (::mount("postrix-test", program.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "root, but no mount allowed here: a read-only folder cannot be made";
        }
        mount.at = program;
    }
    Touch(program / "portable");
    Touch(program / "settings.dat");
    EXPECT_TRUE(IsPortableFolder(program)) << "the marker counts while the folder can be written";
    if (mounted) {
        ASSERT_EQ(::mount(nullptr, program.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    }
    EXPECT_FALSE(IsPortableFolder(program));
}

// A chosen folder overrides root and mode in both layouts, but the shipped data still follows the
// program's folder: prefix/bin leads to prefix/share/postrix, and the portable copy to its own
// defaults folder.
TEST(WorkspaceLocation, WorkspaceAndShippedDataFollowTheLayout) {
    Layout const l;
    Touch(l.portable / "portable");
    fs::path const chosen = l.tmp / "elsewhere";
    struct Case {
        const char* name;
        fs::path program_dir;
        std::optional<fs::path> chosen;
        fs::path root;
        WorkspaceMode mode;
        fs::path shipped;
    };
    for (auto const& c : {
             Case{"installed", l.bin, std::nullopt, l.data_home / "Postrix", WorkspaceMode::Installed,
                  l.share},
             Case{"portable", l.portable, std::nullopt, l.portable, WorkspaceMode::Portable, l.defaults},
             Case{"installed, chosen", l.bin, chosen, chosen, WorkspaceMode::Chosen, l.share},
             Case{"portable, chosen", l.portable, chosen, chosen, WorkspaceMode::Chosen, l.defaults},
             // A build folder: no workspace, no shipped data beside or above it.
             Case{"build folder", l.tmp / "build/src/cli", std::nullopt, l.data_home / "Postrix",
                  WorkspaceMode::Installed, l.source},
         }) {
        SCOPED_TRACE(c.name);
        // Needed for the build folder, which Layout does not make; for the other rows it changes
        // nothing.
        fs::create_directories(c.program_dir);
        WorkspaceLocation const location = l.Locate(c.program_dir, c.chosen);
        EXPECT_EQ(location.root, c.root);
        EXPECT_EQ(location.mode, c.mode);
        EXPECT_EQ(location.shipped_data, std::optional<fs::path>(c.shipped));
    }
}

// The steps build on each other, as every removal lasts for the rest of the test. With its
// defaults gone, the portable copy has no share folder above it either and falls back to the
// source tree.
TEST(WorkspaceLocation, ShippedDataFallsBackToTheOtherLayoutThenTheSourceTree) {
    Layout const l;
    Touch(l.portable / "portable");
    fs::remove_all(l.defaults);
    EXPECT_EQ(l.Locate(l.portable).shipped_data, std::optional<fs::path>(l.source));
    // The reverse case: a program in bin without the share folder takes a defaults folder beside
    // it, although the source tree still exists.
    fs::remove_all(l.share);
    fs::create_directories(l.bin / "defaults");
    EXPECT_EQ(l.Locate(l.bin).shipped_data, std::optional<fs::path>(l.bin / "defaults"));
    // With the last candidate gone the result is an empty optional, not a path that does not
    // exist.
    fs::remove_all(l.source);
    EXPECT_EQ(l.Locate(l.portable).shipped_data, std::nullopt);
}

// XDG_DATA_HOME counts only when it is an absolute path; unset, empty or relative, it gives way to
// .local/share below HOME.
TEST(WorkspaceLocation, DataHomeFromTheEnvironment) {
    struct Case {
        const char* xdg; // nullptr: unset
        const char* home;
        fs::path expected;
    };
    char const* const saved_xdg = std::getenv("XDG_DATA_HOME");
    char const* const saved_home = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. Later the old
    // pointer is only tested for null, to tell unset from empty.
    std::string const xdg_before = saved_xdg ? saved_xdg : "";
    std::string const home_before = saved_home ? saved_home : "";
    for (auto const& c : {Case{"/data", "/home/u", "/data"}, Case{nullptr, "/home/u", "/home/u/.local/share"},
                          Case{"", "/home/u", "/home/u/.local/share"},
                          Case{"relative/data", "/home/u", "/home/u/.local/share"},
                          // An empty HOME is no folder: the user's home from the password database.
                          Case{nullptr, "", fs::path(::getpwuid(::getuid())->pw_dir) / ".local/share"}}) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(UserDataHome(), c.expected);
        EXPECT_EQ(InstalledWorkspace(UserDataHome()), c.expected / "Postrix");
    }
    saved_xdg ? ::setenv("XDG_DATA_HOME", xdg_before.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", home_before.c_str(), 1);
}

// The description needs no folder on disk, so these paths need not exist.
TEST(WorkspaceLocation, DescriptionNamesThePathAndTheMode) {
    EXPECT_EQ(DescribeWorkspace({"/home/u/.local/share/Postrix", WorkspaceMode::Installed, std::nullopt}),
              "Workspace: /home/u/.local/share/Postrix (installed)");
    EXPECT_EQ(DescribeWorkspace({"/media/stick/Postrix", WorkspaceMode::Portable, std::nullopt}),
              "Workspace: /media/stick/Postrix (portable)");
    EXPECT_EQ(DescribeWorkspace({"/tmp/w", WorkspaceMode::Chosen, std::nullopt}),
              "Workspace: /tmp/w (chosen with --workspace)");
}

TEST(WorkspaceLocation, PrepareMakesANewWorkspaceWithTheShippedDataAndLeavesAnOldOneAlone) {
    Layout const l;
    Touch(l.share / "sites/Sites.dat");
    Touch(l.share / "help/index.html");
    fs::path const root = l.data_home / "Postrix";
    WorkspaceLocation const location{root, WorkspaceMode::Installed, l.share};

    ASSERT_TRUE(PrepareWorkspace(location));
    // The shipped data also has a sites folder, so the copy and the created sites/updates must end
    // up side by side.
    for (auto const* below : {"data", "companies", "cat", "sites/updates", "files", "reports", "images"}) {
        EXPECT_TRUE(fs::is_directory(root / below)) << below;
    }
    EXPECT_TRUE(fs::is_regular_file(root / "sites/Sites.dat"));
    EXPECT_TRUE(fs::is_regular_file(root / "help/index.html"));

    // A second start copies nothing back that the user removed.
    fs::remove(root / "help/index.html");
    ASSERT_TRUE(PrepareWorkspace(location));
    EXPECT_FALSE(fs::exists(root / "help/index.html"));

    // A file where the folder should be.
    Touch(l.tmp / "blocked");
    // The parent of this root is a regular file, so no folder can be made below it; the failure is
    // reported as false.
    EXPECT_FALSE(PrepareWorkspace({l.tmp / "blocked/Postrix", WorkspaceMode::Installed, l.share}));
}

} // namespace
} // namespace postrix
