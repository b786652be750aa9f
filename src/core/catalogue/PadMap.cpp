#include "core/catalogue/EditRules.h"
#include "core/catalogue/PadFile.h"
#include "core/catalogue/PadTables.h"
#include "core/workspace/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace postrix {
namespace {

// A single-line stored value longer than this does not survive a save and a load of the record file.
constexpr std::size_t kStoredValueLimit = 1023;

// Dropping spaces and case lets "Public Domain" match "publicdomain". The cast matters because
// tolower is undefined for negative char values.
std::string Fold(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Empty text is not a number, though all_of alone would say yes.
bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The platform list value for a comma-separated list of PAD operating systems; empty when it names no
// Windows the list knows. Any NT-line Windows (2000, XP, 7, ...) counts as NT; Windows CE and phones
// are not desktop Windows and count for nothing.
std::string PlatformFor(std::string_view systems) {
    // Each listed system sets one flag, and the flags are combined at the end, so order and
    // repeats in the list do not matter.
    bool win31 = false, win9x = false, winNt = false;
    while (!systems.empty()) {
        std::size_t const comma = systems.find(',');
        std::string const os = Fold(systems.substr(0, comma));
        systems = comma == std::string_view::npos ? std::string_view{} : systems.substr(comma + 1);
        std::string_view rest = os;
        // The longer prefix has to be tried first: "windows98" cut by "win" would leave "dows98"
        // and fall through to NT.
        if (rest.rfind("windows", 0) == 0) {
            rest.remove_prefix(7);
        } else if (rest.rfind("win", 0) == 0) {
            rest.remove_prefix(3);
        } else {
            continue;
        }
        // These have to be skipped before the tests below, whose last branch takes any remaining
        // Windows name, or a bare "Windows", as NT.
        if (rest.rfind("mobile", 0) == 0 || rest.rfind("ce", 0) == 0 || rest.rfind("phone", 0) == 0) {
            continue;
        }
        if (rest.rfind("3", 0) == 0 || rest == "other") {
            win31 = true;
        } else if (rest.rfind("95", 0) == 0 || rest.rfind("98", 0) == 0 || rest.rfind("me", 0) == 0) {
            win9x = true;
        } else {
            winNt = true;
        }
    }
    // The list has no value that joins Windows 3.1 with a later one, so 3.1 counts only when it
    // stands alone: "Win98, WinXP" gives "Windows 95/98 and NT", and adding "Win 3.1" changes
    // nothing.
    if (win9x && winNt) {
        return "Windows 95/98 and NT";
    }
    if (win9x) {
        return "Windows 95/98";
    }
    if (winNt) {
        return "Windows NT";
    }
    return win31 ? "Windows 3.1" : "";
}

// A K or MB size written as a number (possibly with decimals) in bytes; empty when it is not a number.
std::string BytesFrom(std::string_view size, double unit) {
    // Signs, blanks and thousands commas are refused, so "1,024" gives empty text and the caller
    // can try another field.
    if (size.empty() || size.find_first_not_of("0123456789.") != std::string_view::npos) {
        return {};
    }
    std::string const text(size);
    double const bytes = std::strtod(text.c_str(), nullptr) * unit;
    // Adding 0.5 before the cut rounds to the nearest byte: "0.7" MB is 734003.2 and becomes
    // 734003.
    return std::to_string(static_cast<unsigned long long>(bytes + 0.5));
}

// Every run of blanks that holds a line break as one space: the records' one-line fields go into mail
// headers, form fields and file names, where a line break would start something else.
std::string OneLine(std::string value) {
    // "a \r\n b" becomes "a b", while a run without a line break is copied as it is, so two plain
    // spaces between words stay two.
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        std::size_t end = i;
        bool breaks = false;
        while (end < value.size() &&
               (value[end] == ' ' || value[end] == '\t' || value[end] == '\r' || value[end] == '\n')) {
            breaks = breaks || value[end] == '\r' || value[end] == '\n';
            ++end;
        }
        if (end == i) {
            out += value[i++];
        } else if (breaks) {
            out += ' ';
            i = end;
        } else {
            out.append(value, i, end - i);
            i = end;
        }
    }
    return out;
}

class Mapper {
public:
    Mapper(const PadDocument& document, const PadRecords& base) : doc_(document) { out_.records = base; }

