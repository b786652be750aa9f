#include "core/sites/SiteBuilder.h"
#include "core/sites/SiteLibrary.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

class SiteStore : public testing::Test {
protected:
    SiteStore() : gwide_(root_.path()) { gwide_.CreateDirectories(); }

    // The Site Builder's site, loaded, added and deleted through it.
    SiteDefinition& site() { return builder_.site(); }
    bool Add(const std::string& typed) {
        prompts_.names.push_back(typed);
        return builder_.New();
    }
    void Delete() {
        prompts_.answers.push_back(Answer::Yes);
        builder_.Delete();
    }

    std::filesystem::path Sites(const std::string& file) const { return gwide_.SitesDir() / file; }
    std::filesystem::path Cat(const std::string& file) const { return gwide_.CatDir() / file; }

    TempDir root_;
    TGWide gwide_;
    test::ScriptedPrompts prompts_;
    SiteLibrary library_{gwide_};
    std::string simtel_password_;
    SiteBuilder builder_{library_, prompts_, simtel_password_, [] {}};
};

TEST_F(SiteStore, MissingKeysAndOutOfRangeValuesLoadAsTheirDefaults) {
    struct Case {
        const char* file; // the SETTINGS lines
        int byte_format, site_type, site_system, post_type;
        Placement placement;
    };
    for (auto const& c : {
             Case{"", 1, 2, 3, 1, Placement::None},
             Case{"BYTE_FORMAT=7\r\nSITE_TYPE=0\r\nSITE_SYSTEM=9\r\nHTTP_POST_TYPE=3\r\n", 1, 2, 3, 1,
                  Placement::None},
             Case{"BYTE_FORMAT=3\r\nSITE_TYPE=1\r\nSITE_SYSTEM=2\r\nHTTP_POST_TYPE=2\r\n", 3, 1, 2, 2,
                  Placement::None},
             Case{"BYTE_FORMAT=abc\r\nSITE_SYSTEM=0x1\r\n", 1, 2, 1, 1, Placement::None},
             Case{"ADD_FILE_TO_ZIP=1\r\n", 1, 2, 3, 1, Placement::AddToUpload},
             Case{"ADD_FILE_TO_ZIP=1\r\nINCLUDE_IN_ZIP=1\r\nADDED_TEXT_BOTH=0\r\n", 1, 2, 3, 1,
                  Placement::IncludeInZip},
             Case{"ADD_FILE_TO_ZIP=1\r\nINCLUDE_IN_ZIP=0\r\nADDED_TEXT_BOTH=1\r\n", 1, 2, 3, 1,
                  Placement::Both},
             Case{"ADD_FILE_TO_ZIP=0\r\nINCLUDE_IN_ZIP=1\r\nADDED_TEXT_BOTH=0\r\n", 1, 2, 3, 1,
                  Placement::IncludeInZip},
         }) {
        WriteBytes(Sites("Probe.ini"), std::string("[SETTINGS]\r\n") + c.file);
        builder_.Select("Probe");
        SiteDefinition const& s = site();
        EXPECT_EQ(s.BYTE_FORMAT, c.byte_format) << c.file;
        EXPECT_EQ(s.SITE_TYPE, c.site_type) << c.file;
        EXPECT_EQ(s.SITE_SYSTEM, c.site_system) << c.file;
        EXPECT_EQ(s.HTTP_POST_TYPE, c.post_type) << c.file;
        EXPECT_EQ(s.placement, c.placement) << c.file;
        EXPECT_FALSE(s.USE_HTTP_POST || s.USE_FTP_UPLOAD || s.USE_EMAIL || s.USE_CAT1 || s.USE_CAT2)
            << c.file;
        EXPECT_EQ(s.translations, SiteDefinition::DefaultTranslations()) << c.file;
    }
}

