// SiteSelectionList: the current application's site rows, their totals to post and whether they hold choices
// not yet written, with every rule the Sites page and the command line apply when the rows are edited.
#pragma once

#include "core/ports/Clock.h"
#include "core/ports/Prompts.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/SiteSelection.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// What the window hears from the list: the rows were replaced, or the totals to post were counted.
// Called on the user-interface thread, right after the change.
struct SelectionHooks {
    std::function<void()> rowsChanged;
    std::function<void()> countsChanged;
};

// The labels a row's category may take: none when the row uses no list or its site has no category file,
// the file's labels (possibly none) when it has one; an unreadable file is told apart.
struct CategoryChoices {
    enum class Kind { NotUsed, NoFile, Labels, Unreadable };
    Kind kind = Kind::NotUsed;
    std::vector<std::string> labels;
    // The label the editor shows chosen: the row's own; none for a category not chosen yet; otherwise the
    // first, a stored label the file no longer has keeping its cell. None when there are no labels.
    std::optional<std::size_t> chosen;
};

// The choices for a row's first (`which` 1) or second category, read from its site's category file.
CategoryChoices RowCategoryChoices(const SiteLibrary& library, const SiteSelection& row, int which);

class SiteSelectionList {
public:
    enum class Bulk { AllNew, AllUpdate, AllPost, AllNoPost, FtpOnly };
    // Where a choice is made: in the row's editor, or from the grid's menu.
    enum class From { Editor, Menu };

    // The list reads the library through `library`, its files through `gwide` and reports an unreadable
    // stored file through `prompts`, for as long as it lives. `read_only`: rebuilt rows are not written back.
    SiteSelectionList(const SiteLibrary& library, const TGWide& gwide, Prompts& prompts, bool read_only);

    SelectionHooks& hooks() { return hooks_; }

    // The application the rows are judged for: a row may be marked to post only where its site takes an
    // application of this platform and status.
    void JudgeBy(std::string_view platform, std::string_view status);

    // The rows in place: a grid over them reads each cell when it shows it. The vector stays the same
    // object for the list's life; only its contents are replaced.
    const std::vector<SiteSelection>& rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const PostCounts& counts() const { return counts_; }

    // Whether the rows hold choices the stored file does not.
    bool changed() const { return changed_; }
    void MarkChanged() { changed_ = true; }
    void ClearChanged() { changed_ = false; }

    // Builds a row per site, merges the application's stored choices, forces incompatible rows to "N",
    // writes the file back at once (not when read-only, for no application, or when the stored file could
    // not be read) and counts. A stored file that cannot be read is reported.
    void Load(const std::string& app_name);
    // The row Load would build for one site, from that site's settings file and the stored choices alone
    // (an unreadable stored file is reported as there); nothing when the library makes no row for it. Neither
    // the rows nor any file changes.
    std::optional<SiteSelection> Row(const std::string& app_name, const std::string& site) const;
    // Drops the rows (no application is current, or a new one starts from the library's rows).
    void Discard();
    // Writes the rows for the application; nothing when there are none. Clears the changed mark. Throws
    // WriteError.
    void Save(const std::string& app_name);

    // Whether the application judged for may be posted to the row's site.
    bool IsCompatible(std::size_t row) const;
    // Recomputes the totals from the rows marked to post.
    void Recount();
    // The totals with these sites left out of the run; the rows keep their marks and nobody is told.
    void CountLeavingOut(const std::vector<std::string>& sites);

    // Marks the row to post or not, and counts. Marking a row whose site does not take the application is
    // refused: the row stays as it was, and the message to show comes back. Otherwise the choices changed;
    // from the menu they changed even when refused.
    std::optional<std::string_view> SetPost(std::size_t row, bool post, From from = From::Editor);
    // Flips Post on several rows at once (the grid's selected rows): all are marked unless every compatible
    // one already is, in which case all are unmarked. A row that may not be marked stays as it was; the
    // refusal's message comes back once however many were refused. The totals are counted once; the
    // choices changed when any row did.
    std::optional<std::string_view> TogglePost(const std::vector<std::size_t>& rows);
    // New or Update; false when the row held that already. From the editor the changed mark is the caller's
    // to set (a click on a radio marks nothing); from the menu the choices changed.
    bool SetSubmit(std::size_t row, bool is_new, From from = From::Editor);
    // The editor shows a row's Submit as New or Update, and showing it is choosing it: a stored text that
    // spells neither becomes Update. True when the row changed; the changed mark is the caller's to set.
    bool SettleSubmit(std::size_t row);
    // The label of the first (`which` 1) or second category. The changed mark is the caller's to set.
    void SetCategory(std::size_t row, int which, std::string label);
    // A label picked in the editor's list: the row takes it unless it is empty (a list without labels); true
    // when it did. The changed mark is the caller's to set.
    bool ChooseCategory(std::size_t row, int which, std::string label);
    // The last post date: "Unknown" becomes today's date, any date becomes "Unknown". The choices changed.
    void FlipLastPost(std::size_t row, const Clock& clock);
    // One rule over every row: all New, all Update, all marked to post (where compatible), none marked, or
    // marked exactly where the site uploads by FTP (compatible ones). The choices changed; the totals are
    // counted again where marks may have moved.
    void Apply(Bulk rule);
    // The question to answer Yes before the rule is applied.
    static std::string Question(Bulk rule);
    // Unmarks the rows marked to post that `which` picks; true (and the choices changed) when any was.
    bool UnmarkWhere(const std::function<bool(const SiteSelection&)>& which);

    // The labels the row's category may take.
    CategoryChoices Choices(std::size_t row, int which) const;

    // A run's rows while it goes: the list shows what the run wrote so far.
    void Replace(std::vector<SiteSelection> rows);
    // The rows a finished run wrote: the stored file holds the same, so nothing is left unsaved.
    void TakeBack(std::vector<SiteSelection> rows);

private:
    void RowsReplaced() const;

    const SiteLibrary& library_;
    const TGWide& gwide_;
    Prompts& prompts_;
    bool read_only_ = false;
    SelectionHooks hooks_;
    std::string platform_;
    std::string status_;
    std::vector<SiteSelection> rows_;
    PostCounts counts_;
    bool changed_ = false;
};

} // namespace postrix
