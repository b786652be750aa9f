#include "core/submit/SiteSelectionList.h"

#include "core/ports/Messages.h"
#include "core/sites/SiteDefinition.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"

#include <algorithm>
#include <utility>

namespace postrix {
namespace {

// Applies the application's stored choices to freshly built rows and unmarks the rows the application may
// not go to. False when the stored file is there but cannot be read (its message is shown): the rows then
// keep their initial values and the file is left as it is rather than replaced by the defaults.
bool MergeStoredChoices(std::vector<SiteSelection>& rows, const std::optional<std::filesystem::path>& file,
                        std::string_view platform, std::string_view status, Prompts& prompts) {
    std::error_code ec;
    bool readable = true;
    if (file && std::filesystem::exists(*file, ec)) {
        try {
            MergeSiteSelectionFile(rows, *file);
        } catch (const ReadError& e) {
            prompts.message(e.what());
            readable = false;
        }
    }
    for (SiteSelection& row : rows) {
        if (!IsRowCompatible(row, platform, status)) {
            row.Post = PostMark::PassedOver;
        }
    }
    return readable;
}

} // namespace

CategoryChoices RowCategoryChoices(const SiteLibrary& library, const SiteSelection& row, int which) {
    CategoryChoices choices;
    std::string const& cell = which == 1 ? row.Category1 : row.Category2;
    if (cell == kNotUsed) {
        return choices;
    }
    auto const file = library.CategoryFile(row.Site, which);
    choices.kind = CategoryChoices::Kind::NoFile;
    if (!file) {
        return choices;
    }
    std::error_code ec;
    if (!std::filesystem::exists(*file, ec)) {
        return choices;
    }
    try {
        for (auto const& line : LoadLineList(*file)) {
            choices.labels.push_back(CategoryLabel(line));
        }
    } catch (const std::exception&) {
        choices.labels.clear();
        choices.kind = CategoryChoices::Kind::Unreadable;
        return choices;
    }
    choices.kind = CategoryChoices::Kind::Labels;
    auto const own = std::find(choices.labels.begin(), choices.labels.end(), cell);
    if (own != choices.labels.end()) {
        choices.chosen = static_cast<std::size_t>(own - choices.labels.begin());
    } else if (!choices.labels.empty() && cell != kNotSet) {
        choices.chosen = 0;
    }
    return choices;
}

SiteSelectionList::SiteSelectionList(const SiteLibrary& library, const TGWide& gwide, Prompts& prompts,
                                     bool read_only)
    : library_(library), gwide_(gwide), prompts_(prompts), read_only_(read_only) {}

void SiteSelectionList::JudgeBy(std::string_view platform, std::string_view status) {
    platform_ = platform;
    status_ = status;
}

void SiteSelectionList::Load(const std::string& app_name) {
    rows_ = BuildSiteRows(library_);
    bool const stored_file_readable =
        MergeStoredChoices(rows_, SiteSelectionFile(gwide_, app_name), platform_, status_, prompts_);
    if (!app_name.empty() && !read_only_ && stored_file_readable) {
        Save(app_name);
    }
    RowsReplaced();
    Recount();
}

std::optional<SiteSelection> SiteSelectionList::Row(const std::string& app_name,
                                                    const std::string& site) const {
    auto row = BuildSiteRow(library_, site);
    if (!row) {
        return std::nullopt;
    }
    std::vector<SiteSelection> one{std::move(*row)};
    MergeStoredChoices(one, SiteSelectionFile(gwide_, app_name), platform_, status_, prompts_);
    return std::move(one.front());
}

void SiteSelectionList::Discard() {
    rows_.clear();
    changed_ = false;
    RowsReplaced();
    Recount();
}

void SiteSelectionList::Save(const std::string& app_name) {
    if (rows_.empty()) {
        return;
    }
    auto const file = SiteSelectionFile(gwide_, app_name);
    if (!file) {
        throw WriteError(gwide_.DataDir() / (app_name + "_SITES.dat"));
    }
    WriteSiteSelectionFile(*file, rows_);
    changed_ = false;
}

bool SiteSelectionList::IsCompatible(std::size_t row) const {
    return row < rows_.size() && IsRowCompatible(rows_[row], platform_, status_);
}

void SiteSelectionList::Recount() {
    counts_ = CountPosts(rows_, platform_, status_);
    if (hooks_.countsChanged) {
        hooks_.countsChanged();
    }
}

void SiteSelectionList::CountLeavingOut(const std::vector<std::string>& sites) {
    counts_ = CountPostsLeavingOut(rows_, platform_, status_, [&sites](const std::string& site) {
        return std::find(sites.begin(), sites.end(), site) != sites.end();
    });
}

std::optional<std::string_view> SiteSelectionList::SetPost(std::size_t row, bool post, From from) {
    if (post && !IsCompatible(row)) {
        // The totals are shown again either way: the editor that asked shows the row unmarked.
        Recount();
        changed_ = changed_ || from == From::Menu;
        return msg::kNotCompatible;
    }
    rows_.at(row).Post = post ? PostMark::Marked : PostMark::PassedOver;
    Recount();
    changed_ = true;
    return std::nullopt;
}

std::optional<std::string_view> SiteSelectionList::TogglePost(const std::vector<std::size_t>& rows) {
    bool const none_marked = std::none_of(rows.begin(), rows.end(),
                                          [this](std::size_t row) { return IsMarked(rows_.at(row).Post); });
    bool const compatible_unmarked = std::any_of(rows.begin(), rows.end(), [this](std::size_t row) {
        return IsCompatible(row) && !IsMarked(rows_.at(row).Post);
    });
    // Only incompatible rows, none marked: marking them is what the user asks for, and is refused.
    bool const mark = none_marked || compatible_unmarked;
    PostCell const wanted = mark ? PostMark::Marked : PostMark::PassedOver;
    bool refused = false;
    for (std::size_t const row : rows) {
        if (mark && !IsCompatible(row)) {
            refused = true;
            continue;
        }
        if (rows_.at(row).Post != wanted) {
            rows_[row].Post = wanted;
            changed_ = true;
        }
    }
    Recount();
    return refused ? std::optional(msg::kNotCompatible) : std::nullopt;
}

bool SiteSelectionList::SetSubmit(std::size_t row, bool is_new, From from) {
    SubmitCell& submit = rows_.at(row).Submit;
    SubmitCell const wanted = is_new ? Submission::New : Submission::Update;
    changed_ = changed_ || from == From::Menu;
    if (submit == wanted) {
        return false;
    }
    submit = wanted;
    return true;
}

bool SiteSelectionList::SettleSubmit(std::size_t row) {
    return SetSubmit(row, SubmissionOf(rows_.at(row).Submit) == Submission::New);
}

void SiteSelectionList::SetCategory(std::size_t row, int which, std::string label) {
    SiteSelection& cells = rows_.at(row);
    (which == 1 ? cells.Category1 : cells.Category2) = std::move(label);
}

bool SiteSelectionList::ChooseCategory(std::size_t row, int which, std::string label) {
    if (label.empty()) {
        return false;
    }
    SetCategory(row, which, std::move(label));
    return true;
}

void SiteSelectionList::FlipLastPost(std::size_t row, const Clock& clock) {
    std::optional<PostDate>& last_post = rows_.at(row).LastPost;
    last_post = last_post ? std::nullopt : std::optional<PostDate>(PostDateToday(clock));
    changed_ = true;
}

void SiteSelectionList::Apply(Bulk rule) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        SiteSelection& row = rows_[i];
        switch (rule) {
        case Bulk::AllNew:
            row.Submit = Submission::New;
            break;
        case Bulk::AllUpdate:
            row.Submit = Submission::Update;
            break;
        case Bulk::AllPost:
            if (IsCompatible(i)) {
                row.Post = PostMark::Marked;
            }
            break;
        case Bulk::AllNoPost:
            row.Post = PostMark::PassedOver;
            break;
        case Bulk::FtpOnly:
            if (!row.F) {
                row.Post = PostMark::PassedOver;
            } else if (IsCompatible(i)) {
                row.Post = PostMark::Marked;
            }
            break;
        }
    }
    if (rule != Bulk::AllNew && rule != Bulk::AllUpdate) {
        Recount();
    }
    changed_ = true;
}

