// postrix-cli export-catalogue: an application's manifests for winget, Chocolatey or Scoop, checked against
// the catalogue's rules, written to a folder or committed in a local clone, and (Chocolatey) pushed to a
// feed.
#include "CommandHelpers.h"
#include "Commands.h"

#include "core/catalogue/PadCatalogue.h"
#include "core/net/CurlHttpClient.h"
#include "core/ports/Messages.h"
#include "core/publish/CatalogueExport.h"
#include "core/publish/Catalogues.h"
#include "core/publish/FeedPush.h"
#include "core/publish/GitCommit.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/GlobalWide.h"

#include <filesystem>
#include <iostream>

namespace postrix {

int ExportCatalogueCommand(Invocation& invocation) {
    std::string const to = invocation.option("--to").value_or("");
    std::optional<Catalogue> const catalogue = CatalogueNamed(to);
    if (!catalogue) {
        throw UsageError("--to takes winget, chocolatey or scoop");
    }
    auto const output = invocation.option("-o");
    auto const repo = invocation.option("--repo");
    auto const push = invocation.option("--push");
    if (output.has_value() == repo.has_value()) {
        throw UsageError("export-catalogue takes either -o DIR or --repo DIR");
    }
    if (repo && *catalogue == Catalogue::Chocolatey) {
        throw UsageError("--repo is for winget and scoop; a Chocolatey package is pushed with --push URL");
    }
    if (push && *catalogue != Catalogue::Chocolatey) {
        throw UsageError("--push is for chocolatey");
    }

    TGWide gwide(std::filesystem::absolute(invocation.workspace()));
    std::vector<std::string> apps;
    gwide.LoadAppList(apps);
    std::string const name = FindListed(apps, *invocation.option("--app"), "application");
    auto records = StoredPadRecords(gwide, name);
    if (!records) {
        invocation.err() << "No application " << Printable(name) << '\n';
        return kExitFailure;
    }
    PublishInput const input = ReadPublishInput(*records);
    std::vector<CatalogueFinding> const findings = CheckCatalogue(*catalogue, input);

    Json report = {{"app", name}, {"catalogue", to}};
    Json& found = report["findings"] = Json::array();
    for (const CatalogueFinding& finding : findings) {
        found.push_back({{"field", finding.field}, {"problem", finding.problem}, {"text", finding.Text()}});
        invocation.err() << Printable(finding.Text()) << '\n';
    }
    if (input.file) {
        report["sha256"] = input.file->sha256;
        report["size"] = input.file->size;
    }
    auto finish = [&](int code) {
        report["exitCode"] = code;
        if (invocation.json()) {
            PrintJson(invocation.out(), report);
        }
        return code;
    };
    report["written"] = false;
    report["files"] = Json::array();
    if (!findings.empty() && !invocation.flag("--force")) {
        invocation.err() << findings.size() << (findings.size() == 1 ? " field breaks" : " fields break")
                         << ' ' << CatalogueName(*catalogue)
                         << "'s rules; nothing written (--force writes it anyway).\n";
        return finish(kExitUsage);
    }

    std::filesystem::path const folder = repo ? std::filesystem::path(*repo) : std::filesystem::path(*output);
    if (repo && !IsGitWorkTree(folder)) {
        invocation.err() << Printable(msg::NotAGitClone(folder.string())) << '\n';
        return finish(kExitFailure);
    }
    std::vector<ManifestFile> files;
    try {
        files = CatalogueFiles(*catalogue, input);
        for (ManifestFile& file : files) {
            file.path = repo ? InClone(*catalogue, file.path) : file.path;
        }
        WriteCatalogueFiles(folder, files);
    } catch (const WriteError& error) {
        invocation.err() << Printable(error.WithReason()) << '\n';
        return finish(kExitFailure);
    } catch (const std::runtime_error& error) {
        invocation.err() << Printable(error.what()) << '\n';
        return finish(kExitFailure);
    }
    report["written"] = true;
    std::vector<std::filesystem::path> written;
    for (const ManifestFile& file : files) {
        written.push_back(file.path);
        report["files"].push_back(file.path.generic_string());
        if (!invocation.json()) {
            invocation.out() << Printable(msg::CatalogueWrote((folder / file.path).string())) << '\n';
        }
    }
    if (input.file && !invocation.json()) {
        invocation.out() << "SHA-256: " << input.file->sha256 << " (" << input.file->size << " bytes)\n";
    }

    if (repo) {
        GitResult const committed = CommitFiles(folder, written, CommitMessage(*catalogue, *records, files));
        report["committed"] = committed.ok;
        if (!committed.ok) {
            invocation.err() << Printable(committed.message) << '\n';
            return finish(kExitFailure);
        }
        if (!invocation.json()) {
            invocation.out() << Printable(msg::CatalogueCommitted(folder.string())) << '\n';
        }
    }

    if (push) {
        std::optional<std::string> const key = ChocolateyApiKey(invocation.Secrets());
        if (!key) {
            invocation.err() << msg::kNoFeedApiKey << '\n';
            return finish(kExitFailure);
        }
        ManifestFile const& package = files.back();
        CurlHttpClient http;
        PushResult const pushed =
            PushNupkg(http, *push, *key, package.path.filename().string(), package.bytes);
        report["push"] = {{"ok", pushed.ok}, {"status", pushed.status}, {"message", pushed.message}};
        if (!pushed.ok) {
            invocation.err() << Printable(pushed.message) << '\n';
            return finish(kExitFailure);
        }
        if (!invocation.json()) {
            invocation.out() << Printable(pushed.message) << '\n';
        }
    }
    return finish(kExitOk);
}

} // namespace postrix
