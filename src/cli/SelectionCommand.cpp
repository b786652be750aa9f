// The selection command: one application's site rows as the Sites page shows them, with the totals to post.
#include "CommandHelpers.h"
#include "Commands.h"
#include "ReadOnlySession.h"

#include "core/app/Session.h"
#include "core/submit/SiteSelection.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace postrix {
namespace {

// The rows hold the page's "Y"/"N" cells; JSON gives them as the flags they are (IsMarked), named as `sites`
// names them.
Json RowJson(const SiteSelection& row, bool compatible) {
    return Json{{"site", row.Site},           {"type", row.Type},           {"submit", row.Submit},
                {"category1", row.Category1}, {"category2", row.Category2}, {"http", IsMarked(row.H)},
                {"ftp", IsMarked(row.F)},     {"zip", IsMarked(row.Z)},     {"email", IsMarked(row.E)},
                {"lastPost", row.LastPost},   {"post", IsMarked(row.Post)}, {"compatible", compatible}};
}

Json CountsJson(const PostCounts& c) {
    return Json{{"total", c.total}, {"new", c.new_submissions},  {"update", c.updates}, {"http", c.http},
                {"ftp", c.ftp},     {"ftpZipped", c.ftp_zipped}, {"email", c.email}};
}

} // namespace

int SelectionCommand(Invocation& invocation) {
    ReadOnlySession ro(invocation.workspace());
    Session& s = ro.session;
    s.LoadApp(FindListed(s.catalogue.appList(), *invocation.option("--app"), "application list"));

    if (invocation.json()) {
        Json rows = Json::array();
        for (std::size_t i = 0; i < s.selection.size(); ++i) {
            rows.push_back(RowJson(s.selection.rows()[i], s.selection.IsCompatible(i)));
        }
        Json const object{{"app", s.catalogue.appName()},
                          {"platform", s.catalogue.app().platforms},
                          {"status", s.catalogue.app().status},
                          {"rows", std::move(rows)},
                          {"counts", CountsJson(s.selection.counts())}};
        PrintJson(invocation.out(), object);
        return 0;
    }

    std::ostream& out = invocation.out();
    out << "[SELECTION]\nAPP=" << Printable(s.catalogue.appName())
        << "\nPLATFORM=" << Printable(s.catalogue.app().platforms)
        << "\nSTATUS=" << Printable(s.catalogue.app().status) << '\n';
    std::vector<std::string> lines;
    lines.reserve(s.selection.size());
    for (std::size_t i = 0; i < s.selection.size(); ++i) {
        SiteSelection const& r = s.selection.rows()[i];
        std::string line;
        for (auto const* cell : {&r.Site, &r.Type, &r.Submit, &r.Category1, &r.Category2, &r.H, &r.F, &r.Z,
                                 &r.E, &r.LastPost, &r.Post}) {
            line += Printable(*cell, Tabs::Escape);
            line += '\t';
        }
        line += FlagCell(s.selection.IsCompatible(i));
        lines.push_back(std::move(line));
    }
    // The block's count is of rows; the line naming the columns comes first and is not counted.
    out << "[ROWS] " << lines.size()
        << "\nSite\tType\tSubmit\tCategory1\tCategory2\tH\tF\tZ\tE\tLast Post\tP\t"
        << "Compatible\n";
    for (const auto& line : lines) {
        out << line << '\n';
    }
    PostCounts const& c = s.selection.counts();
    out << "[COUNTS]\nTOTAL=" << c.total << "\nNEW=" << c.new_submissions << "\nUPDATE=" << c.updates
        << "\nHTTP=" << c.http << "\nFTP=" << c.ftp << "\nFTP_ZIPPED=" << c.ftp_zipped
        << "\nEMAIL=" << c.email << '\n';
    return 0;
}

} // namespace postrix
