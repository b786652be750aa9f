// postrix-cli set-row: an application's site rows edited with the Sites page's rules and written to the same
// file through the same list as the window writes them.
#include "CommandHelpers.h"
#include "Commands.h"
#include "ReadOnlySession.h"

#include "core/app/Session.h"
#include "core/submit/SiteSelection.h"
#include "core/submit/SiteSelectionList.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace postrix {
namespace {

// One cell a command changed: the row's site, the cell's name and its text before and after.
struct CellChange {
    std::string site;
    std::string field;
    std::string old_text;
    std::string new_text;
};

std::optional<bool> GivenPost(const Invocation& invocation) {
    auto const text = invocation.option("--post");
    if (!text) {
        return std::nullopt;
    }
    if (*text != "yes" && *text != "no") {
        throw UsageError("--post takes yes or no, not '" + *text + "'");
    }
    return *text == "yes";
}

// The rows the command line names, each once, in the page's order: the sites given, matched as the pick
// lists match names, or every row the application may be posted to.
std::vector<std::size_t> PickedRows(const Invocation& invocation, const SiteSelectionList& list) {
    std::vector<std::size_t> picked;
    if (invocation.flag("--all-compatible")) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list.IsCompatible(i)) {
                picked.push_back(i);
            }
        }
        return picked;
    }
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const SiteSelection& row : list.rows()) {
        names.push_back(row.Site);
    }
    for (const std::string& given : invocation.values("--site")) {
        std::string const site = FindListed(names, given, "application's site rows");
        auto const at = static_cast<std::size_t>(std::find(names.begin(), names.end(), site) - names.begin());
        if (std::find(picked.begin(), picked.end(), at) == picked.end()) {
            picked.push_back(at);
        }
    }
    std::sort(picked.begin(), picked.end());
    return picked;
}

// The cells the command may change, as the stored file spells them.
std::vector<std::pair<std::string, std::string>> EditedCells(const SiteSelection& row) {
    return {{"post", CellText(row, SiteColumn::Post)},
            {"submit", CellText(row, SiteColumn::Submit)},
            {"category1", row.Category1},
            {"category2", row.Category2}};
}

} // namespace

int SetRowCommand(Invocation& invocation) {
    // Everything the command line alone can get wrong is refused before any file is read.
    std::optional<bool> const post = GivenPost(invocation);
    std::optional<Submission> const kind = GivenKind(invocation);
    bool const all = invocation.flag("--all-compatible");
    if (all == !invocation.values("--site").empty()) {
        throw UsageError("give --site SITE (once or more) or --all-compatible");
    }
    bool const cat1 = invocation.option("--cat1").has_value();
    bool const cat2 = invocation.option("--cat2").has_value();
    if (!post && !kind && !cat1 && !cat2) {
        throw UsageError("nothing to set: give --post, --new, --update, --cat1 or --cat2");
    }

    // The rows are built without writing them back, so that a refused change leaves the file as it was.
    ReadOnlySession ro(invocation.workspace());
    Session& s = ro.session;
    std::string const app =
        FindListed(s.catalogue.appList(), *invocation.option("--app"), "application list");
    // The page shows the rows of a stored file it cannot read with their first values and keeps the file;
    // writing those values would lose the choices the file holds.
    if (auto const file = SiteSelectionFile(s.gwide(), app); file && std::filesystem::exists(*file)) {
        std::vector<SiteSelection> none;
        MergeSiteSelectionFile(none, *file);
    }
    s.LoadApp(app);
    SiteSelectionList& list = s.selection;

    std::vector<CellChange> changes;
    std::vector<std::string> lines; // the plain output: one line a changed row, its changes in cell order
    for (std::size_t const i : PickedRows(invocation, list)) {
        SiteSelection const before = list.rows()[i];
        if (post) {
            if (auto const refused = list.SetPost(i, *post)) {
                invocation.err() << Printable(before.Site) << ": " << *refused << '\n';
                return kExitUsage;
            }
        }
        if (kind) {
            list.SetSubmit(i, *kind == Submission::New);
        }
        for (int const which : {1, 2}) {
            std::string label =
                ChosenLabel(invocation, which == 1 ? "--cat1" : "--cat2", s.library, before, which);
            list.ChooseCategory(i, which, std::move(label));
        }
        auto const old_cells = EditedCells(before);
        auto const new_cells = EditedCells(list.rows()[i]);
        std::string line;
        for (std::size_t c = 0; c < old_cells.size(); ++c) {
            auto const& [field, old_text] = old_cells[c];
            std::string const& new_text = new_cells[c].second;
            if (old_text != new_text) {
                changes.push_back({before.Site, field, old_text, new_text});
                line += (line.empty() ? Printable(before.Site) + ": " : ", ") + field + ' ' +
                        Printable(old_text) + " -> " + Printable(new_text);
            }
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    if (!changes.empty()) {
        list.Save(app);
    }

    if (invocation.json()) {
        Json changed = Json::array();
        for (const CellChange& change : changes) {
            changed.push_back({{"site", change.site},
                               {"field", change.field},
                               {"old", change.old_text},
                               {"new", change.new_text}});
        }
        PrintJson(invocation.out(), Json{{"app", app}, {"changed", std::move(changed)}});
        return kExitOk;
    }
    for (const std::string& line : lines) {
        invocation.out() << line << '\n';
    }
    if (changes.empty()) {
        invocation.out() << "Nothing changed.\n";
    }
    return kExitOk;
}

} // namespace postrix
