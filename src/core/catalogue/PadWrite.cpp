#include "core/catalogue/PadFile.h"
#include "core/catalogue/PadTables.h"
#include "core/workspace/CodePage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>

namespace postrix {
namespace {

// One of the format's field rules: what it asks, in words, and the test.
struct Rule {
    // Handed out by CheckPad as the explanation of a violation, so it has to say the same as the
    // test below.
    std::string text;
    // Gets the value as UTF-8, and decides by itself whether an empty value is acceptable.
    std::function<bool(std::string_view)> ok;
};

// One row of the table: where a value goes in the XML, the value, and what the format asks of it.
struct Written {
    // A view, not a copy: the rows get string literals and pad:: constants, and whatever a new row
    // names must outlive the list.
    std::string_view path;
    std::string value;
    Rule rule;
};

// The code points of UTF-8 text (the records hold valid UTF-8).
std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        auto const b0 = static_cast<unsigned char>(utf8[pos]);
        // The lead byte alone gives the length of the sequence: 0xC3 is below 0xE0, so two bytes.
        std::size_t const len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte. For "é" (0xC3 0xA9) this leaves 3, and
        // the loop makes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        // The second condition keeps a sequence cut off at the end of the text from being read
        // past its end.
        for (std::size_t i = 1; i < len && pos + i < utf8.size(); ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[pos + i]) & 0x3F);
        }
        out += cp;
        pos += len;
    }
    return out;
}

// Both limits are inclusive, so a minimum of 0 lets an empty value pass.
bool LengthIn(std::string_view value, std::size_t min, std::size_t max) {
    std::size_t const length = Utf8Length(value);
    return length >= min && length <= max;
}

// False for an empty text, which callers rely on before they convert with std::stoi or std::stod,
// as these throw when there is no number.
bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Range(std::size_t min, std::size_t max) {
    return std::to_string(min) + "-" + std::to_string(max);
}

// Free text: any character but "<" and the tab; a single line also refuses line breaks.
Rule Text(std::size_t min, std::size_t max, bool singleLine = false) {
    // The lambda copies the limits and the flag, because the rule is used long after this call has
    // returned.
    return {(singleLine ? "one line of " : "text of ") + Range(min, max) + " characters, no \"<\" or tab",
            [=](std::string_view v) {
                return LengthIn(v, min, max) &&
                       v.find_first_of(singleLine ? "<\t\r\n" : "<\t") == std::string_view::npos;
            }};
}

// Letters (Latin-1 accented ones included), digits, the space and the listed punctuation.
Rule Letters(std::size_t min, std::size_t max, std::string_view punctuation, bool digits = true) {
    // The listed characters are spelled out one by one: Letters(2, 40, "'-", false) reads "2-40
    // letters, spaces and ' -".
    std::string text = Range(min, max) + " letters, " + (digits ? "digits, " : "") + "spaces and";
    for (char c : punctuation) {
        text += std::string(" ") + c;
    }
    // The punctuation is copied into a string of its own, so the rule does not depend on the
    // caller's view.
    return {text, [=, punct = std::string(punctuation)](std::string_view v) {
                if (!LengthIn(v, min, max)) {
                    return false;
                }
                for (char32_t cp : CodePoints(v)) {
                    // The test below 0x80 has to come before the cast to char: U+012C would
                    // otherwise shrink to 0x2C and pass as a comma.
                    bool const letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                                        (cp >= 0xBC && cp <= 0xFF) || (digits && cp >= '0' && cp <= '9') ||
                                        cp == ' ' ||
                                        (cp < 0x80 && punct.find(static_cast<char>(cp)) != std::string::npos);
                    if (!letter) {
                        return false;
                    }
                }
                return true;
            }};
}

