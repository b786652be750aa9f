#include "core/net/ZipReader.h"
#include "core/publish/Catalogues.h"
#include "core/publish/FeedPush.h"
#include "core/publish/Sha256.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace postrix {
namespace {

using test::TempDir;

PublishInput Input(const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary) << "MZ setup";
    PadRecords records;
    records.appName = "Zip Tool";
    records.companyName = "Acme Software";
    records.app.version = "2.1.0";
    records.app.shortdesc = "Packs files";
    records.app.longdesc = {"Packs files into archives, fast and safe."};
    records.app.appurl = "https://acme.example/";
    records.app.dl1_32 = "https://acme.example/dl/ziptool-2.1.0.exe";
    records.app.localpath = file.string();
    records.app.license = "MIT";
    records.app.installertype = "inno";
    records.app.arch = "x64";
    return ReadPublishInput(records);
}

std::vector<std::string> Paths(const std::vector<ManifestFile>& files) {
    std::vector<std::string> out;
    for (const ManifestFile& file : files) {
        out.push_back(file.path.generic_string());
    }
    return out;
}

TEST(CatalogueFiles, EachCatalogueHasItsLayout) {
    TempDir dir;
    PublishInput const input = Input(dir / "setup.exe");
    EXPECT_EQ(Paths(CatalogueFiles(Catalogue::Winget, input)),
              (std::vector<std::string>{
                  "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.yaml",
                  "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.locale.en-US.yaml",
                  "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.installer.yaml"}));
    EXPECT_EQ(Paths(CatalogueFiles(Catalogue::Chocolatey, input)),
              (std::vector<std::string>{"zip-tool/zip-tool.nuspec", "zip-tool/tools/chocolateyInstall.ps1",
                                        "zip-tool.2.1.0.nupkg"}));
    EXPECT_EQ(Paths(CatalogueFiles(Catalogue::Scoop, input)), std::vector<std::string>{"zip-tool.json"});

    PublishInput zipped = input;
    zipped.records.app.installertype = "zip";
    EXPECT_EQ(Paths(CatalogueFiles(Catalogue::Chocolatey, zipped)),
              (std::vector<std::string>{"zip-tool/zip-tool.nuspec", "zip-tool/tools/chocolateyInstall.ps1",
                                        "zip-tool/tools/chocolateyUninstall.ps1", "zip-tool.2.1.0.nupkg"}));
}

// The first folder is the identifier's first character, a whole one, in lower case; a zip's program is named
// by its path inside the archive as Windows writes paths.
TEST(CatalogueFiles, WingetNamesFolderAndNestedProgramAsTheRepositoryDoes) {
    TempDir dir;
    PublishInput input = Input(dir / "setup.exe");
    input.records.app.packageid = "\xC3\x89mile.Tool";
    EXPECT_EQ(CatalogueFiles(Catalogue::Winget, input)[0].path.generic_string(),
              "manifests/\xC3\x89/\xC3\x89mile/Tool/2.1.0/\xC3\x89mile.Tool.yaml");
    input.records.app.installertype = "zip";
    input.zipPrograms = {"bin/ziptool.exe"};
    std::string const installer = CatalogueFiles(Catalogue::Winget, input)[2].bytes;
    EXPECT_NE(
        installer.find("InstallerType: \"zip\"\nNestedInstallerType: \"portable\"\nNestedInstallerFiles:\n"
                       "- RelativeFilePath: \"bin\\\\ziptool.exe\"\n"),
        std::string::npos)
        << installer;
}

