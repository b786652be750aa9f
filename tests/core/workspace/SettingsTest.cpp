#include "core/workspace/Settings.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

class SettingsStoreTest : public testing::Test {
protected:
    // The secrets file lies two folders below the temporary one, and neither folder exists yet.
    // The first write has to create them, which lets a test check the mode the parent folder is
    // given.
    SettingsStoreTest()
        : secrets_(user_.path() / "Quillmark" / "Postrix" / "secrets.dat"), store_(root_.path(), secrets_) {}

    std::filesystem::path SettingsFile() const { return root_ / "settings.dat"; }

    // The order matters: secrets_ needs the path of user_, and store_ needs secrets_, which the
    // tests also read and write directly to see or plant what the store finds.
    TempDir root_;
    TempDir user_;
    FileSecretStore secrets_;
    SettingsStore store_;
};

// Loading has to work without any file and must not create one, neither the settings nor the
// secrets. A folder that was only looked at stays as it was.
TEST_F(SettingsStoreTest, FirstStartGivesTheDefaultsAndWritesNothing) {
    Settings const s = store_.LoadSettings();

    EXPECT_TRUE(s.ShowHints);
    EXPECT_FALSE(s.UseGridLines);
    EXPECT_EQ(s.FTPRetries, 3);
    EXPECT_EQ(s.HTTPTimeOut, 60);
    EXPECT_EQ(s.PORT, "80");
    EXPECT_TRUE(s.ResetToNoPost);
    EXPECT_FALSE(s.FTPPassiveMode);
    for (auto const* text :
         {&s.LastAppLoaded, &s.SMTP, &s.EMAIL, &s.NAME, &s.PROXY, &s.PROXYUSERNAME, &s.PROXYPASSWORD}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_FALSE(std::filesystem::exists(secrets_.file()));
}

TEST_F(SettingsStoreTest, SaveWritesTheDialogKeysInOrderAndThePasswordOnlyToTheSecretStore) {
    Settings s;
    s.SMTP = "mail.example.com";
    s.EMAIL = "me@example.com";
    s.NAME = "Jo Author";
    s.PROXY = "proxy.example.com";
    s.PROXYUSERNAME = "jo";
    // The quote, the "=" and the blanks are characters a key=value line could cut or strip, so the
    // password also proves that the secret store gives it back whole.
    s.PROXYPASSWORD = "s3cr\"et = pass";
    s.PORT = "3128";
    s.FTPRetries = 5;
    s.HTTPTimeOut = 10;
    s.ShowHints = false;
    s.ResetToNoPost = false;
    s.FTPPassiveMode = true;

    store_.SaveSettings(s);

    // The password's place holds the workspace's identity, the key of the password in the secret store.
    std::string const id = store_.WorkspaceId();
    EXPECT_EQ(id.size(), 32u);
    // The whole file is compared, so the order counts and so does what is absent: no password, and
    // no LastAppLoaded or UseGridLines, which SaveLastApp and SaveGridLines write on their own.
    EXPECT_EQ(
        LoadLineList(SettingsFile()),
        (Lines{"[SETTINGS]", "SMTP=mail.example.com", "EMAIL=me@example.com", "NAME=Jo Author",
               "PROXY=proxy.example.com", "PROXYUSERNAME=jo", "WorkspaceId=" + id, "PORT=3128",
               "FTPRetries=5", "HTTPTimeOut=10", "ShowHints=0", "ResetToNoPost=0", "FTPPassiveMode=1"}));
    EXPECT_EQ(store_.SecretKey(), "PROXYPASSWORD#" + id);
    EXPECT_EQ(secrets_.Read(store_.SecretKey()), s.PROXYPASSWORD);

    struct stat st {};
    ASSERT_EQ(::stat(secrets_.file().c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission and special bits:
    // 0600 for the file, 0700 for its folder.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(secrets_.file().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Only the part before the quote is searched for, so a password written in the clear would be
    // found even if its quote had been escaped.
    EXPECT_EQ(ReadBytes(secrets_.file()).find("s3cr"), std::string::npos);

    Settings expected = s;
    EXPECT_EQ(store_.LoadSettings(), expected);

    store_.SaveLastApp("My App");
    store_.SaveGridLines(true);
    expected.LastAppLoaded = "My App";
    expected.UseGridLines = true;
    EXPECT_EQ(store_.LoadSettings(), expected);

    // Saving again keeps the identity: the password stays where it is.
    store_.SaveSettings(s);
    EXPECT_EQ(store_.WorkspaceId(), id);
}

// The plain value in the file is a fallback for reading. Saving puts it into the secret store and
// takes it out of the file, and from then on the secret store is asked first.
TEST_F(SettingsStoreTest, OldPlainProxyPasswordIsReadAndMovedToTheSecretStore) {
    WriteBytes(SettingsFile(), "[SETTINGS]\r\nPROXY=proxy\r\nPROXYPASSWORD=plain pw\r\nPORT=8080\r\n");

    Settings s = store_.LoadSettings();
    EXPECT_EQ(s.PROXYPASSWORD, "plain pw");
    EXPECT_EQ(s.PORT, "8080");

    store_.SaveSettings(s);
    EXPECT_EQ(ReadBytes(SettingsFile()).find("plain pw"), std::string::npos);
    EXPECT_EQ(secrets_.Read(store_.SecretKey()), "plain pw");
    EXPECT_EQ(store_.LoadSettings().PROXYPASSWORD, "plain pw");

    // What the store holds wins over a plain value that turns up in the file again.
    ProfileFile(SettingsFile()).WriteText("SETTINGS", "PROXYPASSWORD", "stale");
    EXPECT_EQ(store_.ReadProxyPassword(), "plain pw");
}

// Both stores share one secrets file, so only the differing WorkspaceId in their keys keeps the
// second save from replacing the first password.
TEST_F(SettingsStoreTest, ProxyPasswordsOfTwoWorkspacesStayApart) {
    TempDir other_root;
    SettingsStore other(other_root.path(), secrets_);
    Settings s;
    s.PROXYPASSWORD = "first";
    store_.SaveSettings(s);
    s.PROXYPASSWORD = "second";
    other.SaveSettings(s);

    EXPECT_EQ(store_.LoadSettings().PROXYPASSWORD, "first");
    EXPECT_EQ(other.LoadSettings().PROXYPASSWORD, "second");
    EXPECT_NE(store_.WorkspaceId(), other.WorkspaceId());
}

TEST_F(SettingsStoreTest, MovedOrRenamedWorkspaceKeepsItsProxyPassword) {
    TempDir tmp;
    auto const before = tmp / "Postrix";
    auto const after = tmp / "moved" / "Postrix 2";
    std::filesystem::create_directories(before);
    // rename does not create missing folders, so the parent of the target must be there, while the
    // target itself must not be.
    std::filesystem::create_directories(after.parent_path());
    Settings s;
    s.PROXYPASSWORD = "kept";
    // A temporary store does the saving, so the password found after the move can come only from
    // disk: the id travels inside settings.dat, and the secret stays under that id.
    SettingsStore(before, secrets_).SaveSettings(s);

    std::filesystem::rename(before, after);

    SettingsStore const moved(after, secrets_);
    EXPECT_EQ(moved.LoadSettings().PROXYPASSWORD, "kept");
    // A new workspace where the old one stood is another workspace.
    std::filesystem::create_directories(before);
    // The new folder has no settings.dat and so no id that leads to "kept". If the key were the
    // path, this workspace would inherit the password of the one that moved away.
    EXPECT_EQ(SettingsStore(before, secrets_).LoadSettings().PROXYPASSWORD, "");
}

// The key versions before the workspace identity stored the password under.
std::string OldPathKey(const std::filesystem::path& root) {
    // Must give exactly the key the store looks for. weakly_canonical resolves symbolic links,
    // which matters where the temporary folder is reached through one, and it accepts a path that
    // doesn't exist.
    return "PROXYPASSWORD@" + std::filesystem::weakly_canonical(root).string();
}

TEST_F(SettingsStoreTest, PasswordKeptUnderTheOldPathKeyIsFoundThenMovedToTheWorkspaceId) {
    struct Case {
        const char* what;
        std::function<void(const SettingsStore&)> write;
    };
    // Either kind of save must do the move, so a user who never opens the dialog still gets it on
    // exit.
    std::array const cases{
        Case{"the dialog's Ok", [](const SettingsStore& store) { store.SaveSettings(store.LoadSettings()); }},
        Case{"the exit", [](const SettingsStore& store) { store.SaveLastApp("App"); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        auto const root = tmp / "Postrix";
        std::filesystem::create_directories(root);
        SettingsStore const store(root, secrets_);
        // Each case has its own temporary root, so the path keys differ and the cases don't meet
        // in the shared secrets_.
        secrets_.Write(OldPathKey(root), "old pw");
        std::string const secrets_before = ReadBytes(secrets_.file());

        // Reading alone writes nothing, neither the workspace nor the store.
        EXPECT_EQ(store.LoadSettings().PROXYPASSWORD, "old pw");
        EXPECT_FALSE(std::filesystem::exists(store.file()));
        EXPECT_EQ(ReadBytes(secrets_.file()), secrets_before);

        c.write(store);
        EXPECT_FALSE(store.WorkspaceId().empty());
        EXPECT_EQ(secrets_.Read(store.SecretKey()), "old pw");
        // The old entry has to go once the new one is written. The rename below then shows that
        // the id alone finds the password, since the path key no longer fits the folder.
        EXPECT_EQ(secrets_.Read(OldPathKey(root)), std::nullopt);

        auto const moved = tmp / "Moved";
        std::filesystem::rename(root, moved);
        EXPECT_EQ(SettingsStore(moved, secrets_).LoadSettings().PROXYPASSWORD, "old pw");
    }
}

TEST_F(SettingsStoreTest, PasswordUnderTheWorkspaceIdWinsOverAnOldPathKeyedOne) {
    Settings s;
    s.PROXYPASSWORD = "current";
    store_.SaveSettings(s);
    secrets_.Write(OldPathKey(root_.path()), "stale");
    EXPECT_EQ(store_.ReadProxyPassword(), "current");

    // This save finds a password under the id already, so it drops the stale entry without copying
    // it over "current".
    store_.SaveLastApp("App");
    EXPECT_EQ(secrets_.Read(store_.SecretKey()), "current");
    EXPECT_EQ(secrets_.Read(OldPathKey(root_.path())), std::nullopt);

    // A cleared password stays cleared: no older copy comes back.
    secrets_.Write(OldPathKey(root_.path()), "stale");
    // Clearing has to remove the path-keyed entry as well. With nothing left under the id, the
    // next read would otherwise fall back to "stale".
    s.PROXYPASSWORD.clear();
    store_.SaveSettings(s);
    EXPECT_EQ(store_.LoadSettings().PROXYPASSWORD, "");
}

// A store that still reads but can no longer keep anything, like a keyring that went away mid-session.
class ReadOnlySecrets : public SecretStore {
public:
    // Only borrows inner, which must outlive this object.
    explicit ReadOnlySecrets(SecretStore& inner) : inner_(inner) {}
    std::optional<std::string> Read(std::string_view key) override { return inner_.Read(key); }
    // Removing an entry is a write of an empty secret, so that fails here too.
    void Write(std::string_view, std::string_view) override { throw WriteError("secrets"); }

private:
    SecretStore& inner_;
};

// The password's move is a side task of SaveLastApp: its failure must neither leave the function
// nor keep the last app from being recorded. The old entry must also survive, so that the password
// can still be read by its path key.
TEST_F(SettingsStoreTest, ExitStillRecordsTheLastAppWhenTheOldPasswordCannotBeMoved) {
    secrets_.Write(OldPathKey(root_.path()), "old pw");
    ReadOnlySecrets read_only(secrets_);
    SettingsStore const store(root_.path(), read_only);

    EXPECT_NO_THROW(store.SaveLastApp("App"));

    EXPECT_EQ(store.LoadSettings().LastAppLoaded, "App");
    EXPECT_EQ(store.LoadSettings().PROXYPASSWORD, "old pw");
}

TEST(ProxyPort, OnlyWholeNumbersFrom1To65535AreAccepted) {
    struct Case {
        std::string_view text;
        std::optional<int> port;
    };
    // Blanks around the number are dropped and leading zeros are allowed, so "0080" is 80, but a
    // sign, inner blanks or any other character refuse the whole text. Hex is refused as well,
    // unlike in the numbers of the settings file. 65536 is just past the range, and 99999999999
    // must be refused rather than wrap round to some valid port.
    constexpr std::array cases{
        Case{"1", 1},
        Case{"80", 80},
        Case{"8080", 8080},
        Case{"65535", 65535},
        Case{" 3128 ", 3128},
        Case{"0080", 80},
        Case{"0", std::nullopt},
        Case{"65536", std::nullopt},
        Case{"", std::nullopt},
        Case{"  ", std::nullopt},
        Case{"-1", std::nullopt},
        Case{"+80", std::nullopt},
        Case{"8a0x81", std::nullopt},
        Case{"80 80", std::nullopt},
        Case{"0x50", std::nullopt},
        Case{"99999999999", std::nullopt},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ParseProxyPort(c.text), c.port) << '"' << c.text << '"';
    }
}

TEST_F(SettingsStoreTest, SaveGridLinesWritesThatKeyAlone) {
    std::string const before = "[SETTINGS]\r\n"
                               "SMTP = mail.example.com \r\n"
                               "LastAppLoaded=\"Quoted App\"\r\n"
                               "HTTPTimeOut=0x1E\r\n"
                               "\r\n"
                               "[Custom]\r\n"
                               "Keep=me\r\n";
    WriteBytes(SettingsFile(), before);

    store_.SaveGridLines(true);
    // The new key goes after the last line of its own section, before the blank line, not at the
    // end of the file, where it would belong to [Custom]. The odd blanks, the quotes and the hex
    // number stay as typed.
    std::string const with_key = "[SETTINGS]\r\n"
                                 "SMTP = mail.example.com \r\n"
                                 "LastAppLoaded=\"Quoted App\"\r\n"
                                 "HTTPTimeOut=0x1E\r\n"
                                 "UseGridLines=1\r\n"
                                 "\r\n"
                                 "[Custom]\r\n"
                                 "Keep=me\r\n";
    EXPECT_EQ(ReadBytes(SettingsFile()), with_key);

    store_.SaveGridLines(false);
    std::string expected = with_key;
    // 14 is the length of "UseGridLines=1". A key that is there already is changed in place, so
    // just that one digit differs.
    expected.replace(expected.find("UseGridLines=1"), 14, "UseGridLines=0");
    EXPECT_EQ(ReadBytes(SettingsFile()), expected);

    // Blanks and quotes stay in the file but are taken off in reading, and 0x1E reads as 30.
    Settings const s = store_.LoadSettings();
    EXPECT_FALSE(s.UseGridLines);
    EXPECT_EQ(s.SMTP, "mail.example.com");
    EXPECT_EQ(s.LastAppLoaded, "Quoted App");
    EXPECT_EQ(s.HTTPTimeOut, 30);
}

TEST_F(SettingsStoreTest, NumbersThatAreNotNumbersGiveTheDefaultsOthersStandAsTheyAre) {
    struct Case {
        std::string_view retries, timeout;
        int expected_retries, expected_timeout;
    };
    // A time-out of no time, or less, would wait for ever: a bad value like any other (the last row).
    constexpr std::array cases{
        Case{"abc", "ten", 3, 60}, Case{"", "", 3, 60},          Case{"5x", "1e2", 3, 60},
        Case{"99", "5", 99, 5},    Case{"-1", "3600", -1, 3600}, Case{"0", "10", 0, 10},
        Case{"2", "0", 2, 60},     Case{"2", "-30", 2, 60},      Case{"2", "0x0", 2, 60},
    };
    for (auto const& c : cases) {
        WriteBytes(SettingsFile(), "[SETTINGS]\r\nFTPRetries=" + std::string(c.retries) +
                                       "\r\nHTTPTimeOut=" + std::string(c.timeout) + "\r\n");
        Settings const s = store_.LoadSettings();
        EXPECT_EQ(s.FTPRetries, c.expected_retries) << c.retries;
        EXPECT_EQ(s.HTTPTimeOut, c.expected_timeout) << c.timeout;
    }
}

// The dialog read replaces what the dialog edits, even a value typed but not saved. LastAppLoaded
// and UseGridLines are saved by other calls, so their values in memory may be newer than the file
// and must stand.
TEST_F(SettingsStoreTest, DialogReadLeavesTheOtherTwoKeysInMemory) {
    WriteBytes(SettingsFile(),
               "[SETTINGS]\r\nLastAppLoaded=On disk\r\nUseGridLines=1\r\nSMTP=smtp.on.disk\r\n");
    Settings s;
    s.LastAppLoaded = "In memory";
    s.UseGridLines = false;
    s.SMTP = "typed but not saved";

    store_.ReadDialogSettings(s);

    EXPECT_EQ(s.SMTP, "smtp.on.disk");
    EXPECT_EQ(s.LastAppLoaded, "In memory");
    EXPECT_FALSE(s.UseGridLines);
}

TEST(FileSecretStore, SecretsRoundTripExactly) {
    TempDir tmp;
    FileSecretStore store(tmp / "config" / "secrets.dat");
    EXPECT_EQ(store.Read("key"), std::nullopt);

    // Each text is one that a plain key=value line could trim, unquote, split, or take for a
    // comment or a section. The one with a line break would even spill into a second line.
    constexpr std::array secrets{
        std::string_view{" blanks around "},
        std::string_view{"\"double quoted\""},
        std::string_view{"'single'"},
        std::string_view{"a=b=c"},
        std::string_view{"; not a comment"},
        std::string_view{"[section]"},
        std::string_view{"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        std::string_view{"line\r\nbreak"},
        std::string_view{"x"},
    };
    for (auto const secret : secrets) {
        // The same key is used throughout, so each write must also replace the secret before it.
        store.Write("key", secret);
        EXPECT_EQ(store.Read("key"), std::string(secret)) << testing::PrintToString(std::string(secret));
        // The secret "x" makes this strict: no letter x may stand anywhere in the file, be it in
        // the stored form of the secret, the key or the lines around them.
        EXPECT_EQ(ReadBytes(store.file()).find(secret), std::string::npos) << "stored in the clear";
    }
}

TEST(FileSecretStore, KeysAreKeptApartExactly) {
    TempDir tmp;
    FileSecretStore store(tmp / "secrets.dat");
    struct Case {
        std::string_view key, secret;
    };
    // Workspace folders that differ only in case, or by a character the file format treats specially,
    // are different workspaces.
    constexpr std::array cases{
        Case{"PROXYPASSWORD@/home/jo/Postrix", "one"}, Case{"PROXYPASSWORD@/home/jo/postrix", "two"},
        Case{"PROXYPASSWORD@/home/jo/a=b", "three"},   Case{"PROXYPASSWORD@/home/jo/a_b", "four"},
        Case{"PROXYPASSWORD@/home/jo/x ", "five"},     Case{"PROXYPASSWORD@/home/jo/x", "six"},
    };
    // All are written before the first is read. If two keys fell together, the later secret would
    // have replaced the earlier one, and "one" would come back as "two".
    for (auto const& c : cases) {
        store.Write(c.key, c.secret);
    }
    for (auto const& c : cases) {
        EXPECT_EQ(store.Read(c.key), std::string(c.secret)) << c.key;
    }
}

TEST(FileSecretStore, FileLeftReadableByOthersIsMadePrivateBeforeTheSecretGoesIn) {
    TempDir tmp;
    FileSecretStore store(tmp / "secrets.dat");
    // The file exists before the store first writes, so giving the right mode only on creation
    // would not be enough: Write has to tighten a file it finds.
    WriteBytes(store.file(), "");
    ::chmod(store.file().c_str(), 0644);

    store.Write("key", "secret");

    struct stat st {};
    ASSERT_EQ(::stat(store.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(store.Read("key"), "secret");
}

TEST(FileSecretStore, EmptySecretRemovesTheEntry) {
    TempDir tmp;
    FileSecretStore store(tmp / "secrets.dat");
    store.Write("gone", "secret");
    store.Write("stays", "kept");

    // An empty secret means removal, so Read gives nullopt and not an empty string, and the other
    // entry must come through the rewrite.
    store.Write("gone", "");

    EXPECT_EQ(store.Read("gone"), std::nullopt);
    EXPECT_EQ(store.Read("stays"), "kept");
}

} // namespace
} // namespace postrix

namespace postrix {
namespace {

TEST_F(SettingsStoreTest, PasswordsGivenForARunAreReadInsteadAndNeverStored) {
    store_.StoreProxyPassword("stored-proxy");
    store_.StoreSmtpPassword("stored-smtp");
    auto const secrets_before = ReadBytes(secrets_.file());

    struct Case {
        PasswordOverrides given;
        std::string proxy, smtp;
    };
    for (auto const& c : {Case{{"run-proxy", std::nullopt}, "run-proxy", "stored-smtp"},
                          Case{{std::nullopt, "run-smtp"}, "stored-proxy", "run-smtp"},
                          Case{{"run-proxy", "run-smtp"}, "run-proxy", "run-smtp"}}) {
        SettingsStore const run(root_.path(), secrets_, c.given);
        Settings settings = run.LoadSettings();
        EXPECT_EQ(settings.PROXYPASSWORD, c.proxy);
        EXPECT_EQ(settings.SMTPPASSWORD, c.smtp);
        // A save during the run (the Simtel request's) writes the settings, never a given password.
        run.SaveSettings(settings);
        run.StoreProxyPassword(settings.PROXYPASSWORD);
        run.StoreSmtpPassword(settings.SMTPPASSWORD);
        EXPECT_EQ(store_.ReadProxyPassword(), "stored-proxy");
        EXPECT_EQ(store_.ReadSmtpPassword(), "stored-smtp");
    }
    EXPECT_EQ(ReadBytes(secrets_.file()), secrets_before);
    for (auto const* given : {"run-proxy", "run-smtp"}) {
        EXPECT_EQ(ReadBytes(SettingsFile()).find(given), std::string::npos) << given;
    }
}

} // namespace
} // namespace postrix
