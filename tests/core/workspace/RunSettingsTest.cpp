// The run's settings ("PreflightCheck", "SkipPostedSites", "ParallelSites", "HostGapMs") and the update's
// download limit ("UpdateLimitMB"): read within their ranges whatever the file says, and written only once
// they are used, so an older settings file keeps its bytes.
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/Settings.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Gives each test a store over two fresh temporary folders, one for the workspace with its
// settings.dat and one for the user's secrets. A test goes through the store and then looks at the
// loaded Settings or, by Stored, at the raw line. Both views are needed, as a loaded default looks
// the same whether the key stands in the file or not.
class RunSettings : public testing::Test {
protected:
    RunSettings() : secrets_(user_.path() / "secrets.dat"), store_(root_.path(), secrets_) {}

    std::filesystem::path SettingsFile() const { return root_ / "settings.dat"; }

    // The value of key as a line of the file has it; nothing when no line names it.
    std::optional<std::string> Stored(std::string_view key) const {
        // The "=" belongs to the prefix, so a longer key that merely starts with this one is not
        // taken for it. Case and blanks must match too: "HostGapMs = 5" would not be found.
        std::string const prefix = std::string(key) + "=";
        for (const std::string& line : LoadLineList(SettingsFile())) {
            if (line.starts_with(prefix)) {
                return line.substr(prefix.size());
            }
        }
        return std::nullopt;
    }

    // Members are built in the order they are declared: user_ has to exist before secrets_ takes
    // its path, and secrets_ before store_ is given it.
    TempDir root_;
    TempDir user_;
    FileSecretStore secrets_;
    SettingsStore store_;
};

TEST_F(RunSettings, ReadWithinTheirRangesAndNonNumbersGiveTheDefaults) {
    struct Case {
        const char* what;
        std::optional<std::string_view> sites, gap; // nothing: no such key in the file
        int expected_sites, expected_gap;
    };
    // A number outside the range goes to the nearer end, so "17" gives 16, while text that is no
    // number gives the default, 1 site or a gap of 0. "2147483648" is one more than a 32-bit int
    // holds and counts as no number: it gives 1, not the 16 that "999" gives. At the low end the
    // two rules look alike, since the least values are also the defaults.
    constexpr std::array cases{
        Case{"missing", std::nullopt, std::nullopt, 1, 0},
        Case{"in range", "4", "250", 4, 250},
        Case{"the least", "1", "0", 1, 0},
        Case{"the most", "16", "60000", 16, 60000},
        Case{"none at once, no gap", "0", "-1", 1, 0},
        Case{"below the least", "-5", "-60000", 1, 0},
        Case{"just above the most", "17", "60001", 16, 60000},
        Case{"far above the most", "999", "9999999", 16, 60000},
        Case{"hex, as every number of the file", "0x10", "0x1F4", 16, 500},
        Case{"not numbers", "many", "1e3", 1, 0},
        Case{"empty", "", "", 1, 0},
        Case{"beyond 32 bits", "2147483648", "99999999999", 1, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "[SETTINGS]\r\nSMTP=mail.example.com\r\n";
        if (c.sites) {
            text += "ParallelSites=" + std::string(*c.sites) + "\r\n";
        }
        if (c.gap) {
            text += "HostGapMs=" + std::string(*c.gap) + "\r\n";
        }
        WriteBytes(SettingsFile(), text);

        Settings const loaded = store_.LoadSettings();
        EXPECT_EQ(loaded.ParallelSites, c.expected_sites);
        EXPECT_EQ(loaded.HostGapMs, c.expected_gap);
        // The Settings dialog reads them too, over whatever the program held.
        Settings dialog;
        // Neither 7 nor 1234 is an expected value in the table, so a field the dialog read leaves
        // alone fails the case, even when the file lacks the key.
        dialog.ParallelSites = 7;
        dialog.HostGapMs = 1234;
        store_.ReadDialogSettings(dialog);
        EXPECT_EQ(dialog.ParallelSites, c.expected_sites);
        EXPECT_EQ(dialog.HostGapMs, c.expected_gap);
    }
}

TEST_F(RunSettings, WrittenWhenChangedOrAlreadyInTheFile) {
    struct Case {
        const char* what;
        std::optional<int> file_sites, file_gap; // nothing: the file lacks the key before the save
        int sites, gap;
        std::optional<std::string> expected_sites, expected_gap; // nothing: the key stays out of the file
    };
    // A key is written when its value differs from the default or the file has it already, and
    // each key is judged by itself. "Back to the defaults" shows why the second rule is needed:
    // with 4 in the file and 1 to save, skipping the default would let the 4 come back on the next
    // load.
    std::array const cases{
        Case{"defaults, file without them", std::nullopt, std::nullopt, 1, 0, std::nullopt, std::nullopt},
        Case{"both changed", std::nullopt, std::nullopt, 4, 250, "4", "250"},
        Case{"only the count changed", std::nullopt, std::nullopt, 3, 0, "3", std::nullopt},
        Case{"only the gap changed", std::nullopt, std::nullopt, 1, 500, std::nullopt, "500"},
        Case{"back to the defaults", 4, 250, 1, 0, "1", "0"},
        Case{"changed again", 4, 250, 16, 60000, "16", "60000"},
        Case{"one in the file, the other default", 2, std::nullopt, 2, 0, "2", std::nullopt},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A key stays in the file once it is there, so without a fresh start the lines of one case
        // would decide what the next one writes.
        std::filesystem::remove(SettingsFile());
        Settings before;
        // Saving the defaults leaves a [SETTINGS] section without the two keys, so the lines
        // appended below fall into that section and are the only ones of their names.
        store_.SaveSettings(before);
        if (c.file_sites) {
            WriteBytes(SettingsFile(),
                       ReadBytes(SettingsFile()) + "ParallelSites=" + std::to_string(*c.file_sites) + "\r\n");
        }
        if (c.file_gap) {
            WriteBytes(SettingsFile(),
                       ReadBytes(SettingsFile()) + "HostGapMs=" + std::to_string(*c.file_gap) + "\r\n");
        }

        Settings s = store_.LoadSettings();
        s.ParallelSites = c.sites;
        s.HostGapMs = c.gap;
        store_.SaveSettings(s);

        EXPECT_EQ(Stored("ParallelSites"), c.expected_sites);
        EXPECT_EQ(Stored("HostGapMs"), c.expected_gap);
        Settings const loaded = store_.LoadSettings();
        EXPECT_EQ(loaded.ParallelSites, c.sites);
        EXPECT_EQ(loaded.HostGapMs, c.gap);
    }
}

TEST_F(RunSettings, FlagsWrittenWhenSwitchedOffOrAlreadyInTheFile) {
    struct Case {
        const char* key;
        // A pointer to member lets one loop drive both flags. In "s.*c.flag" the "." binds tighter
        // than ".*", so it reads as s.*(c.flag).
        bool Settings::*flag;
        std::optional<std::string_view> in_file; // nothing: the file lacks the key before the save
        bool value;
        std::optional<std::string> expected; // nothing: the key stays out of the file
    };
    // Both flags are on by default, so only switching one off brings its key into a file that
    // lacks it. With "0" in the file, switching it on must write "1", or the flag would load as
    // off again.
    std::array const cases{
        Case{"PreflightCheck", &Settings::PreflightCheck, std::nullopt, true, std::nullopt},
        Case{"PreflightCheck", &Settings::PreflightCheck, std::nullopt, false, "0"},
        Case{"PreflightCheck", &Settings::PreflightCheck, "0", true, "1"},
        Case{"SkipPostedSites", &Settings::SkipPostedSites, std::nullopt, true, std::nullopt},
        Case{"SkipPostedSites", &Settings::SkipPostedSites, std::nullopt, false, "0"},
        Case{"SkipPostedSites", &Settings::SkipPostedSites, "0", true, "1"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.value ? " on" : " off"));
        std::filesystem::remove(SettingsFile());
        store_.SaveSettings(Settings{});
        if (c.in_file) {
            WriteBytes(SettingsFile(),
                       ReadBytes(SettingsFile()) + c.key + "=" + std::string(*c.in_file) + "\r\n");
        }

        Settings s = store_.LoadSettings();
        s.*c.flag = c.value;
        store_.SaveSettings(s);

        EXPECT_EQ(Stored(c.key), c.expected);
        EXPECT_EQ(store_.LoadSettings().*c.flag, c.value);
    }
}

