// The program's session over a workspace, started as the program starts it but without writing anything,
// for the commands that only look.
#pragma once

#include "CommandHelpers.h"
#include "Invocation.h"

#include "core/app/Session.h"
#include "core/ports/SecretStore.h"
#include "core/sites/SiteDefinition.h"
#include "core/submit/SiteSelection.h"
#include "core/submit/SiteSelectionList.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// A run word-wraps the two descriptions to this width before the first site (and expansion reads them so).
inline constexpr std::size_t kRunWrapWidth = 72;

// Reading needs no secret: the proxy password is the only one and nothing here sends anything. A write
// would mean a core step started saving settings, which a reading command must never do.
class NoSecrets : public SecretStore {
public:
    std::optional<std::string> Read(std::string_view) override { return std::nullopt; }
    void Write(std::string_view, std::string_view) override {
        throw std::logic_error("a reading command tried to store a secret");
    }
};

// The program's session over the workspace, started as the program starts it but without the steps that
// write: no folders are made, no shipped data copied, no per-user mark opened, no old lists converted.
class ReadOnlySession {
    // Declared before the session, which keeps references to them.
    SilentPrompts prompts_;
    NoSecrets secrets_;

    static Session::Options Options(const std::filesystem::path& workspace, PasswordOverrides passwords) {
        Session::Options options{std::filesystem::absolute(workspace), {}, std::nullopt, /*read_only=*/true};
        options.passwords = std::move(passwords);
        return options;
    }

public:
    Session session;

    // `passwords`: the ones given for this run, which a look may use (the check's probes through the proxy).
    explicit ReadOnlySession(const std::filesystem::path& workspace, PasswordOverrides passwords = {})
        : session(Options(workspace, std::move(passwords)), prompts_, secrets_) {
        session.catalogue.LoadCompanies();
        session.catalogue.LoadAppList();
        // Before the library is loaded its rows would be none, so the record alone is read.
        if (!session.catalogue.appList().empty()) {
            session.LoadAppRecord(session.catalogue.appList().front());
        }
        session.library.LoadSiteLists();
    }

    // The application and site the command names, as the pick lists would select them. Only that site's
    // files are read: the application's rows, which read every site of the library, are not built.
    void Select(const Invocation& invocation) {
        session.LoadAppRecord(
            FindListed(session.catalogue.appList(), *invocation.option("--app"), "application list"));
        session.siteBuilder.Select(
            FindListed(session.library.SiteList(), *invocation.option("--site"), "site list"));
    }

    // What the run does to the descriptions before its first site.
    void WrapDescriptions() { session.catalogue.WrapDescriptions(kRunWrapWidth); }

    // The row a run would be processing: the given labels, else the Sites page's choice for a site that
    // uses the list (its first line) and "N/A" for one that does not.
    RowCategories UseRow(const Invocation& invocation) {
        SiteSelection const initial = InitialRow(session.siteBuilder.site());
        auto pick = [&](std::string_view option, int which) {
            if (auto given = invocation.option(option)) {
                return *given;
            }
            std::vector<std::string> const labels =
                RowCategoryChoices(session.library, initial, which).labels;
            return !labels.empty() ? labels.front() : std::string(kNotUsed);
        };
        RowCategories const row{pick("--cat1", 1), pick("--cat2", 2)};
        UseCategories(row);
        return row;
    }

    // The application's row for the selected site as the Sites page holds it (its stored choices), or
    // the row the site starts with when the library lists it without a settings file.
    SiteSelection StoredRow() const {
        SiteDefinition const& site = session.siteBuilder.site();
        return session.selection.Row(session.catalogue.appName(), site.name).value_or(InitialRow(site));
    }

    // Expansion reads these labels as the processed row's categories.
    void UseCategories(const RowCategories& row) { row_ = row; }

    // What an expansion reads: the session's records and selected site, and the row given by UseCategories
    // (none before it).
    ExpansionInputs Expansion() const { return session.Expansion(row_); }

private:
    std::optional<RowCategories> row_;
};

} // namespace postrix
