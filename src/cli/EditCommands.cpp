// The editing commands: an application's fields, the settings and the two passwords, each checked as the
// window checks them and written through the window's own code. Every check comes before the first write.
#include "CommandHelpers.h"
#include "Commands.h"
#include "ReadOnlySession.h"

#include "core/catalogue/AppFields.h"
#include "core/catalogue/CatalogueState.h"
#include "core/catalogue/RecordFiles.h"
#include "core/ports/Messages.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/SettingChecks.h"

#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace postrix {
namespace {

constexpr std::string_view kCompanyKey = "CONAME";

struct Change {
    std::string key;
    Json old_value;
    Json new_value;
};

void PrintChanges(Invocation& invocation, Json head, const std::vector<Change>& changes) {
    if (invocation.json()) {
        Json& listed = head["changed"] = Json::array();
        for (Change const& change : changes) {
            listed.push_back(Json{{"key", change.key}, {"old", change.old_value}, {"new", change.new_value}});
        }
        PrintJson(invocation.out(), head);
        return;
    }
    auto shown = [](const Json& value) {
        if (value.is_array()) {
            return std::to_string(value.size()) + (value.size() == 1 ? " line" : " lines");
        }
        if (value.is_boolean()) {
            return std::string(value.get<bool>() ? "1" : "0");
        }
        return Printable(value.is_string() ? value.get<std::string>() : value.dump());
    };
    for (Change const& change : changes) {
        invocation.out() << change.key << ": " << shown(change.old_value) << " -> " << shown(change.new_value)
                         << '\n';
    }
}

// "KEY=VALUE" split at its first "=", each key once.
std::vector<std::pair<std::string, std::string>> Assignments(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::string, std::less<>> seen;
    for (std::string const& arg : args) {
        auto const equals = arg.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw UsageError("'" + Printable(arg) + "' is not KEY=VALUE");
        }
        std::string key = arg.substr(0, equals);
        if (!seen.insert(key).second) {
            throw UsageError(Printable(key) + " given twice");
        }
        pairs.emplace_back(std::move(key), arg.substr(equals + 1));
    }
    return pairs;
}

std::string ReadWhole(const std::string& file) {
    if (file == "-") {
        return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        throw std::runtime_error("Unable to read " + file);
    }
    return text.str();
}

// The New Application prompt answered with one name; what the program would have shown instead is kept.
class GivenName : public SilentPrompts {
public:
    explicit GivenName(std::string name) : name_(std::move(name)) {}
    std::optional<std::string> promptForName(std::string_view) override {
        return std::exchange(name_, std::nullopt);
    }
    void showErrorForm(std::string_view, std::string_view message, std::string_view) override {
        refusal = message;
    }
    std::string refusal;

private:
    std::optional<std::string> name_;
};

// What set-app will do, every part of it checked.
struct AppEdits {
    std::vector<std::pair<const AppField*, std::string>> fields;
    std::optional<std::string> company; // the listed company
    std::optional<std::vector<std::string>> longdesc;
    std::optional<std::vector<std::string>> notes;
};

AppEdits CheckAppEdits(Invocation& invocation, const TGWide& gwide) {
    AppEdits edits;
    std::vector<std::string> const args(invocation.args().begin() + 1, invocation.args().end());
    for (auto& [key, value] : Assignments(args)) {
        if (key == kCompanyKey) {
            // The page picks the company off the company list, as it does no other way.
            std::vector<std::string> const companies = LoadCompanyList(gwide);
            try {
                edits.company = FindListed(companies, value, "company list");
            } catch (const std::runtime_error& error) {
                throw UsageError(std::string(kCompanyKey) + ": " + error.what());
            }
            continue;
        }
        const AppField* field = FindAppField(key);
        if (field == nullptr) {
            std::string known(kCompanyKey);
            for (AppField const& f : AppFields()) {
                known += ", " + std::string(f.key);
            }
            throw UsageError("no application field " + Printable(key) + "; the fields are " + known);
        }
        FieldVerdict verdict = JudgeAppValue(*field, value);
        if (!verdict.value) {
            throw UsageError(key + "=" + Printable(value) + " refused: " + verdict.refusal);
        }
        edits.fields.emplace_back(field, std::move(*verdict.value));
    }
    auto const long_file = invocation.option("--long-desc-file");
    auto const notes_file = invocation.option("--notes-file");
    if (long_file == "-" && notes_file == "-") {
        throw UsageError("only one of --long-desc-file and --notes-file can read standard input");
    }
    for (auto [option, file, lines] : {std::tuple{"--long-desc-file", &long_file, &edits.longdesc},
                                       std::tuple{"--notes-file", &notes_file, &edits.notes}}) {
        if (!*file) {
            continue;
        }
        std::string refusal;
        *lines = JudgeDescription(ReadWhole(**file), refusal);
        if (!*lines) {
            throw UsageError(std::string(option) + " " + Printable(**file) + " refused: " + refusal);
        }
    }
    if (edits.fields.empty() && !edits.company && !edits.longdesc && !edits.notes &&
        !invocation.flag("--create")) {
        throw UsageError("nothing to set: give KEY=VALUE, --long-desc-file or --notes-file");
    }
    return edits;
}