TEST_F(SiteStore, NewSiteFileListsEveryKeyInOrderAndRoundTrips) {
    ASSERT_TRUE(Add("  Example Files  "));
    EXPECT_EQ(site().name, "Example Files");

    auto const lines = LoadLineList(Sites("Example Files.ini"));
    Lines keys;
    for (auto const& line : lines) {
        keys.push_back(line.substr(0, line.find('=')));
    }
    Lines expected = {"[SETTINGS]",     "BYTE_FORMAT",         "SITES_WEB_URL",         "USE_CAT1",
                      "USE_CAT2",       "SITE_TYPE",           "SITE_SYSTEM",           "USE_HTTP_POST",
                      "HTTP_POST_TYPE", "HTTP_NEW_SCRIPT_URL", "HTTP_UPDATE_SCRIPT_URL"};
    for (auto const& t : kTranslationKeys) {
        expected.emplace_back(t.key);
    }
    for (auto const* key : {"USE_FTP_UPLOAD",
                            "USE_ZIP_FILE",
                            "USE_8X3_FILENAME",
                            "FTP_SERVER",
                            "LOGIN_NAME",
                            "REMOTE_PATH",
                            "LOGIN_PASSWORD",
                            "ADD_FILE_TO_ZIP",
                            "INCLUDE_IN_ZIP",
                            "ADDED_TEXT_BOTH",
                            "FTP_FILENAME",
                            "USE_EMAIL",
                            "EMAIL_SEND_COPY",
                            "EMAIL_ATTACH_GIF",
                            "EMAIL_ATTACH_ICO",
                            "EMAIL_ATTACH_SCREEN",
                            "EMAIL_ATTACH_OTHER",
                            "EMAIL_ATTACH_SCRIPT",
                            "EMAIL_ATTACH_APPLICATION",
                            "EMAIL_TONAME",
                            "EMAIL_SUBJECT",
                            "EMAIL_TONAME_UPDATE",
                            "EMAIL_SUBJECT_UPDATE"}) {
        expected.emplace_back(key);
    }
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(ProfileFile(Sites("Example Files.ini")).ReadText("SETTINGS", "ADD_FILE_TO_ZIP", ""), "1");
    EXPECT_EQ(ReadBytes(Sites("User_Sites.dat")), "Example Files\r\n");
    EXPECT_EQ(ReadBytes(Sites("Sites.dat")), "");

    // Every member survives a save and a load.
    SiteDefinition& s = site();
    s.BYTE_FORMAT = 2;
    s.SITES_WEB_URL = "http://files.example.com/";
    s.USE_CAT1 = s.USE_CAT2 = s.USE_HTTP_POST = s.USE_FTP_UPLOAD = s.USE_ZIP_FILE = s.USE_EMAIL = true;
    s.SITE_TYPE = 1;
    s.SITE_SYSTEM = 2;
    s.HTTP_POST_TYPE = 2;
    s.HTTP_NEW_SCRIPT_URL = "http://files.example.com/add?app=%APPNAME%";
    s.LOGIN_PASSWORD = "%CONTEMAIL%";
    s.placement = Placement::Both;
    s.EMAIL_ATTACH_SCRIPT = true;
    s.EMAIL_SUBJECT_UPDATE = "Update: %APPNAME% %APPVER%";
    s.Categories1 = {"12\">Utilities", "Games"};
    s.script(ScriptKind::HTTP_NEW) = "name=%APPNAME%&ver=%APPVER%\r\n";
    s.script(ScriptKind::EMAIL_UPDATE) = "Dear reviewer,\r\n\r\n%LONGDESC%\r\n";
    s.translations[1] = "W95";
    SiteDefinition const saved = s;
    library_.SaveSite(site());
    builder_.Select("Example Files");
    EXPECT_EQ(site(), saved);
}

TEST_F(SiteStore, EmptiedCategoryListsAndScriptsLoseTheirFiles) {
    ASSERT_TRUE(Add("Sample"));
    site().Categories1 = {"A"};
    site().Categories2 = {"B"};
    site().script(ScriptKind::FTP_NEW) = "%APPNAME%\r\n";
    library_.SaveSite(site());
    ASSERT_TRUE(std::filesystem::exists(Cat("Sample Cat2.cat")));
    ASSERT_EQ(ReadBytes(Sites("Sample FTP_NEW.scp")), "%APPNAME%\r\n");

    site().Categories2.clear();
    site().script(ScriptKind::FTP_NEW).clear();
    library_.SaveSite(site());
    EXPECT_TRUE(std::filesystem::exists(Cat("Sample Cat1.cat")));
    EXPECT_FALSE(std::filesystem::exists(Cat("Sample Cat2.cat")));
    EXPECT_FALSE(std::filesystem::exists(Sites("Sample FTP_NEW.scp")));
    builder_.Select("Sample");
    EXPECT_EQ(site().script(ScriptKind::FTP_NEW), "");

    // Blanks and line breaks alone are no script either: the file goes, as it does for an empty one.
    for (std::string const blank : {"   \r\n", " \t\r\n\r\n", "\r\n", "\t"}) {
        site().script(ScriptKind::FTP_NEW) = "%APPNAME%\r\n";
        library_.SaveSite(site());
        ASSERT_TRUE(std::filesystem::exists(Sites("Sample FTP_NEW.scp")));
        site().script(ScriptKind::FTP_NEW) = blank;
        library_.SaveSite(site());
        EXPECT_FALSE(std::filesystem::exists(Sites("Sample FTP_NEW.scp"))) << testing::PrintToString(blank);
    }
    site().script(ScriptKind::FTP_NEW) = "  x\r\n";
    library_.SaveSite(site());
    EXPECT_EQ(ReadBytes(Sites("Sample FTP_NEW.scp")), "  x\r\n");
}