// The length of "." plus the first of `endings` that `text` ends with (in any case), or 0.
std::size_t EndingLength(std::string_view text, const std::vector<std::string_view>& endings) {
    // Lowering byte by byte keeps the length, so the result can be cut from the original text as
    // well.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view ending : endings) {
        // With the dot included, "setup.tgz" does not count as ending in "gz". It also makes every
        // match at least one long, which leaves 0 free to mean no match.
        std::string const dotted = "." + std::string(ending);
        // The size is compared first because the unsigned subtraction in the next condition would
        // wrap for a text shorter than the ending.
        if (lower.size() >= dotted.size() &&
            lower.compare(lower.size() - dotted.size(), dotted.size(), dotted) == 0) {
            return dotted.size();
        }
    }
    return 0;
}

// A URL of one of `schemes` with 2-120 characters after "://", ending in one of `endings` when given.
Rule Url(std::vector<std::string_view> schemes, std::vector<std::string_view> endings, bool required) {
    std::string text = required ? "" : "empty or ";
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == schemes.size() ? " or " : ", ") + std::string(schemes[i]) + "://";
    }
    text += " and 2-120 characters";
    if (!endings.empty()) {
        text += " ending";
        for (std::size_t i = 0; i < endings.size(); ++i) {
            text += (i == 0 ? " ." : i + 1 == endings.size() ? " or ." : ", .") + std::string(endings[i]);
        }
    }
    // The vectors are copied into the rule but their elements are still views, so schemes and
    // endings must be given as literals or other lasting text.
    return {text, [=](std::string_view v) {
                if (v.empty()) {
                    return !required;
                }
                for (std::string_view scheme : schemes) {
                    std::string const prefix = std::string(scheme) + "://";
                    if (v.substr(0, prefix.size()) == prefix) {
                        std::string_view rest = v.substr(prefix.size());
                        if (!endings.empty()) {
                            std::size_t const tail = EndingLength(rest, endings);
                            if (tail == 0) {
                                return false;
                            }
                            rest.remove_suffix(tail);
                        }
                        return LengthIn(rest, 2, 120) &&
                               rest.find_first_of(" \t\r\n") == std::string_view::npos;
                    }
                }
                return false;
            }};
}

// "name@domain.top": 2-30 characters, "@", 2-63 characters, ".", 2-20 characters.
Rule Email(bool required) {
    return {std::string(required ? "" : "empty or ") +
                "an e-mail address: 2-30 characters, \"@\", 2-63 characters, \".\", 2-20 characters",
            [=](std::string_view v) {
                if (v.empty()) {
                    return !required;
                }
                if (v.find_first_of(" \t\r\n<") != std::string_view::npos) {
                    return false;
                }
                std::size_t const at = v.rfind('@');
                std::size_t const dot = v.rfind('.');
                // A last dot before the "@", as in "a.b@site", means there is no top-level part.
                // Refusing it here also keeps dot - at - 1 below from wrapping around.
                if (at == std::string_view::npos || dot == std::string_view::npos || dot < at) {
                    return false;
                }
                return LengthIn(v.substr(0, at), 2, 30) && LengthIn(v.substr(at + 1, dot - at - 1), 2, 63) &&
                       LengthIn(v.substr(dot + 1), 2, 20);
            }};
}

// Up to two "+", then 7-40 digits or # * ( ) + , - . / _ each followed by any spaces; or nothing.
Rule Phone() {
    return {"empty or 7-40 digits and # * ( ) + , - . / _, after at most two \"+\"", [](std::string_view v) {
                std::string_view rest = v;
                // Only the first two "+" are taken off uncounted; a third one stays and counts as
                // one of the 7-40 characters.
                for (int plus = 0; plus < 2 && !rest.empty() && rest.front() == '+'; ++plus) {
                    rest.remove_prefix(1);
                }
                // Tells a truly empty value, which passes, from one made of "+" alone, which does
                // not.
                if (rest.empty()) {
                    return v.empty();
                }
                // Spaces may follow a character but not come first, so "+ 49" is refused although
                // the loop below would skip the space.
                if (rest.front() == ' ') {
                    return false;
                }
                std::size_t count = 0;
                // Spaces are passed over without being counted: "+1 555-0100" has nine counted
                // characters, the hyphen among them.
                for (char c : rest) {
                    if (c == ' ') {
                        continue;
                    }
                    if ((c < '0' || c > '9') &&
                        std::string_view("#*()+,-./_").find(c) == std::string_view::npos) {
                        return false;
                    }
                    ++count;
                }
                return count >= 7 && count <= 40;
            }};
}

