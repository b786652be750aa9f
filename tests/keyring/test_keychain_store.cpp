// The proxy password in the per-user secret store: the keyring when one answers, else a private file.
#include "KeychainSecretStore.h"
#include "core/workspace/ProfileFile.h"
#include "core/workspace/Settings.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using postrix::KeychainSecretStore;
using postrix::test::TempDir;

// Saves and loads proxy passwords through SettingsStore and checks where they end up: in the
// secret store, not in the workspace's settings file. The flag is set by main() from
// --expect=keyring before the tests run, and tells the first test whether to demand the keyring or
// the private file. The other tests hold for either backend. Each test clears its passwords at the
// end, since a keyring entry would outlive the temporary folders.
bool g_expect_keyring = false;

// Reads in binary so that the bytes come back unchanged. A file that cannot be opened gives an
// empty string.
std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(KeychainSecretStore, ProxyPasswordRoundTripsOutsideTheWorkspace) {
    TempDir workspace;
    TempDir config;
    auto const secret_file = config.path() / "Quillmark" / "Postrix" / "secrets.dat";
    KeychainSecretStore secrets(secret_file);
    postrix::SettingsStore store(workspace.path(), secrets);

    postrix::Settings settings;
    settings.PROXY = "proxy.example";
    // Spaces at both ends, an equals sign and quotes are what a key=value text file could easily
    // mangle, so an exact match after loading is a strict test.
    settings.PROXYPASSWORD = " s3cr=t \"quoted\" ";
    store.SaveSettings(settings);
    EXPECT_EQ(secrets.usedKeyring(), g_expect_keyring);

    EXPECT_EQ(store.LoadSettings().PROXYPASSWORD, settings.PROXYPASSWORD);
    EXPECT_EQ(FileText(store.file()).find("s3cr"), std::string::npos) << "password in settings.dat";

    if (g_expect_keyring) {
        EXPECT_FALSE(std::filesystem::exists(secret_file)) << "keyring answered, yet the file was written";
    } else {
        // This has to stop the test when the file is missing: FileText would return an empty
        // string, and the search for the password below would pass without proving anything.
        ASSERT_TRUE(std::filesystem::exists(secret_file));
        struct stat st {};
        ASSERT_EQ(::stat(secret_file.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others. The test makes neither the file nor its folder, so both modes
        // come from the code under test.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        struct stat folder {};
        ASSERT_EQ(::stat(secret_file.parent_path().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        EXPECT_EQ(FileText(secret_file).find("s3cr"), std::string::npos) << "password readable as text";
    }

    // Clearing the password removes it from the store.
    settings.PROXYPASSWORD.clear();
    store.SaveSettings(settings);
    EXPECT_EQ(store.LoadSettings().PROXYPASSWORD, "");
}

TEST(KeychainSecretStore, PlainPasswordOfAnOlderWorkspaceIsUsedThenMoved) {
    TempDir workspace;
    TempDir config;
    KeychainSecretStore secrets(config.path() / "secrets.dat");
    postrix::SettingsStore store(workspace.path(), secrets);
    // Puts the password straight into the settings file, bypassing SaveSettings, to stage a
    // workspace that still holds it as plain text.
    postrix::ProfileFile(store.file()).WriteText("SETTINGS", "PROXYPASSWORD", "oldplain");

    postrix::Settings settings = store.LoadSettings();
    EXPECT_EQ(settings.PROXYPASSWORD, "oldplain");

    store.SaveSettings(settings);
    EXPECT_EQ(postrix::ProfileFile(store.file()).ReadText("SETTINGS", "PROXYPASSWORD", "?"), "");
    // The settings file no longer holds the password, so this value must come from the secret
    // store.
    EXPECT_EQ(store.LoadSettings().PROXYPASSWORD, "oldplain");
    settings.PROXYPASSWORD.clear();
    store.SaveSettings(settings);
}

TEST(KeychainSecretStore, TwoWorkspacesKeepTheirOwnPasswords) {
    TempDir a;
    TempDir b;
    TempDir config;
    KeychainSecretStore secrets(config.path() / "secrets.dat");
    postrix::SettingsStore store_a(a.path(), secrets);
    postrix::SettingsStore store_b(b.path(), secrets);
    postrix::Settings sa;
    sa.PROXYPASSWORD = "alpha";
    postrix::Settings sb;
    sb.PROXYPASSWORD = "beta";
    // Both are saved before either is loaded; if the two workspaces shared one key, store_a would
    // read back "beta".
    store_a.SaveSettings(sa);
    store_b.SaveSettings(sb);
    EXPECT_EQ(store_a.LoadSettings().PROXYPASSWORD, "alpha");
    EXPECT_EQ(store_b.LoadSettings().PROXYPASSWORD, "beta");
    sa.PROXYPASSWORD.clear();
    sb.PROXYPASSWORD.clear();
    store_a.SaveSettings(sa);
    store_b.SaveSettings(sb);
}

TEST(KeychainSecretStore, PasswordUnderTheOldPathKeyMovesToTheWorkspaceIdAndFollowsAMove) {
    TempDir tmp;
    TempDir config;
    KeychainSecretStore secrets(config.path() / "secrets.dat");
    auto const root = tmp.path() / "Postrix";
    std::filesystem::create_directories(root);
    postrix::SettingsStore const store(root, secrets);
    // Stages the old state by writing under the path key directly; loading must still find it
    // there.
    secrets.Write(store.PathSecretKey(), "pathkeyed");
    EXPECT_EQ(store.LoadSettings().PROXYPASSWORD, "pathkeyed");

    // A save that has nothing to do with the password is enough to move it: the path key is then
    // empty and the workspace key holds the value.
    store.SaveLastApp("App");
    EXPECT_EQ(secrets.Read(store.PathSecretKey()), std::nullopt);
    EXPECT_EQ(secrets.Read(store.SecretKey()), "pathkeyed");

    auto const moved = tmp.path() / "Moved";
    std::filesystem::rename(root, moved);
    // The new path gives no match for a key made from the old one, so the password is found only
    // if the key travels with the folder.
    postrix::SettingsStore const moved_store(moved, secrets);
    postrix::Settings settings = moved_store.LoadSettings();
    EXPECT_EQ(settings.PROXYPASSWORD, "pathkeyed");
    settings.PROXYPASSWORD.clear();
    moved_store.SaveSettings(settings);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own options out of argv, so this looks at what is left.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--expect=keyring") {
            g_expect_keyring = true;
        }
    }
    return RUN_ALL_TESTS();
}
