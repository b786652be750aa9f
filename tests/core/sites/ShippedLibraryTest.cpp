#include "core/sites/SiteLibrary.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ShippedData.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;

// The source tree's data folder, found from this file's place (tests/core/sites/) rather than from the
// build folder, so that the test reads exactly what the install and a first start copy.
fs::path SourceDataDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "data";
}

// The regular files of a folder, sorted (the workspace's sites folder also holds "updates").
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

constexpr std::array<std::string_view, 62> kVariables = {
    "COMPNAME",      "COMPURL",       "COMPMAIL",     "CONTNAME",    "CONTTITLE",    "CONTEMAIL",
    "CONTPHONE",     "CONTFAX",       "CONTADDR",     "CONTCITY",    "CONTSTATE",    "CONTZIP",
    "CONTCOUNTRY",   "APPNAME",       "8PLUS3",       "APPFILENAME", "APPVERSION",   "APPMONTH",
    "APPDAY",        "APPYEAR",       "APPPLAT",      "APPSUBMITBY", "APPSIZE32",    "APPINSTSIZE32",
    "APPSIZE16",     "APPINSTSIZE16", "APPLOCALPATH", "APPPRICE",    "APPSTATUS",    "APPEVAL",
    "APPEXPDATE",    "APPEXPAFTER",   "APPREQ",       "APPINSTALL",  "APPURL",       "APP32DL1",
    "APP32DL2",      "APP32DL3",      "APP32DL4",     "APP16DL1",    "APP16DL2",     "APP16DL3",
    "APP16DL4",      "APPSCREEN",     "APPICONGIF",   "APPICONICO",  "APPSHORTDESC", "APPLONGDESC",
    "APPNOTES",      "SITENAME",      "SITECAT1",     "SITECAT2",    "CURDATE",      "CURDATE_DAY",
    "CURDATE_MONTH", "CURDATE_YEAR",  "CURTIME",      "CURTIME_HRS", "CURTIME_MIN",  "BHSID",
    "FBBSDESC",      "PADURL"};

// The variable names of a template, or nothing when a percent sign is left open (which fails the
// whole expansion, so the site would never get its text).
std::optional<std::vector<std::string>> VariablesIn(std::string_view text) {
    std::vector<std::string> names;
    for (auto open = text.find('%'); open != std::string_view::npos; open = text.find('%')) {
        auto const close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        names.emplace_back(text.substr(open + 1, close - open - 1));
        text.remove_prefix(close + 1);
    }
    return names;
}

bool IsKnownVariable(std::string_view name) {
    return std::find(kVariables.begin(), kVariables.end(), name) != kVariables.end();
}