// The words are given by the caller and not derived from the numbers, so a change of min, max or
// width needs a change of text too.
Rule Number(std::string text, int min, int max, std::size_t width, bool required) {
    return {(required ? "" : "empty or ") + text, [=](std::string_view v) {
                if (v.empty()) {
                    return !required;
                }
                // The width is exact, so "7" fails where two digits are asked and "07" passes. It
                // also keeps the text short enough for std::stoi, which reads "08" as decimal 8.
                if (v.size() != width || !Digits(v)) {
                    return false;
                }
                int const n = std::stoi(std::string(v));
                return n >= min && n <= max;
            }};
}

// Values must match exactly, case included. The rule keeps views of them, so they need lasting
// storage.
Rule OneOf(std::vector<std::string_view> values) {
    std::string text = "one of";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += std::string(i == 0 ? " " : ", ") + std::string(values[i]);
    }
    return {text,
            [=](std::string_view v) { return std::find(values.begin(), values.end(), v) != values.end(); }};
}

// A size in K or MB: empty (when there is no size in bytes) or up to `max` digits and ".".
Rule Decimal(std::size_t max) {
    // The point counts towards `max`: with 8, "12345.00" is the longest form with two decimals.
    return {"empty or 1-" + std::to_string(max) + " digits and \".\"", [=](std::string_view v) {
                return LengthIn(v, 0, max) && v.find_first_not_of("0123456789.") == std::string_view::npos;
            }};
}

// For rules that serve a single field: the words and the test stand side by side in the table and
// have to be changed together.
Rule Pattern(std::string text, std::function<bool(std::string_view)> ok) {
    return {std::move(text), std::move(ok)};
}

// A day or month as the format writes it: two digits.
std::string TwoDigits(const std::string& part) {
    // "7" becomes "07". Anything else, an empty part or a letter included, passes unchanged, so
    // that the field's own rule can report it.
    return part.size() == 1 && Digits(part) ? "0" + part : part;
}

// The record keeps two digits of a year; the format wants four.
std::string FourDigitYear(const std::string& year) {
    // A year that is not exactly two digits is returned as it stands, so four-digit years survive
    // and bad ones reach the rule.
    if (year.size() != 2 || !Digits(year)) {
        return year;
    }
    // A year equal to the pivot already belongs to the 1900s.
    return (std::stoi(year) >= pad::kCenturyPivot ? "19" : "20") + year;
}

// The separator goes between the lines only: one line comes back unchanged, and no lines give an
// empty text.
std::string Joined(const std::vector<std::string>& lines, char separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? "" : std::string(1, separator)) + lines[i];
    }
    return out;
}

// "John Q Public" is first name "John Q", last name "Public".
std::pair<std::string, std::string> SplitName(std::string_view name) {
    // The cut is at the last space. A name of one word leaves the last name empty, which the
    // two-character minimum in FieldsFor then refuses.
    std::size_t const space = name.rfind(' ');
    if (space == std::string_view::npos) {
        return {std::string(name), {}};
    }
    return {std::string(name.substr(0, space)), std::string(name.substr(space + 1))};
}

// Maps the record's status to the format's program type. Besides the status, only the price
// matters, and only for a beta.
std::string ProgramType(const AppRecord& app) {
    std::string_view const s = app.status;
    if (s == "Feature Limit Demo" || s == "Time Limit Demo") {
        return "Demo";
    }
    if (s == "Freeware" || s == "Public Domain") {
        return "Freeware";
    }
    if (s == "Shareware") {
        return "Shareware";
    }
    if (s == "Beta") {
        // An empty price, "0" and "0.00" hold nothing but zeros and points and count as free;
        // "0.50" does not.
        bool const free = app.price.empty() || app.price.find_first_not_of("0.") == std::string::npos;
        return free ? "Freeware" : "Shareware";
    }
    // An unknown status gives an empty type, which is not in the field's list, so CheckPad reports
    // it.
    return {};
}

