// One application's choice of sites: a row per site of the library, the file that keeps the choices,
// the rule that says whether the application may go to a site, and the totals to post.
#pragma once

#include "core/ports/Clock.h"
#include "core/scripts/ScriptKinds.h"
#include "core/sites/SiteLibrary.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace postrix {

// Whether a run posts to a row's site: marked to post, or passed over.
enum class PostMark { Marked, PassedOver };

// A kind of submission, a mark and a flag spelled as a cell spells them: "New"/"Update", "Y"/"N".
std::string_view CellText(Submission kind);
std::string_view CellText(PostMark mark);
std::string_view CellText(bool flag);

// A Submit or Post cell: one of its values, or a text of a stored file that spells none of them, kept as it
// was read so that the file is written back unchanged.
template <class Value> class KeptCell {
public:
    KeptCell(Value value) : cell_(value) {}
    // The cell a stored text spells.
    static KeptCell Read(std::string_view text);
    // The value; nothing for a stored text that spells none.
    std::optional<Value> value() const {
        auto const* held = std::get_if<Value>(&cell_);
        return held ? std::optional<Value>(*held) : std::nullopt;
    }
    bool Is(Value value) const { return this->value() == value; }
    // The text the stored file holds.
    std::string Text() const;

    bool operator==(const KeptCell&) const = default;

private:
    explicit KeptCell(std::string text) : cell_(std::move(text)) {}
    std::variant<Value, std::string> cell_;
};

extern template class KeptCell<Submission>;
extern template class KeptCell<PostMark>;
using SubmitCell = KeptCell<Submission>;
using PostCell = KeptCell<PostMark>;

// A row marked to post: the totals, the checks before a run and the editors take a row as marked only then.
inline bool IsMarked(const PostCell& post) {
    return post.Is(PostMark::Marked);
}
// A run passes over only a row passed over in so many words: it posts a row whose stored text spells
// neither value, although the totals do not count it.
inline bool IsPassedOver(const PostCell& post) {
    return post.Is(PostMark::PassedOver);
}
// The submission a row asks for: a stored text that spells neither value is an update.
inline Submission SubmissionOf(const SubmitCell& submit) {
    return submit.value().value_or(Submission::Update);
}

// The day a run last posted to the site, as the user's short date format wrote it that day. A stored file
// keeps that spelling, whatever the regional settings are now, and nothing computes with the day.
struct PostDate {
    std::string text;

    bool operator==(const PostDate&) const = default;
};
// Today, written as the user's regional settings write a short date.
PostDate PostDateToday(const Clock& clock);
// The last post date a stored text gives: nothing for "Unknown" (never posted), any other text as written.
std::optional<PostDate> ReadLastPost(std::string_view text);

struct SiteSelection {
    std::string Site;
    std::string Type; // "Free"/"All" + " 32"/" 16"/" 16-32"
    SubmitCell Submit{Submission::New};
    std::string Category1; // a label, "NOT SET!" or "N/A"
    std::string Category2;
    bool H = false, F = false, Z = false, E = false; // HTTP post, FTP upload, zipped upload, e-mail
    std::optional<PostDate> LastPost;                // nothing until a run posts to the site
    PostCell Post{PostMark::Marked};                 // submit to this site in the next run
    // Not stored and not shown: whether a run posts to the site by HTTP (its script URL for the kind is
    // set) and mails it (a recipient for the kind resolves), for a New and for an Update row. The totals
    // count what a run sends.
    bool http_new = false, http_update = false;
    bool mail_new = false, mail_update = false;

    bool operator==(const SiteSelection&) const = default;
};

inline constexpr std::string_view kNotSet = "NOT SET!";
inline constexpr std::string_view kNotUsed = "N/A";

struct PostCounts {
    int total = 0;
    int new_submissions = 0;
    int updates = 0;
    int http = 0;
    int ftp = 0;
    int ftp_zipped = 0;
    int email = 0;

    bool operator==(const PostCounts&) const = default;
};

// A row's cells in the order the grid and the listing show them.
enum class SiteColumn { Site, Type, Submit, Category1, Category2, H, F, Z, E, LastPost, Post };
inline constexpr std::array kSiteColumns{SiteColumn::Site,      SiteColumn::Type,      SiteColumn::Submit,
                                         SiteColumn::Category1, SiteColumn::Category2, SiteColumn::H,
                                         SiteColumn::F,         SiteColumn::Z,         SiteColumn::E,
                                         SiteColumn::LastPost,  SiteColumn::Post};
// The column's heading: "Site", "Type", ..., "Last Post", "P".
std::string_view ColumnCaption(SiteColumn column);
// What a one-letter heading means, for its tool tip; empty for a column its heading names in words.
std::string_view ColumnTip(SiteColumn column);
// A cell spelled as the stored file, the grid and the listing show it: "New"/"Update", "Y"/"N", the date or
// "Unknown", and a stored text that spells no value as it was read.
std::string CellText(const SiteSelection& row, SiteColumn column);

// The row a site definition starts with (its Type, channels and category defaults).
SiteSelection InitialRow(const SiteDefinition& site);

// One row per listed site whose settings file exists, in the library's order, with initial values.
std::vector<SiteSelection> BuildSiteRows(const SiteLibrary& library);
// The row BuildSiteRows makes for one site, reading that site's settings file alone; nothing when it makes
// none (no settings file, or a name that cannot be one).
std::optional<SiteSelection> BuildSiteRow(const SiteLibrary& library, const std::string& name);

// The application's choices file: "<name>_SITES.dat" in the data folder; nothing for an unusable name.
std::optional<std::filesystem::path> SiteSelectionFile(const TGWide& gwide, std::string_view app_name);

// Applies a stored file's choices to the rows (lines of sites without a row are ignored). Throws ReadError
// when the file exists but cannot be read.
void MergeSiteSelectionFile(std::vector<SiteSelection>& rows, const std::filesystem::path& file);

// A row's line of the file: its six stored fields, separated by the byte 0xB1 (in UTF-8 until written).
std::string SiteSelectionLine(const SiteSelection& row);

// Writes every row's six stored fields, separated by the byte 0xB1, one line per row. Throws WriteError.
void WriteSiteSelectionFile(const std::filesystem::path& file, const std::vector<SiteSelection>& rows);

// Whether an application with this platform and status may be posted to the row's site.
bool IsRowCompatible(const SiteSelection& row, std::string_view platform, std::string_view status);

// The totals of the rows marked to post that are compatible. A channel counts only where a run sends it:
// HTTP where the site posts and has a script URL for the row's kind, EMAIL where it mails and a recipient
// for the kind resolves, FTP (and FTP w/Zips, of those zipped) wherever the site uploads.
PostCounts CountPosts(const std::vector<SiteSelection>& rows, std::string_view platform,
                      std::string_view status);
// CountPosts with the rows of the sites `left_out` picks taken as unmarked: what a run that leaves them out
// posts, the rows themselves keeping their marks.
PostCounts CountPostsLeavingOut(const std::vector<SiteSelection>& rows, std::string_view platform,
                                std::string_view status,
                                const std::function<bool(const std::string&)>& left_out);

} // namespace postrix