// The next version's address is this one with the version put in where its path names it.
TEST(CatalogueFiles, ScoopUpdatesTheAddressWhereItsPathHoldsTheVersion) {
    TempDir dir;
    PublishInput input = Input(dir / "setup.exe");
    input.records.app.arch = "neutral";
    struct Case {
        std::string version, url, next, regex; // empty: no autoupdate or no checkver; regex as JSON writes it
    };
    for (const Case& c : std::vector<Case>{
             {"1", "https://h1.example/1/app-1.exe", "https://h1.example/$version/app-$version.exe",
              "app-([\\\\d.]+)\\\\.exe"},
             {"2.0", "https://h2.0.example/app.exe", "", ""},
             {"2.0", "https://example.org/v2.0/app.exe", "https://example.org/v$version/app.exe", ""},
         }) {
        input.records.app.version = c.version;
        input.records.app.dl1_32 = c.url;
        std::string const json = CatalogueFiles(Catalogue::Scoop, input)[0].bytes;
        bool const updates = json.find("\"autoupdate\"") != std::string::npos;
        EXPECT_EQ(updates, !c.next.empty()) << json;
        if (updates) {
            EXPECT_NE(json.find("\"url\": \"" + c.next + "\""), std::string::npos) << json;
        }
        EXPECT_EQ(json.find("\"checkver\"") != std::string::npos, !c.regex.empty()) << json;
        if (!c.regex.empty()) {
            EXPECT_NE(json.find("\"regex\": \"" + c.regex + "\""), std::string::npos) << json;
        }
    }
}

// Written with --force, an identifier or version that names other folders still lands inside the output
// folder, in folders of safe names.
TEST(CatalogueFiles, NoValueLeadsAFileOutOfTheOutputFolder) {
    TempDir dir;
    PublishInput input = Input(dir / "setup.exe");
    for (std::string_view id : {"../../evil", "..", "/etc/passwd", "a\\..\\..\\b", "C:x", "", ". ."}) {
        input.records.app.packageid = std::string(id);
        input.records.app.version = "../../../1";
        for (Catalogue catalogue : {Catalogue::Winget, Catalogue::Chocolatey, Catalogue::Scoop}) {
            for (const ManifestFile& file : CatalogueFiles(catalogue, input)) {
                EXPECT_TRUE(file.path.is_relative()) << file.path;
                for (const auto& part : file.path) {
                    EXPECT_NE(part, "..") << file.path;
                    EXPECT_NE(part, ".") << file.path;
                    EXPECT_FALSE(part.empty()) << file.path;
                    EXPECT_EQ(part.string().find_first_of("\\:"), std::string::npos) << file.path;
                }
            }
        }
    }
}

TEST(CatalogueFiles, TheNupkgIsAPackageOfItsSourceFolder) {
    TempDir dir;
    std::vector<ManifestFile> const files = CatalogueFiles(Catalogue::Chocolatey, Input(dir / "setup.exe"));
    WriteCatalogueFiles(dir / "out", files);
    ZipReader const zip(dir / "out" / "zip-tool.2.1.0.nupkg");
    std::map<std::string, std::string> members;
    for (const ZipMember& member : zip.Members()) {
        std::string bytes;
        zip.Read(member, 1 << 20, [&](std::string_view piece) { bytes += piece; });
        members[member.name] = bytes;
    }
    std::set<std::string> names;
    for (auto const& [name, bytes] : members) {
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"[Content_Types].xml", "_rels/.rels", "zip-tool.nuspec",
                                            "package/services/metadata/core-properties/zip-tool.psmdcp",
                                            "tools/chocolateyInstall.ps1"}));
    EXPECT_EQ(members["zip-tool.nuspec"], files[0].bytes);
    EXPECT_EQ(members["tools/chocolateyInstall.ps1"], files[1].bytes);
    EXPECT_NE(members["_rels/.rels"].find("Target=\"/zip-tool.nuspec\""), std::string::npos);
    EXPECT_NE(members["tools/chocolateyInstall.ps1"].find("'" + Sha256Hex("MZ setup") + "'"),
              std::string::npos);
    EXPECT_NE(members["tools/chocolateyInstall.ps1"].find("'/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-'"),
              std::string::npos)
        << "an Inno Setup installer's own silent switches";
}

TEST(FeedPush, TheAddressEndsInThePushPathOnce) {
    struct Case {
        std::string_view feed, address;
    };
    for (const Case& c : std::vector<Case>{
             {"https://push.example.org", "https://push.example.org/api/v2/package/"},
             {"https://push.example.org/", "https://push.example.org/api/v2/package/"},
             {"http://127.0.0.1:8080/feed/api/v2/package", "http://127.0.0.1:8080/feed/api/v2/package/"},
             {"http://h/api/v2/package//", "http://h/api/v2/package/"}}) {
        EXPECT_EQ(PushAddress(c.feed), c.address) << c.feed;
    }
}

} // namespace
} // namespace postrix