// Searches the first column and returns the second, or the other way round with `reverse`. The
// first match wins; no match gives an empty text, which the rules of both fields using it refuse.
std::string Lookup(const std::array<std::pair<std::string_view, std::string_view>, 4>& table,
                   std::string_view value, bool reverse) {
    for (auto const& [a, b] : table) {
        if ((reverse ? b : a) == value) {
            return std::string(reverse ? a : b);
        }
    }
    return {};
}

struct ExpiryDate {
    std::string day, month, year;
    // False only for a date that is present but unreadable; an empty date is fine and leaves the
    // parts empty. CheckPad needs the flag because the empty parts would pass their own optional
    // rules.
    bool ok = true;
};

// The record's "day-month-year" expiry date (any of - / . between the parts) in the format's parts.
ExpiryDate SplitExpiry(std::string_view date) {
    ExpiryDate out;
    if (date.empty()) {
        return out;
    }
    std::vector<std::string> parts;
    std::string part;
    for (char c : date) {
        // Each separator closes a part even when it is empty, so "1--2020" gives three parts and
        // fails the digit test on the middle one.
        if (c == '-' || c == '/' || c == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The text after the last separator is still pending here; without this the year would be
    // lost.
    parts.push_back(part);
    // Only the shape is tested, not the ranges: "2024-03-05" is accepted with "2024" as the day,
    // and the two-digit rule of that field then refuses it.
    if (parts.size() != 3 || !std::all_of(parts.begin(), parts.end(), Digits)) {
        out.ok = false;
        return out;
    }
    out.day = TwoDigits(parts[0]);
    out.month = TwoDigits(parts[1]);
    out.year = FourDigitYear(parts[2]);
    return out;
}

std::vector<Written> FieldsFor(const PadRecords& r, std::string_view version) {
    bool const v4 = version == kPadVersion40;
    std::vector<std::string_view> const web =
        v4 ? std::vector<std::string_view>{"http", "https"} : std::vector<std::string_view>{"http"};
    std::vector<std::string_view> const download = v4 ? std::vector<std::string_view>{"http", "https", "ftp"}
                                                      : std::vector<std::string_view>{"http", "ftp"};
    std::vector<std::string_view> const images = {"gif", "jpg", "png"};
    std::vector<std::string_view> const archives = {
        "air", "apk", "app", "bin", "com",  "exe", "dmg", "hqx", "gz",  "gzip", "jar", "msi", "rar",
        "sea", "sh",  "sis", "sit", "sitx", "tar", "taz", "tgx", "tgz", "uu",   "z",   "zip"};
    AppRecord const& a = r.app;
    CompanyRecord const& c = r.company;
    auto const [first, last] = SplitName(c.conname);
    std::string const longText = Joined(a.longdesc, '\n');
    std::string const oneLine = Joined(a.longdesc, ' ');
    bool const sized = Digits(a.bytesize32);
    double const bytes = sized ? std::stod(a.bytesize32) : 0;
    auto decimals = [](double value) {
        std::ostringstream text;
        text.setf(std::ios::fixed);
        text.precision(2);
        text << value;
        return text.str();
    };
    bool const timeLimit = a.status == "Time Limit Demo";
    bool const expires =
        timeLimit || (a.status != "Feature Limit Demo" && (!a.expireafter.empty() || !a.expiredate.empty()));
    ExpiryDate const expiry = SplitExpiry(a.expiredate);
    std::vector<Written> out = {
        {pad::kVersion, std::string(version), OneOf({kPadVersion311, kPadVersion40})},
        {"MASTER_PAD_VERSION_INFO/MASTER_PAD_EDITOR", "Postrix", Text(0, 100)},
        {"MASTER_PAD_VERSION_INFO/MASTER_PAD_INFO",
         "Portable Application Description, or PAD for short, is a data set that is used by software authors "
         "to "
         "describe their products to download sites and catalogues.",
         Text(0, 1000)},
        {pad::kCompanyName, r.companyName, Text(2, 40)},
        {pad::kAddress1, c.conaddr, Letters(0, 40, ".-,#/'")},
        {pad::kCity, c.concity, Letters(2, 40, ".-,#/'")},
        {pad::kState, c.constate, Letters(0, 30, ".-,/")},
        {pad::kZip, c.conzip, Text(0, 20)},
        {pad::kCountry, c.concountry, Letters(2, 40, "'-", false)},
        {pad::kWebSite, c.pubpage, Url(web, {}, true)},
        {pad::kAuthorFirst, first, Text(2, 30)},
        {pad::kAuthorLast, last, Text(2, 30)},
        {pad::kAuthorEmail, c.conmail, Email(true)},
        {pad::kContactFirst, first, Text(2, 30)},
        {pad::kContactLast, last, Text(2, 30)},
        {pad::kContactEmail, c.conmail, Email(true)},
        {pad::kSalesEmail, c.pubmail.empty() ? c.conmail : c.pubmail, Email(false)},
        {pad::kSupportEmail, c.conmail, Email(false)},
        {pad::kGeneralEmail, c.conmail, Email(false)},
        {pad::kGeneralPhone, c.conphone, Phone()},
        {pad::kFax, c.confax, Phone()},
        {pad::kProgramName, r.appName, Text(1, 40)},
        {pad::kProgramVersion, a.version,
         Pattern("1-15 letters, digits and . _ -",
                 [](std::string_view v) {
                     return LengthIn(v, 1, 15) &&
                            v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP"
                                                "QRSTUVWXYZ0123456789._-") == std::string_view::npos;
                 })},
        {pad::kReleaseMonth, TwoDigits(a.month), Number("2 digits 01-12", 1, 12, 2, true)},
        {pad::kReleaseDay, TwoDigits(a.day), Number("2 digits 01-31", 1, 31, 2, true)},
        {pad::kReleaseYear, FourDigitYear(a.year), Number("4 digits 1900-2199", 1900, 2199, 4, true)},
        {pad::kCostDollars, a.price,
         Pattern("empty or a number in dollars with two decimals or none, \".\" before them",
                 [](std::string_view v) {
                     std::size_t const dot = v.find('.');
                     if (dot == std::string_view::npos) {
                         return v.empty() || Digits(v);
                     }
                     return Digits(v.substr(0, dot)) && v.size() - dot == 3 && Digits(v.substr(dot + 1));
                 })},
        {pad::kType, ProgramType(a),
         OneOf({"Shareware", "Freeware", "Adware", "Demo", "Commercial", "Data Only"})},
        {pad::kReleaseStatus, a.status == "Beta" ? "Beta" : "New Release",
         OneOf({"Major Update", "Minor Update", "New Release", "Beta", "Alpha", "Media Only"})},
        {pad::kInstallSupport, Lookup(pad::kInstallers, a.installer, true),
         OneOf({"Install and Uninstall", "Install Only", "No Install Support", "Uninstall Only"})},
        {pad::kOsSupport, Lookup(pad::kPlatformSystems, a.platforms, false),
         Pattern("one or more operating systems of the format's list",
                 [](std::string_view v) { return !v.empty(); })},
        {pad::kLanguage, "English", Text(1, 1000)},
        {pad::kSizeBytes, a.bytesize32,
         Pattern("3-16 digits", [](std::string_view v) { return Digits(v) && LengthIn(v, 3, 16); })},
        {pad::kSizeK, sized ? decimals(bytes / 1024) : "", Decimal(12)},
        {pad::kSizeMB, sized ? decimals(bytes / 1048576) : "", Decimal(8)},
        {pad::kHasExpire, expires ? "Y" : "N", OneOf({"Y", "N"})},
        {pad::kExpireCount, a.expireafter,
         Pattern("empty or 0-15 digits",
                 [](std::string_view v) { return v.empty() || (Digits(v) && v.size() <= 15); })},
        {pad::kExpireBasedOn, a.expireafter.empty() ? "" : "Days", OneOf({"", "Days", "Uses", "Either/Or"})},
        {pad::kExpireOther, a.eval, Text(0, 100)},
        {pad::kExpireMonth, expiry.month, Number("2 digits 01-12", 1, 12, 2, false)},
        {pad::kExpireDay, expiry.day, Number("2 digits 01-31", 1, 31, 2, false)},
        {pad::kExpireYear, expiry.year, Number("4 digits 1900-2199", 1900, 2199, 4, false)},
        {pad::kKeywords, a.tags, Text(0, 250, true)},
        {pad::kDesc45, a.shortdesc, Text(0, 45, true)},
        {pad::kDesc80, a.shortdesc, Text(0, 80, true)},
        // The shorter descriptions are written only where the whole long one fits on their one line:
        // the program does not make summaries up.
        {pad::kDesc250, Utf8Length(oneLine) <= 250 ? oneLine : "", Text(0, 250, true)},
        {pad::kDesc450, Utf8Length(oneLine) <= 450 ? oneLine : "", Text(0, 450, true)},
        {pad::kDesc2000, longText, Text(0, 2000)},
        {pad::kInfoUrl, a.appurl, Url(web, {}, true)},
        {pad::kScreenshotUrl, a.screenshot, Url(web, images, true)},
        {pad::kIconUrl, a.URLGifEdit.empty() ? a.URLIcoEdit : a.URLGifEdit, Url(web, images, true)},
        {pad::kPadUrl, r.app.padurl, Url(web, {"xml", "cgi", "php", "asp"}, true)},
        {pad::kDownloadUrls[0], a.dl1_32, Url(download, archives, true)},
        {pad::kDownloadUrls[1], a.dl2_32, Url(download, archives, false)},
        {pad::kDownloadUrls[2], a.dl3_32, Url(download, archives, false)},
        {pad::kDownloadUrls[3], a.dl4_32, Url(download, archives, false)},
    };
    return out;
}

// The element at `path` below `root`, made along the way where missing.
pugi::xml_node Element(pugi::xml_node root, std::string_view path) {
    pugi::xml_node node = root;
    while (!path.empty()) {
        std::size_t const slash = path.find('/');
        // Copied into a string because pugixml needs a terminated name, and the view runs on past
        // the slash.
        std::string const name(path.substr(0, slash));
        pugi::xml_node child = node.child(name.c_str());
        // Reusing an existing child is what gathers fields with a common parent under one element
        // instead of repeating the parent for each.
        node = child ? child : node.append_child(name.c_str());
        // The check for npos ends the loop: npos + 1 wraps to 0, and the last name would be taken
        // again and again.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return node;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    // pugixml may deliver the document in several pieces, so each one is appended.
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

} // namespace

std::string RecordsToPad(const PadRecords& records, std::string_view version) {
    pugi::xml_document xml;
    // Added before the root so that it comes first in the output; pugixml adds a default
    // declaration only when the document has none.
    pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = xml.append_child("XML_DIZ_INFO");
    for (Written const& field : FieldsFor(records, version)) {
        // The values go in as plain text, and pugixml escapes characters such as "&" when saving.
        Element(root, field.path).text().set(field.value.c_str());
    }
    StringWriter out;
    // The encoding is named here to agree with the declaration above, which pugixml does not
    // derive from this argument.
    xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.text;
}

// Collects every violation in the order of the table rather than stopping at the first, so a user
// can see them all at once.
std::vector<PadViolation> CheckPad(const PadRecords& records, std::string_view version) {
    std::vector<PadViolation> out;
    for (Written const& field : FieldsFor(records, version)) {
        if (!field.rule.ok(field.value)) {
            // The prefix marks a value that is missing rather than malformed: no program name
            // gives "required: text of 1-40 characters, no "<" or tab".
            out.push_back({std::string(field.path),
                           (field.value.empty() ? "required: " : "") + field.rule.text, field.value});
        }
    }
    // A date the parts cannot be read from is not written at all.
    if (!SplitExpiry(records.app.expiredate).ok) {
        // The loop above cannot find this, since it sees only the empty parts; the whole date is
        // reported as the record has it.
        out.push_back({"Program_Info/Expire_Info", "the expiry date as day-month-year in digits",
                       records.app.expiredate});
    }
    return out;
}

} // namespace postrix