    // leftovers has to come last, since it reports whatever the earlier steps did not mark.
    PadImport run() {
        program();
        status();
        expiry();
        descriptions();
        web();
        company();
        leftovers();
        return std::move(out_);
    }

private:
    const PadDocument& doc_;
    PadImport out_;
    std::set<std::string, std::less<>> used_;

    // peek looks without marking, for values that may yet turn out unusable; take marks the path
    // at once, whether or not the document has it.
    std::string_view peek(std::string_view path) const { return doc_.value(path); }
    std::string_view take(std::string_view path) {
        used_.emplace(path);
        return doc_.value(path);
    }

    // Puts `value` into `target` on one line, noting how; the note becomes TooLong when the field cannot
    // take it all.
    void put(std::string_view padField, std::string_view recordField, std::string& target, std::string value,
             std::string_view padValue, PadNote note, std::size_t limit = kStoredValueLimit) {
        // A value changed by joining its lines no longer counts as imported unchanged, so the
        // summary shows both texts.
        if (std::string one = OneLine(value); one != value) {
            value = std::move(one);
            note = note == PadNote::Imported ? PadNote::Mapped : note;
        }
        // The line takes its own copy of the value here, before the value is moved into the target
        // below.
        PadImportLine line{note, std::string(padField), std::string(recordField), std::string(padValue),
                           value};
        // Length is counted in characters, not bytes. The target still gets the whole value, and
        // TooLong replaces the earlier note.
        if (Utf8Length(value) > limit) {
            line.note = PadNote::TooLong;
            line.limit = limit;
        }
        target = std::move(value);
        out_.summary.push_back(std::move(line));
    }

    // The value at `path`, when there is one, into `target` unchanged.
    void copy(std::string_view path, std::string_view recordField, std::string& target,
              std::size_t limit = kStoredValueLimit) {
        // An absent value adds no summary line and leaves what the base had in the target.
        if (std::string_view const value = take(path); !value.empty()) {
            put(path, recordField, target, std::string(value), value, PadNote::Imported, limit);
        }
    }

    // The first of `paths` with a value into `target`; the others count as placed when they say the same.
    template <std::size_t N>
    void firstOf(const std::array<std::string_view, N>& paths, std::string_view recordField,
                 std::string& target) {
        // A later path with a different value stays unmarked and is reported as having no place.
        // With contact "a@x", author "a@x" and support "b@x", the first is stored, the second is
        // silently covered and the third is reported.
        std::string_view chosen;
        for (std::string_view path : paths) {
            std::string_view const value = peek(path);
            if (value.empty()) {
                continue;
            }
            if (chosen.empty()) {
                chosen = value;
                copy(path, recordField, target);
            } else if (value == chosen) {
                used_.emplace(path);
            }
        }
    }

    void program() {
        PadRecords& r = out_.records;
        copy(pad::kProgramName, "AppName", r.appName);
        copy(pad::kProgramVersion, "version", r.app.version);
        copy(pad::kReleaseDay, "day", r.app.day, kDateFieldLimit);
        copy(pad::kReleaseMonth, "month", r.app.month, kDateFieldLimit);
        // The record keeps two digits: "1998" is stored as "98", which LongDate writes out as 1998
        // again. Any other year goes in as it stands, and one longer than two characters is noted
        // as too long.
        if (std::string_view const year = take(pad::kReleaseYear); year.size() == 4 && IsDigits(year)) {
            put(pad::kReleaseYear, "year", r.app.year, std::string(year.substr(2)), year, PadNote::Mapped);
        } else if (!year.empty()) {
            put(pad::kReleaseYear, "year", r.app.year, std::string(year), year, PadNote::Imported,
                kDateFieldLimit);
        }
        copy(pad::kCostDollars, "price", r.app.price);
        if (std::string_view const os = take(pad::kOsSupport); !os.empty()) {
            if (std::string platform = PlatformFor(os); !platform.empty()) {
                put(pad::kOsSupport, "platforms", r.app.platforms, std::move(platform), os, PadNote::Mapped);
            } else {
                // Taking the mark back makes leftovers report the systems; the platform already
                // stored stays.
                used_.erase(std::string(pad::kOsSupport));
            }
        }
        if (std::string_view const install = take(pad::kInstallSupport); !install.empty()) {
            // Both sides are folded, so differences of case and spacing in the file do not matter.
            // An install text outside the table loses its mark again and is reported.
            auto const found =
                std::find_if(pad::kInstallers.begin(), pad::kInstallers.end(),
                             [&](auto const& pair) { return Fold(pair.first) == Fold(install); });
            if (found != pad::kInstallers.end()) {
                put(pad::kInstallSupport, "installer", r.app.installer, std::string(found->second), install,
                    PadNote::Mapped);
            } else {
                used_.erase(std::string(pad::kInstallSupport));
            }
        }
        sizes();
    }