// The file has none of the run's keys and its values are already in the form a save gives them, so
// loading and saving must change nothing. Comparing bytes also catches a moved line, another line
// ending or a new key, which comparing loaded Settings would miss.
TEST_F(RunSettings, AnOlderFileKeepsItsBytesWhenSavedUnchanged) {
    std::string const older = "[SETTINGS]\r\n"
                              "LastAppLoaded=My App\r\n"
                              "SMTP=mail.example.com\r\n"
                              "EMAIL=me@example.com\r\n"
                              "NAME=Jo\r\n"
                              "PROXY=\r\n"
                              "PROXYUSERNAME=\r\n"
                              "WorkspaceId=0123456789abcdef0123456789abcdef\r\n"
                              "PORT=80\r\n"
                              "FTPRetries=3\r\n"
                              "HTTPTimeOut=60\r\n"
                              "ShowHints=1\r\n"
                              "ResetToNoPost=1\r\n"
                              "FTPPassiveMode=0\r\n"
                              "UseGridLines=1\r\n";
    WriteBytes(SettingsFile(), older);

    store_.SaveSettings(store_.LoadSettings());

    EXPECT_EQ(ReadBytes(SettingsFile()), older);
}

TEST_F(RunSettings, TheUpdateDownloadLimitIsReadWithinItsRangeAndWrittenOnceChanged) {
    struct Case {
        std::optional<std::string_view> in_file; // nothing: no such key in the file
        int expected;
    };
    constexpr std::array cases{Case{std::nullopt, 64}, Case{"8", 8},    Case{"1", 1},
                               Case{"0", 1},           Case{"-5", 1},   Case{"4096", 4096},
                               Case{"4097", 4096},     Case{"lots", 64}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.in_file.value_or("missing")));
        std::string text = "[SETTINGS]\r\nSMTP=mail.example.com\r\n";
        if (c.in_file) {
            text += "UpdateLimitMB=" + std::string(*c.in_file) + "\r\n";
        }
        WriteBytes(SettingsFile(), text);
        EXPECT_EQ(store_.LoadSettings().UpdateLimitMB, c.expected);
    }

    std::filesystem::remove(SettingsFile());
    Settings s;
    store_.SaveSettings(s);
    EXPECT_EQ(Stored("UpdateLimitMB"), std::nullopt);
    s.UpdateLimitMB = 200;
    store_.SaveSettings(s);
    EXPECT_EQ(Stored("UpdateLimitMB"), "200");
    s.UpdateLimitMB = 64;
    store_.SaveSettings(s);
    EXPECT_EQ(Stored("UpdateLimitMB"), "64");
}

} // namespace
} // namespace postrix