// Lists written by hand or by another program may come in any order: they are listed, and written back
// on the next change, in the one order the Site Builder and the Sites page show.
TEST_F(SiteStore, UnsortedListFilesAreSortedOnLoadAndWrittenBackSorted) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* maker;
        const char* user;
    };
    for (auto const& c : {
             Case{"add", [this] { ASSERT_TRUE(library_.AddSite("Kilo", prompts_)); },
                  "alpha\r\nMid\r\nZed\r\n", "Beta\r\nKilo\r\nzulu\r\n"},
             Case{"delete",
                  [this] {
                      builder_.Select("Mid");
                      Delete();
                  },
                  "alpha\r\nZed\r\n", "Beta\r\nzulu\r\n"},
         }) {
        WriteBytes(Sites("Sites.dat"), "Zed\r\nalpha\r\nMid\r\n");
        WriteBytes(Sites("User_Sites.dat"), "zulu\r\nBeta\r\n");
        library_.LoadSiteLists();
        EXPECT_EQ(library_.MakerSiteList(), (Lines{"alpha", "Mid", "Zed"})) << c.what;
        EXPECT_EQ(library_.UserSiteList(), (Lines{"Beta", "zulu"})) << c.what;
        EXPECT_EQ(library_.SiteList(), (Lines{"alpha", "Beta", "Mid", "Zed", "zulu"})) << c.what;

        c.change();
        EXPECT_EQ(ReadBytes(Sites("Sites.dat")), c.maker) << c.what;
        EXPECT_EQ(ReadBytes(Sites("User_Sites.dat")), c.user) << c.what;
    }
}

TEST_F(SiteStore, NamesAreTrimmedAndComparedExactly) {
    WriteBytes(Sites("Sites.dat"), "Simtel\r\nZed\r\n");
    WriteBytes(Sites("User_Sites.dat"), "mine\r\n");
    library_.LoadSiteLists();
    EXPECT_EQ(library_.SiteList(), (Lines{"mine", "Simtel", "Zed"}));

    struct Case {
        const char* typed;
        bool added;
        const char* said;
    };
    for (auto const& c :
         {Case{"  Simtel  ", false,
               "error:SITE NAME DUPLICATE|The site name you entered is already on the list!|"},
          Case{"   ", false, nullptr}, Case{"simtel", true, nullptr},
          Case{"a/b", false, "error:NAME NOT USABLE|"}, Case{"Alpha", true, nullptr}}) {
        prompts_.log.clear();
        EXPECT_EQ(library_.AddSite(c.typed, prompts_).has_value(), c.added) << c.typed;
        if (c.said) {
            ASSERT_EQ(prompts_.log.size(), 1u) << c.typed;
            EXPECT_EQ(prompts_.log[0].rfind(c.said, 0), 0u) << prompts_.log[0];
        } else {
            EXPECT_TRUE(prompts_.log.empty()) << c.typed;
        }
    }
    EXPECT_EQ(library_.SiteList(), (Lines{"Alpha", "mine", "Simtel", "simtel", "Zed"}));
    EXPECT_EQ(ReadBytes(Sites("User_Sites.dat")), "Alpha\r\nmine\r\nsimtel\r\n");
    EXPECT_EQ(ReadBytes(Sites("Sites.dat")), "Simtel\r\nZed\r\n");
}