    void sizes() {
        std::string& size = out_.records.app.bytesize32;
        // The exact byte count wins. The K and MB values state the same size in other units, so
        // they are marked as covered and not reported.
        if (std::string_view const bytes = peek(pad::kSizeBytes); !bytes.empty()) {
            copy(pad::kSizeBytes, "bytesize32", size);
            used_.emplace(pad::kSizeK);
            used_.emplace(pad::kSizeMB);
            return;
        }
        // K is tried before MB, and the first that reads as a number is used: "1.5" MB becomes
        // 1572864. When neither does, the stored size stays and both values are left to be
        // reported.
        for (auto const& [path, unit] :
             {std::pair{pad::kSizeK, 1024.0}, std::pair{pad::kSizeMB, 1048576.0}}) {
            if (std::string bytes = BytesFrom(peek(path), unit); !bytes.empty()) {
                put(path, "bytesize32", size, std::move(bytes), take(path), PadNote::Mapped);
                used_.emplace(pad::kSizeK);
                used_.emplace(pad::kSizeMB);
                return;
            }
        }
    }

    // The status list from the program type, the release status and the cost.
    void status() {
        std::string_view const release = peek(pad::kReleaseStatus);
        std::string_view const type = peek(pad::kType);
        std::string_view const cost = peek(pad::kCostDollars);
        std::string_view from;
        std::string status;
        // The release status outranks the program type: a shareware program in beta becomes
        // "Beta", and its type, left unmarked, is reported as having no place.
        if (Fold(release) == "beta" || Fold(release) == "alpha") {
            from = pad::kReleaseStatus, status = "Beta";
        } else if (!type.empty()) {
            from = pad::kType;
            std::string const t = Fold(type);
            // The expiry flag decides only for "demo", which alone can mean either a time limit or
            // a feature limit.
            bool const expires = Fold(peek(pad::kHasExpire)) == "y";
            if (t == "freeware" || t == "adware" || t == "opensource") {
                status = "Freeware";
            } else if (t == "publicdomain") {
                status = "Public Domain";
            } else if (t == "shareware" || t == "commercial") {
                status = "Shareware";
            } else if (t == "demo") {
                status = expires ? "Time Limit Demo" : "Feature Limit Demo";
            } else if (t == "trial" || t == "trialware") {
                status = "Time Limit Demo";
            }
        } else if (!cost.empty() && cost.find_first_not_of("0.") == std::string_view::npos) {
            from = pad::kCostDollars, status = "Freeware";
        } else if (!cost.empty()) {
            from = pad::kCostDollars, status = "Shareware";
        }
        // Nothing has been marked yet, so an unknown type is still reported and the stored status
        // stays.
        if (status.empty()) {
            return;
        }
        std::string_view const value = peek(from);
        used_.emplace(from);
        used_.emplace(pad::kHasExpire);
        // The status list's exact text, such as "Freeware", counts as unchanged; "freeware" or
        // "Adware" counts as mapped.
        PadNote const note = value == status ? PadNote::Imported : PadNote::Mapped;
        put(from, "status", out_.records.app.status, status, value, note);
    }

    void expiry() {
        AppRecord& app = out_.records.app;
        used_.emplace(pad::kHasExpire);
        std::string const basis = Fold(peek(pad::kExpireBasedOn));
        // The count is a number of days only when the basis says so or is missing. With a basis
        // such as "Uses", a count of 30 would be misread as 30 days, so both values are left to be
        // reported.
        if (basis.empty() || basis == "days") {
            used_.emplace(pad::kExpireBasedOn);
            copy(pad::kExpireCount, "expireafter", app.expireafter);
        }
        copy(pad::kExpireOther, "eval", app.eval);
        std::string date;
        std::string padValue;
        // The parts that are present are joined in this order: 15, 06 and 1999 give "15-06-1999",
        // and without a day "06-1999". The summary shows them as one line under the day's path.
        for (std::string_view path : {pad::kExpireDay, pad::kExpireMonth, pad::kExpireYear}) {
            if (std::string_view const part = take(path); !part.empty()) {
                date += (date.empty() ? "" : "-") + std::string(part);
            }
        }
        if (!date.empty()) {
            put(pad::kExpireDay, "expiredate", app.expiredate, date, date, PadNote::Mapped);
        }
    }