std::vector<Change> AppChanges(const AppRecord& before, const AppRecord& after) {
    std::vector<Change> changes;
    if (before.company != after.company) {
        changes.push_back({std::string(kCompanyKey), before.company, after.company});
    }
    for (AppKey const& key : kAppInfoKeys) {
        if (key.field != nullptr && before.*key.field != after.*key.field) {
            changes.push_back({std::string(key.key), before.*key.field, after.*key.field});
        }
    }
    for (auto [key, lines] : {std::pair{"longdesc", &AppRecord::longdesc},
                              std::pair{"NotesToReviewer", &AppRecord::NotesToReviewer}}) {
        if (before.*lines != after.*lines) {
            changes.push_back({key, before.*lines, after.*lines});
        }
    }
    return changes;
}

// The password typed at a terminal is not shown as it is typed.
class NoEcho {
public:
    NoEcho() {
        if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~NoEcho() {
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
    bool active() const { return active_; }

private:
    termios saved_{};
    bool active_ = false;
};

// The settings with the edits applied, or a UsageError for the first one refused.
Settings Edited(Settings settings, const std::vector<std::string>& args) {
    for (auto const& [key, value] : Assignments(args)) {
        if (auto refusal = SetSettingText(settings, key, value)) {
            throw UsageError(Printable(*refusal));
        }
    }
    if (SmtpLogonLacksTls(settings)) {
        throw UsageError(std::string(msg::kSmtpLogonNeedsTls));
    }
    return settings;
}

Json Masked(const std::string& password) {
    return password.empty() ? std::string() : std::string(kPasswordMask);
}

} // namespace

int SetAppCommand(Invocation& invocation) {
    TGWide const gwide(invocation.workspace());
    AppEdits const edits = CheckAppEdits(invocation, gwide);
    std::string const& name = invocation.args().front();
    bool const create = invocation.flag("--create");

    GivenName prompts(name);
    CatalogueState catalogue(gwide, prompts);
    catalogue.LoadAppList();
    AppRecord before;
    if (create) {
        // The company shown is none until one is given: a new record names no company by chance.
        if (!catalogue.NewApp()) {
            invocation.err() << "Not created: "
                             << Printable(prompts.refusal.empty() ? "no name" : prompts.refusal) << '\n';
            return kExitFailure;
        }
        before = catalogue.app();
    } else {
        catalogue.LoadCompanies();
        std::string const listed = FindListed(catalogue.appList(), name, "application list");
        before = ReadAppRecord(gwide, listed);
        catalogue.LoadAppRecord(listed);
    }

    AppRecord& app = catalogue.editableApp();
    for (auto const& [field, value] : edits.fields) {
        app.*field->field = value;
    }
    if (edits.longdesc) {
        app.longdesc = *edits.longdesc;
    }
    if (edits.notes) {
        app.NotesToReviewer = *edits.notes;
    }
    if (edits.company) {
        catalogue.ChooseCompany(*edits.company);
    }
    // As after the page's edits: the record counts as changed, and an older platform name becomes today's.
    catalogue.AppInfoChanged();
    AppRecord after = catalogue.app();
    after.company = catalogue.companyName();

    std::vector<Change> const changes = AppChanges(before, after);
    if (create || !changes.empty()) {
        catalogue.SaveAppRecord();
    }
    PrintChanges(invocation, Json{{"app", catalogue.appName()}, {"created", create}}, changes);
    return kExitOk;
}

int SetSettingCommand(Invocation& invocation) {
    // Checked before the secret store is opened, which is more than a refused command should touch.
    NoSecrets none;
    Edited(SettingsStore(invocation.workspace(), none).LoadSettings(), invocation.args());

    SettingsStore const store(invocation.workspace(), invocation.Secrets());
    Settings const before = store.LoadSettings();
    Settings const after = Edited(before, invocation.args());
    if (after.UseGridLines != before.UseGridLines) {
        store.SaveGridLines(after.UseGridLines);
    }
    Settings rest = after;
    rest.UseGridLines = before.UseGridLines;
    if (rest != before) {
        store.SaveSettings(after);
    }

    std::vector<Change> changes;
    auto const old_fields = SettingFields(before);
    auto const new_fields = SettingFields(store.LoadSettings());
    for (std::size_t i = 0; i < old_fields.size(); ++i) {
        if (old_fields[i].second != new_fields[i].second) {
            changes.push_back({std::string(old_fields[i].first), ToJson(old_fields[i].second),
                               ToJson(new_fields[i].second)});
        }
    }
    PrintChanges(invocation, Json::object(), changes);
    return kExitOk;
}

int SetSecretCommand(Invocation& invocation) {
    std::string const& which = invocation.args().front();
    if (which != "proxy" && which != "smtp") {
        throw UsageError("set-secret takes proxy or smtp, not '" + Printable(which) + "'");
    }
    bool const proxy = which == "proxy";
    std::string password;
    {
        NoEcho const quiet;
        if (quiet.active()) {
            std::cerr << (proxy ? "Proxy" : "SMTP") << " password: " << std::flush;
        }
        std::getline(std::cin, password);
        if (quiet.active()) {
            std::cerr << '\n';
        }
    }
    if (std::cin.bad()) {
        throw std::runtime_error("Unable to read standard input");
    }
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    SettingsStore const store(invocation.workspace(), invocation.Secrets());
    std::string const old = proxy ? store.ReadProxyPassword() : store.ReadSmtpPassword();
    if (proxy) {
        store.StoreProxyPassword(password);
    } else {
        store.StoreSmtpPassword(password);
    }
    std::string const key = proxy ? "PROXYPASSWORD" : "SMTPPASSWORD";
    PrintChanges(invocation, Json::object(), {{key, Masked(old), Masked(password)}});
    return kExitOk;
}

} // namespace postrix
