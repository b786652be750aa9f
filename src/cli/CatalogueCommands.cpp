// The catalogue commands: the application and company lists, and one record of each as the program loads it.
#include "CommandHelpers.h"
#include "Commands.h"

#include "core/catalogue/EditRules.h"
#include "core/catalogue/RecordFiles.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/LineFile.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

// LoadAppList fills a vector that the caller owns; returning it by value lets the commands below
// pass the list straight into PrintList or FindListed.
std::vector<std::string> AppList(const TGWide& gwide) {
    std::vector<std::string> list;
    gwide.LoadAppList(list);
    return list;
}

int PrintList(Invocation& invocation, const std::vector<std::string>& list) {
    if (invocation.json()) {
        PrintJson(invocation.out(), Json(list));
    } else {
        for (const auto& entry : list) {
            invocation.out() << Printable(entry) << '\n';
        }
    }
    return kExitOk;
}

} // namespace

int AppsCommand(Invocation& invocation) {
    return PrintList(invocation, AppList(TGWide(invocation.workspace())));
}

int CompaniesCommand(Invocation& invocation) {
    return PrintList(invocation, LoadCompanyList(TGWide(invocation.workspace())));
}

int AppCommand(Invocation& invocation) {
    TGWide const gwide(invocation.workspace());
    std::string const name = FindListed(AppList(gwide), invocation.args().front(), "application list");
    AppRecord record = ReadAppRecord(gwide, name);
    // Loading shows an older workspace's platform under today's name.
    UpgradePlatformName(record.platforms);

    auto value = [&](const AppKey& key) -> const std::string& {
        return key.field ? record.*key.field : name;
    };
    if (invocation.json()) {
        Json object = Json::object();
        object["name"] = name;
        object["company"] = record.company;
        Json& info = object["fields"] = Json::object();
        for (const AppKey& key : kAppInfoKeys) {
            info[std::string(key.key)] = value(key);
        }
        object["releaseDate"] = IsoDate(ReleaseDate(record.day, record.month, record.year));
        object["longDesc"] = record.longdesc;
        object["notesToReviewer"] = record.NotesToReviewer;
        PrintJson(invocation.out(), object);
        return kExitOk;
    }
    std::ostream& out = invocation.out();
    out << '[' << kAppCompanySection << "]\nCONAME=" << Printable(record.company) << '\n';
    out << '[' << kAppInfoSection << "]\n";
    for (const AppKey& key : kAppInfoKeys) {
        out << key.key << '=' << Printable(value(key)) << '\n';
    }
    PrintCountedLines(out, "longdesc", record.longdesc);
    PrintCountedLines(out, "NotesToReviewer", record.NotesToReviewer);
    return kExitOk;
}

int CompanyCommand(Invocation& invocation) {
    TGWide const gwide(invocation.workspace());
    std::string const name = FindListed(LoadCompanyList(gwide), invocation.args().front(), "company list");
    // The program loads the company under its list entry, whatever the file's "CONAME" says, and shows
    // empty fields when the file is missing.
    auto const stored = ReadCompanyRecord(gwide, name);
    CompanyRecord const record = stored ? stored->record : CompanyRecord{};

    auto value = [&](const CompanyKey& key) -> const std::string& {
        return key.field ? record.*key.field : name;
    };
    if (invocation.json()) {
        Json object = Json::object();
        object["name"] = name;
        Json& fields = object["fields"] = Json::object();
        for (const CompanyKey& key : kCompanyKeys) {
            fields[std::string(key.key)] = value(key);
        }
        PrintJson(invocation.out(), object);
        return kExitOk;
    }
    invocation.out() << '[' << kCompanySection << "]\n";
    for (const CompanyKey& key : kCompanyKeys) {
        invocation.out() << key.key << '=' << Printable(value(key)) << '\n';
    }
    return kExitOk;
}

} // namespace postrix