// Every address of the sample library lies in the reserved example domains, so that trying a sample
// site reaches no real server and mails no real person.
bool OnExampleDomain(std::string_view host) {
    for (std::string_view const domain : {"example.com", "example.net", "example.org"}) {
        if (host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                               host[host.size() - domain.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

std::string_view UrlHost(std::string_view url) {
    auto const scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    url.remove_prefix(scheme + 3);
    return url.substr(0, url.find_first_of("/?"));
}

std::string_view MailHost(std::string_view address) {
    auto const at = address.find('@');
    return at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
}

class ShippedLibrary : public testing::Test {
protected:
    ShippedLibrary() : gwide_(root_.path()) { gwide_.CreateDirectories(); }

    // A data folder that is not found installs nothing, and every check below would pass on no sites.
    void SetUp() override {
        ASSERT_GT(InstallShippedData(SourceDataDir(), root_.path()), 0) << SourceDataDir();
        library_.LoadSiteLists();
        ASSERT_FALSE(library_.SiteList().empty());
    }

    // Every listed site as LoadSite makes it current.
    std::vector<SiteDefinition> LoadedSites() {
        std::vector<SiteDefinition> sites;
        SiteDefinition site;
        for (auto const& name : library_.SiteList()) {
            site = library_.LoadSite(name, site.translations);
            sites.push_back(site);
        }
        return sites;
    }

    test::TempDir root_;
    TGWide gwide_;
    SiteLibrary library_{gwide_};
};

TEST_F(ShippedLibrary, ListIsSortedWithoutDuplicatesAndEverySiteHasItsSettings) {
    auto const listed = LoadLineList(gwide_.SitesDir() / "Sites.dat");
    ASSERT_GE(listed.size(), 10u);
    for (std::size_t i = 1; i < listed.size(); ++i) {
        // Strictly ascending: the rows of the Sites page rely on this order, and an equal pair is a
        // duplicate.
        EXPECT_TRUE(SiteNameLess(listed[i - 1], listed[i])) << listed[i - 1] << " / " << listed[i];
    }
    EXPECT_EQ(ReadBytes(gwide_.SitesDir() / "Sites.dat"), JoinLines(listed));
    EXPECT_EQ(library_.MakerSiteList(), listed);
    EXPECT_EQ(library_.SiteList(), listed);
    // The user's list is the user's: a shipped one would be copied into a new workspace as theirs.
    EXPECT_FALSE(fs::exists(SourceDataDir() / "sites" / "User_Sites.dat"));
    EXPECT_TRUE(library_.UserSiteList().empty());
    for (auto const& name : listed) {
        auto const settings = library_.SettingsFile(name);
        ASSERT_TRUE(settings) << name;
        EXPECT_TRUE(fs::is_regular_file(*settings)) << name;
    }
}

TEST_F(ShippedLibrary, SavingEverySiteReproducesTheShippedFilesByteForByte) {
    test::TempDir fresh_root;
    TGWide fresh(fresh_root.path());
    fresh.CreateDirectories();
    SiteLibrary const writer(fresh);
    for (auto const& site : LoadedSites()) {
        writer.SaveSite(site);
    }
    for (std::string const folder : {"sites", "cat"}) {
        auto shipped = FilesIn(SourceDataDir() / folder);
        std::erase(shipped, "Sites.dat");
        // The same names both ways: no stray file ships, and no file of a site is missing.
        ASSERT_EQ(FilesIn(fresh_root.path() / folder), shipped) << folder;
        for (auto const& file : shipped) {
            EXPECT_EQ(ReadBytes(fresh_root.path() / folder / file),
                      ReadBytes(SourceDataDir() / folder / file))
                << folder << "/" << file;
        }
    }
}

TEST_F(ShippedLibrary, EverySiteIsSetUpForTheChannelsItUses) {
    using enum ScriptKind;
    auto const sites = LoadedSites();
    ASSERT_FALSE(sites.empty());
    for (auto const& s : sites) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.USE_HTTP_POST || s.USE_EMAIL || s.USE_FTP_UPLOAD);
        EXPECT_TRUE(OnExampleDomain(UrlHost(s.SITES_WEB_URL))) << s.SITES_WEB_URL;

        EXPECT_EQ(s.USE_HTTP_POST, !s.script(HTTP_NEW).empty());
        EXPECT_EQ(s.USE_HTTP_POST, !s.HTTP_NEW_SCRIPT_URL.empty());
        EXPECT_EQ(s.HTTP_UPDATE_SCRIPT_URL.empty(), s.script(HTTP_UPDATE).empty());
        for (auto const& url : {s.HTTP_NEW_SCRIPT_URL, s.HTTP_UPDATE_SCRIPT_URL}) {
            if (!url.empty()) {
                EXPECT_TRUE(OnExampleDomain(UrlHost(url))) << url;
                // A GET request is the URL directly followed by the form data.
                EXPECT_EQ(s.HTTP_POST_TYPE == 2, url.ends_with('?')) << url;
            }
        }
        for (auto const kind : {HTTP_NEW, HTTP_UPDATE}) {
            // The editor takes no Enter key: form data is one line of name=value pairs.
            EXPECT_LE(SplitLines(s.script(kind)).size(), 1u);
        }

        EXPECT_EQ(s.USE_EMAIL, !s.script(EMAIL_NEW).empty());
        EXPECT_EQ(s.USE_EMAIL, !s.EMAIL_TONAME.empty());
        EXPECT_EQ(s.USE_EMAIL, !s.EMAIL_SUBJECT.empty());
        // Update rows are mailed only to an update recipient, and then they need the update text.
        EXPECT_EQ(s.EMAIL_TONAME_UPDATE.empty(), s.script(EMAIL_UPDATE).empty());
        EXPECT_TRUE(s.EMAIL_SUBJECT_UPDATE.empty() || !s.EMAIL_TONAME_UPDATE.empty());
        for (auto const& address : {s.EMAIL_TONAME, s.EMAIL_TONAME_UPDATE}) {
            if (!address.empty()) {
                EXPECT_TRUE(OnExampleDomain(MailHost(address))) << address;
            }
        }
        if (!s.USE_EMAIL) {
            EXPECT_FALSE(s.EMAIL_SEND_COPY || s.EMAIL_ATTACH_GIF || s.EMAIL_ATTACH_ICO ||
                         s.EMAIL_ATTACH_SCREEN || s.EMAIL_ATTACH_OTHER || s.EMAIL_ATTACH_SCRIPT ||
                         s.EMAIL_ATTACH_APPLICATION);
        }

        EXPECT_EQ(s.USE_FTP_UPLOAD, !s.FTP_SERVER.empty());
        EXPECT_TRUE(s.USE_FTP_UPLOAD || !(s.USE_ZIP_FILE || s.USE_8X3_FILENAME));
        EXPECT_TRUE(s.USE_FTP_UPLOAD || s.script(FTP_NEW).empty());
        if (s.USE_FTP_UPLOAD) {
            EXPECT_TRUE(OnExampleDomain(s.FTP_SERVER)) << s.FTP_SERVER;
            EXPECT_FALSE(s.LOGIN_NAME.empty());
            // Remote names are the path directly followed by the file name.
            EXPECT_TRUE(s.REMOTE_PATH.ends_with('/')) << s.REMOTE_PATH;
            // The added text file needs both its text and its name; either alone sends nothing.
            EXPECT_EQ(s.script(FTP_NEW).empty(), s.FTP_FILENAME.empty());
            EXPECT_NE(s.placement, Placement::None);
        }

        EXPECT_EQ(s.USE_CAT1, !s.Categories1.empty());
        EXPECT_EQ(s.USE_CAT2, !s.Categories2.empty());
    }
}

TEST_F(ShippedLibrary, EveryCategoryLineSendsItsOwnValue) {
    for (auto const& s : LoadedSites()) {
        for (auto const* lines : {&s.Categories1, &s.Categories2}) {
            for (std::size_t i = 0; i < lines->size(); ++i) {
                std::string const& line = (*lines)[i];
                // A run sends the value of the first line that contains the chosen label anywhere.
                std::string const label = CategoryLabel(line);
                auto const first = std::find_if(lines->begin(), lines->end(), [&](const std::string& other) {
                    return other.find(label) != std::string::npos;
                });
                EXPECT_EQ(first - lines->begin(), static_cast<std::ptrdiff_t>(i)) << s.name << ": " << line;
                // Form data is sent as written, spaces aside: these would break or reshape the pairs.
                if (s.USE_HTTP_POST) {
                    EXPECT_EQ(CategoryValue(line).find_first_of("&=%+#?"), std::string::npos)
                        << s.name << ": " << line;
                }
            }
        }
    }
}

TEST_F(ShippedLibrary, TemplatesUseOnlyKnownVariables) {
    using enum ScriptKind;
    for (auto const& s : LoadedSites()) {
        std::vector<std::string> const templates = {s.script(HTTP_NEW),
                                                    s.script(HTTP_UPDATE),
                                                    s.script(FTP_NEW),
                                                    s.script(EMAIL_NEW),
                                                    s.script(EMAIL_UPDATE),
                                                    s.HTTP_NEW_SCRIPT_URL,
                                                    s.HTTP_UPDATE_SCRIPT_URL,
                                                    s.EMAIL_SUBJECT,
                                                    s.EMAIL_SUBJECT_UPDATE,
                                                    s.FTP_FILENAME,
                                                    s.LOGIN_NAME,
                                                    s.LOGIN_PASSWORD,
                                                    s.REMOTE_PATH};
        for (auto const& text : templates) {
            auto const names = VariablesIn(text);
            ASSERT_TRUE(names) << s.name << ": a percent sign is left open in: " << text;
            for (auto const& name : *names) {
                EXPECT_TRUE(IsKnownVariable(name)) << s.name << ": %" << name << "%";
                // Without its categories in use a run sends the text %UNKNOWN% in the value's place.
                EXPECT_TRUE(name != "SITECAT1" || s.USE_CAT1) << s.name;
                EXPECT_TRUE(name != "SITECAT2" || s.USE_CAT2) << s.name;
            }
        }
    }
}

TEST_F(ShippedLibrary, DefaultScriptsAreInstalledWithCrLfLineEnds) {
    for (int kind = 0; kind < 3; ++kind) {
        auto const path = library_.DefaultScriptFile(kind);
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        std::string const bytes = ReadBytes(path);
        EXPECT_TRUE(bytes.ends_with("\r\n")) << path;
        EXPECT_EQ(JoinLines(SplitLines(bytes)), bytes) << path << ": every line must end CR LF";
        auto const names = VariablesIn(bytes);
        ASSERT_TRUE(names) << path;
        EXPECT_FALSE(names->empty()) << path;
        for (auto const& name : *names) {
            EXPECT_TRUE(IsKnownVariable(name)) << path << ": %" << name << "%";
            // A default belongs to no site: checking it against a site without categories would fail.
            EXPECT_FALSE(name.starts_with("SITECAT")) << path;
        }
    }
}

TEST_F(ShippedLibrary, SitesTogetherShowEveryWayToTakeASubmission) {
    using enum ScriptKind;
    using Site = SiteDefinition;
    auto has_value = [](const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return CategoryValue(l) != CategoryLabel(l); });
    };
    auto has_plain = [](const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return CategoryValue(l) == CategoryLabel(l); });
    };
    auto placed = [](Placement p) {
        return
            [p](const Site& s) { return s.USE_FTP_UPLOAD && !s.script(FTP_NEW).empty() && s.placement == p; };
    };
    struct Way {
        const char* what;
        std::function<bool(const Site&)> shown;
    };
    std::vector<Way> const ways = {
        {"HTTP POST form", [](const Site& s) { return s.USE_HTTP_POST && s.HTTP_POST_TYPE == 1; }},
        {"HTTP GET form", [](const Site& s) { return s.USE_HTTP_POST && s.HTTP_POST_TYPE == 2; }},
        {"e-mail with attached files",
         [](const Site& s) {
             return s.USE_EMAIL && (s.EMAIL_ATTACH_GIF || s.EMAIL_ATTACH_ICO || s.EMAIL_ATTACH_SCREEN ||
                                    s.EMAIL_ATTACH_OTHER || s.EMAIL_ATTACH_APPLICATION);
         }},
        {"e-mail with its own Update recipient and subject",
         [](const Site& s) {
             return s.USE_EMAIL && !s.EMAIL_TONAME_UPDATE.empty() &&
                    s.EMAIL_TONAME_UPDATE != s.EMAIL_TONAME && !s.EMAIL_SUBJECT_UPDATE.empty();
         }},
        {"e-mail Update under the New subject",
         [](const Site& s) { return !s.EMAIL_TONAME_UPDATE.empty() && s.EMAIL_SUBJECT_UPDATE.empty(); }},
        {"e-mail for New submissions only",
         [](const Site& s) { return s.USE_EMAIL && s.EMAIL_TONAME_UPDATE.empty(); }},
        {"e-mail copy to the company", [](const Site& s) { return s.USE_EMAIL && s.EMAIL_SEND_COPY; }},
        // The script goes as an attached file only when it holds the byte 0xBA (held as UTF-8 here).
        {"e-mail script as an attachment",
         [](const Site& s) {
             return s.EMAIL_ATTACH_SCRIPT && s.script(EMAIL_NEW).find("\xC2\xBA") != std::string::npos;
         }},
        {"FTP upload as a zip archive", [](const Site& s) { return s.USE_FTP_UPLOAD && s.USE_ZIP_FILE; }},
        {"FTP upload with an 8+3 name", [](const Site& s) { return s.USE_FTP_UPLOAD && s.USE_8X3_FILENAME; }},
        {"added text file: Add to Upload", placed(Placement::AddToUpload)},
        {"added text file: Include in Zip", placed(Placement::IncludeInZip)},
        {"added text file: Both", placed(Placement::Both)},
        {"HTTP form and FTP upload together",
         [](const Site& s) { return s.USE_HTTP_POST && s.USE_FTP_UPLOAD; }},
        {"freeware only", [](const Site& s) { return s.SITE_TYPE == 1; }},
        {"16-bit only", [](const Site& s) { return s.SITE_SYSTEM == 2; }},
        {"32-bit only", [](const Site& s) { return s.SITE_SYSTEM == 1; }},
        {"categories with values", [&](const Site& s) { return has_value(s.Categories1); }},
        {"second categories with values", [&](const Site& s) { return has_value(s.Categories2); }},
        {"categories as plain labels",
         [&](const Site& s) { return has_plain(s.Categories1) || has_plain(s.Categories2); }},
        {"field translations", [](const Site& s) { return s.translations != Site::DefaultTranslations(); }},
        {"sizes in bytes", [](const Site& s) { return s.BYTE_FORMAT == 1; }},
        {"sizes in kilobytes", [](const Site& s) { return s.BYTE_FORMAT == 2; }},
        {"sizes in megabytes", [](const Site& s) { return s.BYTE_FORMAT == 3; }},
    };
    auto const sites = LoadedSites();
    for (auto const& way : ways) {
        EXPECT_TRUE(std::any_of(sites.begin(), sites.end(), way.shown)) << way.what;
    }
}

TEST_F(ShippedLibrary, SimtelSitesUploadZippedUnderShortNamesWithoutAStoredPassword) {
    struct Case {
        const char* name;
        int system;
    };
    for (auto const& c : {Case{"Simtel", 1}, Case{"Simtel 16bit", 2}}) {
        auto const& list = library_.SiteList();
        ASSERT_NE(std::find(list.begin(), list.end(), c.name), list.end()) << c.name;
        SiteDefinition const s = library_.LoadSite(c.name);
        EXPECT_TRUE(s.USE_FTP_UPLOAD && s.USE_ZIP_FILE && s.USE_8X3_FILENAME) << c.name;
        EXPECT_FALSE(s.USE_HTTP_POST || s.USE_EMAIL) << c.name;
        EXPECT_EQ(s.SITE_SYSTEM, c.system) << c.name;
        // The archive gives the password to each author; the user types it in.
        EXPECT_EQ(s.LOGIN_PASSWORD, "") << c.name;
        // Every file sent is checked against the archive's size: the added text must travel inside it.
        EXPECT_TRUE(s.script(ScriptKind::FTP_NEW).empty() || s.placement == Placement::IncludeInZip)
            << c.name;
    }
}

} // namespace
} // namespace postrix