    void descriptions() {
        AppRecord& app = out_.records.app;
        // The shortest that says something is the closest to the record's 46 characters.
        for (std::string_view path : {pad::kDesc45, pad::kDesc80}) {
            if (std::string_view const text = peek(path); !text.empty()) {
                copy(path, "shortdesc", app.shortdesc, kShortDescLimit);
                if (path == pad::kDesc45 && peek(pad::kDesc80) == text) {
                    used_.emplace(pad::kDesc80);
                }
                break;
            }
        }
        copy(pad::kKeywords, "tags", app.tags);
        // The longest description is the whole story; the shorter ones are summaries of it.
        std::string_view longest;
        std::string_view longestPath;
        for (std::string_view path : {pad::kDesc2000, pad::kDesc450, pad::kDesc250}) {
            if (std::string_view const text = peek(path); Utf8Length(text) > Utf8Length(longest)) {
                longest = text, longestPath = path;
            }
        }
        if (longest.empty()) {
            return;
        }
        std::vector<std::string> lines;
        for (std::string_view rest = longest;;) {
            std::size_t const end = rest.find('\n');
            lines.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
        app.longdesc = std::move(lines);
        used_.emplace(longestPath);
        out_.summary.push_back({PadNote::Imported, std::string(longestPath), "longdesc", std::string(longest),
                                std::string(longest)});
        // A shorter one that is the long text on one line adds nothing.
        for (std::string_view path : {pad::kDesc2000, pad::kDesc450, pad::kDesc250}) {
            std::string joined(longest);
            std::replace(joined.begin(), joined.end(), '\n', ' ');
            if (peek(path) == joined) {
                used_.emplace(path);
            }
        }
    }

    void web() {
        PadRecords& r = out_.records;
        copy(pad::kInfoUrl, "appurl", r.app.appurl);
        copy(pad::kScreenshotUrl, "screenshot", r.app.screenshot);
        if (std::string_view const icon = peek(pad::kIconUrl); !icon.empty()) {
            // The last four characters choose the field, in any case, so ".ICO" counts too. A
            // shorter address is compared whole, which keeps the substr start in range.
            bool const ico = Fold(icon.substr(icon.size() >= 4 ? icon.size() - 4 : 0)) == ".ico";
            copy(pad::kIconUrl, ico ? "URLIcoEdit" : "URLGifEdit", ico ? r.app.URLIcoEdit : r.app.URLGifEdit);
        }
        copy(pad::kPadUrl, "padurl", r.app.padurl);
        std::array<std::string*, 4> const downloads = {&r.app.dl1_32, &r.app.dl2_32, &r.app.dl3_32,
                                                       &r.app.dl4_32};
        std::array<std::string_view, 4> const names = {"dl1_32", "dl2_32", "dl3_32", "dl4_32"};
        // Each address keeps its own slot: when the second is absent, dl2_32 keeps its stored
        // value and the third does not move up. The 16-bit addresses are not touched.
        for (std::size_t i = 0; i < downloads.size(); ++i) {
            copy(pad::kDownloadUrls[i], names[i], *downloads[i]);
        }
    }

    void contactName(std::string_view first, std::string_view last) {
        // Trimming removes the joining space when one half is missing, so a lone last name has no
        // blank before it. The view points into a temporary string, so it has to be copied within
        // this same expression.
        std::string const name =
            std::string(TrimSpaces(std::string(peek(first)) + " " + std::string(peek(last))));
        used_.emplace(first);
        used_.emplace(last);
        put(first, "conname", out_.records.company.conname, name, name, PadNote::Imported);
    }

    void company() {
        PadRecords& r = out_.records;
        CompanyRecord& c = r.company;
        copy(pad::kCompanyName, "CompanyName", r.companyName);
        if (std::string_view const second = peek(pad::kAddress2); !second.empty()) {
            std::string const both = std::string(peek(pad::kAddress1)) + ", " + std::string(second);
            used_.emplace(pad::kAddress1);
            used_.emplace(pad::kAddress2);
            put(pad::kAddress1, "conaddr", c.conaddr, both, both, PadNote::Mapped);
        } else {
            copy(pad::kAddress1, "conaddr", c.conaddr);
        }
        copy(pad::kCity, "concity", c.concity);
        copy(pad::kState, "constate", c.constate);
        copy(pad::kZip, "conzip", c.conzip);
        copy(pad::kCountry, "concountry", c.concountry);
        copy(pad::kWebSite, "pubpage", c.pubpage);
        // Joined only to test whether either half is present; contactName builds the name that is
        // stored.
        std::string const contact =
            std::string(peek(pad::kContactFirst)) + std::string(peek(pad::kContactLast));
        if (!contact.empty()) {
            contactName(pad::kContactFirst, pad::kContactLast);
            // An author who is the contact too is covered by the name just stored; a different
            // author stays unmarked and is reported.
            if (peek(pad::kAuthorFirst) == peek(pad::kContactFirst) &&
                peek(pad::kAuthorLast) == peek(pad::kContactLast)) {
                used_.emplace(pad::kAuthorFirst);
                used_.emplace(pad::kAuthorLast);
            }
        } else if (!(std::string(peek(pad::kAuthorFirst)) + std::string(peek(pad::kAuthorLast))).empty()) {
            contactName(pad::kAuthorFirst, pad::kAuthorLast);
        }
        // This has to run before the sales address is looked at, as that step compares with the
        // contact address set here.
        firstOf(std::array{pad::kContactEmail, pad::kAuthorEmail, pad::kGeneralEmail, pad::kSupportEmail},
                "conmail", c.conmail);
        // The company address is a sales address other than the contact's; the same address again is none.
        if (std::string_view const sales = peek(pad::kSalesEmail); !sales.empty() && sales == c.conmail) {
            used_.emplace(pad::kSalesEmail);
        } else {
            copy(pad::kSalesEmail, "pubmail", c.pubmail);
        }
        firstOf(std::array{pad::kGeneralPhone, pad::kSalesPhone, pad::kSupportPhone}, "conphone", c.conphone);
        copy(pad::kFax, "confax", c.confax);
    }

    // Values of the format's own sections that found no field; other sections are listed by the reader.
    void leftovers() {
        used_.emplace(pad::kVersion);
        for (PadField const& field : doc_.fields) {
            // The part before the first slash names the section; a path without a slash is taken
            // whole.
            std::string_view const section = std::string_view(field.path).substr(0, field.path.find('/'));
            bool const unknown = std::find(doc_.unknownSections.begin(), doc_.unknownSections.end(),
                                           section) != doc_.unknownSections.end();
            if (!unknown && used_.count(field.path) == 0) {
                // Marking the path here keeps one that occurs twice from being reported twice.
                used_.insert(field.path);
                out_.summary.push_back({PadNote::NoPlace, field.path, {}, field.value, {}});
            }
        }
    }
};

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 60;
    std::string shown(Utf8Prefix(text, kShown));
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    // Swapping line breaks for spaces keeps the byte count, so a smaller size means just that the
    // text was cut.
    return "\"" + shown + (shown.size() < text.size() ? "...\"" : "\"");
}

} // namespace

PadImport PadToRecords(const PadDocument& document, const PadRecords& base) {
    return Mapper(document, base).run();
}

std::string DescribePadLine(const PadImportLine& line) {
    switch (line.note) {
    case PadNote::Imported:
        return line.padField + " -> " + line.recordField + ": " + Quoted(line.result);
    case PadNote::Mapped:
        return line.padField + " " + Quoted(line.value) + " -> " + line.recordField + ": " +
               Quoted(line.result);
    // States the two lengths and not the text, because the user has to know how much to shorten.
    case PadNote::TooLong:
        return line.padField + " -> " + line.recordField + ": " + std::to_string(Utf8Length(line.result)) +
               " characters, more than the field's " + std::to_string(line.limit) + " (kept whole)";
    case PadNote::NoPlace:
        break;
    }
    return line.padField + " " + Quoted(line.value) + ": no place in the records";
}

} // namespace postrix