std::string SiteSelectionList::Question(Bulk rule) {
    switch (rule) {
    case Bulk::AllNew:
        return std::string(msg::kSureYouWantTo).append(msg::kAllToNewQuestion);
    case Bulk::AllUpdate:
        return std::string(msg::kSureYouWantTo).append(msg::kAllToUpdateQuestion);
    case Bulk::AllPost:
        return std::string(msg::kSureYouWantTo).append(msg::kAllToPostQuestion);
    case Bulk::AllNoPost:
        return std::string(msg::kSureYouWantTo).append(msg::kAllToNoPostQuestion);
    case Bulk::FtpOnly:
        return std::string(msg::kFtpOnlyQuestion);
    }
    return {};
}

bool SiteSelectionList::UnmarkWhere(const std::function<bool(const SiteSelection&)>& which) {
    bool any = false;
    for (SiteSelection& row : rows_) {
        if (IsMarked(row.Post) && which(row)) {
            row.Post = PostMark::PassedOver;
            any = true;
        }
    }
    changed_ = changed_ || any;
    return any;
}

CategoryChoices SiteSelectionList::Choices(std::size_t row, int which) const {
    return RowCategoryChoices(library_, rows_.at(row), which);
}

void SiteSelectionList::Replace(std::vector<SiteSelection> rows) {
    rows_ = std::move(rows);
    RowsReplaced();
}

void SiteSelectionList::TakeBack(std::vector<SiteSelection> rows) {
    rows_ = std::move(rows);
    changed_ = false;
    Recount();
    RowsReplaced();
}

void SiteSelectionList::RowsReplaced() const {
    if (hooks_.rowsChanged) {
        hooks_.rowsChanged();
    }
}

} // namespace postrix