TEST_F(SiteStore, OneCollationThatIsTotalAndIndependentOfTheLocale) {
    Lines names = {"beta", "Beta", "alpha",         "BETA", "Alpha2", "alpha",
                   "_x",   "Zeta", "\xC3\x89toile", "10",   "9"};
    std::sort(names.begin(), names.end(), [](auto const& a, auto const& b) { return SiteNameLess(a, b); });
    // Letters are compared as lower case: the underscore, 0x5F, comes before a, 0x61, while
    // folding to upper case would put it after the letters. Digits have no numeric meaning, so 10
    // precedes 9. The last name starts with byte 0xC3 and still sorts high, so bytes count as
    // unsigned. BETA, Beta and beta tie without case, and their exact bytes decide.
    EXPECT_EQ(names, (Lines{"10", "9", "_x", "alpha", "alpha", "Alpha2", "BETA", "Beta", "beta", "Zeta",
                            "\xC3\x89toile"}));
    for (auto const& a : names) {
        // A strict order, which std::sort requires, puts no name before itself and no two names
        // before each other. Different names must also never tie, since std::sort is not stable
        // and would leave tied names in no fixed order.
        EXPECT_FALSE(SiteNameLess(a, a));
        for (auto const& b : names) {
            EXPECT_FALSE(SiteNameLess(a, b) && SiteNameLess(b, a)) << a << " / " << b;
            if (a != b) {
                EXPECT_TRUE(SiteNameLess(a, b) || SiteNameLess(b, a)) << a << " / " << b;
            }
        }
    }
}

TEST_F(SiteStore, DeletingRemovesEveryFileAndTheNameFromBothLists) {
    WriteBytes(Sites("Sites.dat"), "Both\r\nOther\r\n");
    WriteBytes(Sites("User_Sites.dat"), "Both\r\n");
    library_.LoadSiteLists();
    EXPECT_EQ(library_.SiteList(), (Lines{"Both", "Other"}));
    builder_.Select("Both");
    site().Categories1 = {"x"};
    site().Categories2 = {"y"};
    for (auto& script : site().scripts) {
        script = "line\r\n";
    }
    library_.SaveSite(site());
    WriteBytes(Sites("Other.ini"), "[SETTINGS]\r\nFTP_SERVER=ftp.example.net\r\n");

    Delete();

    EXPECT_EQ(ReadBytes(Sites("Sites.dat")), "Other\r\n");
    EXPECT_EQ(ReadBytes(Sites("User_Sites.dat")), "");
    EXPECT_EQ(library_.SiteList(), Lines{"Other"});
    EXPECT_EQ(test::FolderEntries(gwide_.CatDir()), Lines{});
    EXPECT_EQ(test::FolderEntries(gwide_.SitesDir()),
              (Lines{"Other.ini", "Sites.dat", "User_Sites.dat", "updates"}));
    EXPECT_EQ(site().name, "Other");
    EXPECT_EQ(site().FTP_SERVER, "ftp.example.net");
}

TEST_F(SiteStore, CategoryLineShapes) {
    struct Case {
        const char *line, *value, *label;
    };
    // The line is split at the first quote and bracket pair, so the last case gives a as value and
    // keeps the second pair in the label. An empty side falls back to the whole line, as the third
    // case shows for the value and the fourth for the label.
    for (auto const& c :
         {Case{"12\">Utilities", "12", "Utilities"}, Case{"Utilities", "Utilities", "Utilities"},
          Case{"\">Utilities", "\">Utilities", "Utilities"}, Case{"12\">", "12", "12\">"},
          Case{"a\">b\">c", "a", "b\">c"}}) {
        EXPECT_EQ(CategoryValue(c.line), c.value) << c.line;
        EXPECT_EQ(CategoryLabel(c.line), c.label) << c.line;
    }
}

TEST_F(SiteStore, TranslationsStayWhenNoSettingsFileExists) {
    site().translations[0] = "W31";
    builder_.Select("Nowhere");
    EXPECT_EQ(site().translations[0], "W31");
    builder_.ClearSite();
    EXPECT_EQ(site().translations[0], "W31");
    WriteBytes(Sites("Somewhere.ini"), "[SETTINGS]\r\nMUF_Beta=7\r\n");
    builder_.Select("Somewhere");
    EXPECT_EQ(site().translations[0], "Windows 3.1");
    EXPECT_EQ(site().translations[13], "7");
}

} // namespace
} // namespace postrix
