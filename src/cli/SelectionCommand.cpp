// The selection command: one application's site rows as the Sites page shows them, with the totals to post.
#include "CommandHelpers.h"
#include "Commands.h"
#include "ReadOnlySession.h"

#include "core/app/Session.h"
#include "core/ports/Clock.h"
#include "core/submit/SiteSelection.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace postrix {
namespace {

// JSON gives the flags as the flags they are (Post: marked to post), named as `sites` names them, and the
// other cells as the Sites page spells them; the last post also as the day it is, where the stored text is
// a date as the program writes one here.
Json RowJson(const SiteSelection& row, bool compatible, const Clock& clock) {
    return Json{{"site", row.Site},
                {"type", row.Type},
                {"submit", CellText(row, SiteColumn::Submit)},
                {"category1", row.Category1},
                {"category2", row.Category2},
                {"http", row.H},
                {"ftp", row.F},
                {"zip", row.Z},
                {"email", row.E},
                {"lastPost", IsoDate(row.LastPost ? clock.ReadShortDate(row.LastPost->text) : std::nullopt)},
                {"lastPostShown", CellText(row, SiteColumn::LastPost)},
                {"post", IsMarked(row.Post)},
                {"compatible", compatible}};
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
        SystemClock const clock;
        Json rows = Json::array();
        for (std::size_t i = 0; i < s.selection.size(); ++i) {
            rows.push_back(RowJson(s.selection.rows()[i], s.selection.IsCompatible(i), clock));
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
        std::string line;
        for (SiteColumn const column : kSiteColumns) {
            line += Printable(CellText(s.selection.rows()[i], column), Tabs::Escape);
            line += '\t';
        }
        line += CellText(s.selection.IsCompatible(i));
        lines.push_back(std::move(line));
    }
    // The block's count is of rows; the line naming the columns comes first and is not counted.
    out << "[ROWS] " << lines.size() << '\n';
    for (SiteColumn const column : kSiteColumns) {
        out << ColumnCaption(column) << '\t';
    }
    out << "Compatible\n";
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
