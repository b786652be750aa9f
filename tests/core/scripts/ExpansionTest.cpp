#include "core/scripts/Variables.h"
#include "core/sites/EngineBuilder.h"

#include "core/scripts/ScriptFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {
namespace {

using Expansion = test::ScriptTest;

// What one expansion gave, so that a table row states text, flag and error text together.
struct Outcome {
    // On failure this is the input as given, with no part of it replaced.
    std::string text;
    bool error;
    // The name that was not recognised, without its signs. It is empty for a sign that has no
    // partner, so an empty text does not mean success; the flag decides.
    std::string error_text;

    bool operator==(const Outcome&) const = default;
};

// Lets the test framework print a readable result when a comparison fails. The quotes and brackets
// make leading and trailing spaces visible, which matter for padded values.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{\"" << o.text << "\", " << (o.error ? "error" : "ok") << ", [" << o.error_text << "]}";
}

// The flag and the error text are members of the engine that the next expansion overwrites, so
// they are copied here straight after the call.
Outcome Expanded(TEngBuild& engine, std::string_view text, ExpansionMode mode = ExpansionMode::Run) {
    std::string out = engine.ExpandText(text, mode);
    return {out, engine.ExpansionError, engine.ExpansionErrorText};
}

// Builds in the rule that a failed expansion hands back its whole input, even when variables
// before the error were good.
Outcome Fails(std::string_view input, std::string_view error_text) {
    return {std::string(input), true, std::string(error_text)};
}

Outcome Gives(std::string_view text) {
    return {std::string(text), false, ""};
}

TEST_F(Expansion, ScanningRules) {
    // Set with its own percent sign so that "price=%APPPRICE%" must give "price=100%". Scanning
    // the inserted value again would meet a sign without a partner and fail.
    app_.price = "100%"; // a value holding the sign is sent as it is and never read as a variable
    // The value contains a complete, valid variable, so a second scan would not fail but would
    // quietly send "50% off My Tool".
    company_name_ = "50% off %APPNAME%";
    struct Case {
        std::string_view input;
        Outcome expected;
    };
    // Signs are paired from left to right. In "a%2Fb%APPNAME%" the first pair encloses "2Fb", so
    // that is the reported name, although a good variable seems to follow. In "q=a%20b%20c" it is
    // "20b" for the same reason. With one sign alone, as in "a%2Fb", there is no name to report
    // and the error text is empty. The exception is one last sign after ordinary text, so "at 5%"
    // passes while "%APPVERSION%%" does not.
    std::vector<Case> const cases = {
        {"", Gives("")},
        {"no variables here", Gives("no variables here")},
        {"%APPNAME%", Gives("My Tool")},
        {"name=%APPNAME%&ver=%APPVERSION%", Gives("name=My Tool&ver=2.0")},
        {"%APPNAME%%APPVERSION%", Gives("My Tool2.0")},
        {"%APPNAME% and again %APPNAME%", Gives("My Tool and again My Tool")},
        {"%8PLUS3%\r\n%APPVERSION%\r\n", Gives("MYTOOL\r\n2.0\r\n")},
        // A sign right at the end after ordinary text goes out as written.
        {"Rate%", Gives("Rate%")},
        {"%APPNAME% at 5%", Gives("My Tool at 5%")},
        // ... but not directly after a variable, nor alone, nor followed by more text.
        {"%APPVERSION%%", Fails("%APPVERSION%%", "")},
        {"%", Fails("%", "")},
        {"%APPNAME", Fails("%APPNAME", "")},
        {"%APPNAME% is 100% sure", Fails("%APPNAME% is 100% sure", "")},
        // The first sign after an opening one closes it, whatever lies between.
        {"%%", Fails("%%", "")},
        {"%%APPNAME%", Fails("%%APPNAME%", "")},
        {"%appname%", Fails("%appname%", "appname")},
        {"%AppName%", Fails("%AppName%", "AppName")},
        {"% APPNAME%", Fails("% APPNAME%", " APPNAME")},
        {"%APP\r\nNAME%", Fails("%APP\r\nNAME%", "APP\r\nNAME")},
        // Near misses of real names: one character off anywhere, one too many or too few.
        {"%XPPNAME%", Fails("%XPPNAME%", "XPPNAME")},
        {"%APPNAMF%", Fails("%APPNAMF%", "APPNAMF")},
        {"%APP32DL5%", Fails("%APP32DL5%", "APP32DL5")},
        {"%APPSIZE33%", Fails("%APPSIZE33%", "APPSIZE33")},
        {"%APPNAMEE%", Fails("%APPNAMEE%", "APPNAMEE")},
        {"%BHSI%", Fails("%BHSI%", "BHSI")},
        {"%ID%", Fails("%ID%", "ID")},
        {"%CURDATE_MONTHS%", Fails("%CURDATE_MONTHS%", "CURDATE_MONTHS")},
        {"%APPINSTSIZE32%%CURDATE_MONTH%%BHSID%", Gives("23HLS-0042")},
        // Percent-encoded URL parts are read as variables.
        {"http://x.example/a%2Fb", Fails("http://x.example/a%2Fb", "")},
        {"http://x.example/a%2Fb%APPNAME%", Fails("http://x.example/a%2Fb%APPNAME%", "2Fb")},
        {"q=a%20b%20c", Fails("q=a%20b%20c", "20b")},
        // Values are inserted once and not scanned again.
        {"price=%APPPRICE%", Gives("price=100%")},
        {"%APPPRICE%%APPVERSION%", Gives("100%2.0")},
        {"%COMPNAME%", Gives("50% off %APPNAME%")},
        // The first error stops: later variables, good or bad, are not looked at.
        {"%bad% %worse%", Fails("%bad% %worse%", "bad")},
        {"%APPNAME% %bad% %", Fails("%APPNAME% %bad% %", "bad")},
        {"%bad% %APPNAME", Fails("%bad% %APPNAME", "bad")},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Expanded(engine_, c.input), c.expected) << c.input;
        // Scanning must not depend on the mode, so the whole table is run a second time with the
        // same expectations.
        EXPECT_EQ(Expanded(engine_, c.input, ExpansionMode::Test), c.expected) << c.input;
    }
}

TEST_F(Expansion, EachExpansionStartsWithAClearErrorState) {
    // One engine alternates between failing and succeeding, so a flag or error text left over from
    // the call before would show in the next result.
    EXPECT_EQ(Expanded(engine_, "%nope%"), Fails("%nope%", "nope"));
    EXPECT_EQ(Expanded(engine_, "plain"), Gives("plain"));
    EXPECT_EQ(Expanded(engine_, "%nope%"), Fails("%nope%", "nope"));
    EXPECT_EQ(Expanded(engine_, "%APPNAME%"), Gives("My Tool"));
}

// Unlike ExpandText, which returns the input on failure, this returns an empty string. A variable
// may also have an empty value, so callers have to look at the flag to tell the two apart.
TEST_F(Expansion, ExpandVariableTakesTheNameWithoutSigns) {
    EXPECT_EQ(engine_.ExpandVariable("APPVERSION", ExpansionMode::Run), "2.0");
    EXPECT_FALSE(engine_.ExpansionError);
    // The signs count as part of the name here, which makes it unknown; the error text repeats the
    // name just as it was passed.
    EXPECT_EQ(engine_.ExpandVariable("%APPVERSION%", ExpansionMode::Run), "");
    EXPECT_TRUE(engine_.ExpansionError);
    EXPECT_EQ(engine_.ExpansionErrorText, "%APPVERSION%");
    // An empty name is an error too, though its error text is empty and looks like that of a
    // success.
    EXPECT_EQ(engine_.ExpandVariable("", ExpansionMode::Test), "");
    EXPECT_TRUE(engine_.ExpansionError);
    EXPECT_EQ(engine_.ExpansionErrorText, "");
}

// Every variable in the variables window's order, with its description and its value for the sample
// application, company and site (kilobyte sizes, some translations set, a chosen row).
TEST_F(Expansion, EveryVariableHasItsValue) {
    struct Case {
        std::string_view name, description, run;
        std::string_view test = {}; // when it differs from `run`
    };
    std::vector<Case> const cases = {
        {"COMPNAME", "Company Name", "Harbor Light Software"},
        {"COMPURL", "Company URL", "http://www.harborlight.example/"},
        {"COMPMAIL", "Company E-Mail", "sales@harborlight.example"},
        {"CONTNAME", "Contact Name", "Dana Reyes"},
        {"CONTTITLE", "Contact Title", "Lead Developer"},
        {"CONTEMAIL", "Contact E-Mail", "dana@harborlight.example"},
        {"CONTPHONE", "Contact Telephone", "+1 555 0100"},
        {"CONTFAX", "Contact Fax", "+1 555 0101"},
        {"CONTADDR", "Contact Address", "12 Quay Street"},
        {"CONTCITY", "Contact City", "Portland"},
        {"CONTSTATE", "Contact State", "ME"},
        {"CONTZIP", "Contact Zip", "04101"},
        {"CONTCOUNTRY", "Contact Country", "USA"},
        {"APPNAME", "Application Name", "My Tool"},
        {"8PLUS3", "8 character filename", "MYTOOL"},
        {"APPFILENAME", "Application Filename", "mytool20.zip"},
        {"APPVERSION", "Application Version", "2.0"},
        {"APPMONTH", "Application Release Month", "06"},
        {"APPDAY", "Application Release Day", "14"},
        {"APPYEAR", "Application Release Year", "2026"},
        {"APPPLAT", "Application Platform", "win95"},
        {"APPSUBMITBY", "Application Submitted By", "Author"},
        {"APPSIZE32", "32 Bit Application File Size", "1500"},
        {"APPINSTSIZE32", "32 Bit Application Installed Size", "2"},
        {"APPSIZE16", "16 Bit Application File Size", "1"},
        {"APPINSTSIZE16", "16 Bit Application Installed Size", "2"},
        {"APPLOCALPATH", "Full Local Path To File Archive", "C:\\Dist\\mytool20.zip"},
        {"APPPRICE", "Application Price", "$19.95"},
        {"APPSTATUS", "Application Distribution Status ", "SW"},
        {"APPEVAL", "Application Evaluation Period ", "30 days"},
        {"APPEXPDATE", "Application Expiration date", "12/31/2026"},
        {"APPEXPAFTER", "Application Expires After", "30 uses"},
        {"APPREQ", "Application Requirements", "None"},
        {"APPINSTALL", "Application Install/Uninstall Support", "both"},
        {"APPURL", "Application Information URL", "http://www.harborlight.example/mytool/"},
        {"APP32DL1", "32 Bit Application Download URL #1", "http://dl.harborlight.example/mytool20.zip"},
        {"APP32DL2", "32 Bit Application Download URL #2", "ftp://ftp.harborlight.example/mytool16.zip"},
        {"APP32DL3", "32 Bit Application Download URL #3", "ftp://mirror.example/pub/mytool20.zip"},
        {"APP32DL4", "32 Bit Application Download URL #4", ""},
        {"APP16DL1", "16 Bit Application Download URL #1", "http://dl.harborlight.example/mytool16.zip"},
        {"APP16DL2", "16 Bit Application Download URL #2", "ftp://ftp.harborlight.example/mytool16.zip"},
        {"APP16DL3", "16 Bit Application Download URL #3", ""},
        {"APP16DL4", "16 Bit Application Download URL #4", ""},
        {"APPSCREEN", "Application URL to ScreenShot", "http://www.harborlight.example/mytool/shot.gif"},
        {"APPICONGIF", "URL to Application Icon in GIF format",
         "http://www.harborlight.example/mytool/icon.gif"},
        {"APPICONICO", "URL to Application Icon in ICO format",
         "http://www.harborlight.example/mytool/icon.ico"},
        {"APPSHORTDESC", "Application short Description", "Batch renamer for photo folders"},
        {"APPLONGDESC", "Application Long Description",
         "Renames whole folders of photos.\r\nUndo included.\r\n"},
        {"APPNOTES", "Application Notes to Reviewer", "Thanks for looking.\r\n"},
        {"SITENAME", "Name of site submitting to.", "Arcade Archive"},
        {"SITECAT1", "Data for Site category #1", "10"},
        {"SITECAT2", "Data for Site category #2", "Kids", "Adults"},
        {"CURDATE", "Current Date", "05.03.2026"},
        {"CURDATE_DAY", "Current Day", "5"},
        {"CURDATE_MONTH", "Current Month Num", "3"},
        {"CURDATE_YEAR", "Current Year", "2026"},
        {"CURTIME", "Current Time", "09:07:02"},
        {"CURTIME_HRS", "Current Hours(2400)", "9"},
        {"CURTIME_MIN", "Current Minute", "7"},
        {"BHSID", "ID# For Beverly Hills Software", "HLS-0042"},
        {"FBBSDESC", "8X3 File Name (.Zip) with Short Description",
         "MYTOOL.zip      Batch renamer for photo folders"},
        {"PADURL", "Application PAD File URL", "http://www.harborlight.example/mytool/pad.xml"},
        {"LICENSE", "Application Licence", "MIT"},
        {"TAGS", "Application Tags", "photo, rename"},
    };
    ASSERT_EQ(cases.size(), kVariables.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto const& c = cases[i];
        EXPECT_EQ(kVariables[i].name, c.name) << "position " << i;
        EXPECT_EQ(kVariables[i].description, c.description) << c.name;

        std::string const variable = "%" + std::string(c.name) + "%";
        EXPECT_EQ(Expanded(engine_, variable), Gives(c.run)) << c.name;
        EXPECT_EQ(engine_.ExpandVariable(c.name, ExpansionMode::Run), c.run) << c.name;
        EXPECT_FALSE(engine_.ExpansionError) << c.name;
        std::string_view const test = c.test.empty() ? c.run : c.test;
        EXPECT_EQ(Expanded(engine_, variable, ExpansionMode::Test), Gives(test)) << c.name;
        // The same inside a longer text: the value replaces exactly the variable.
        EXPECT_EQ(Expanded(engine_, "<" + variable + ">"), Gives("<" + std::string(c.run) + ">")) << c.name;
    }
}

TEST_F(Expansion, NothingLoadedGivesEmptyValues) {
    // Removes the records, the row callback and the clock from the engine's sources at once. A
    // missing source has to count as an empty value and not as an error.
    engine_.sources = {};
    engine_.site = SiteDefinition{};
    for (auto const* name : {"%COMPNAME%", "%CONTNAME%", "%APPNAME%", "%APPVERSION%", "%APPLONGDESC%",
                             "%APP32DL1%", "%BHSID%", "%SITENAME%"}) {
        EXPECT_EQ(Expanded(engine_, name), Gives("")) << name;
    }
    // The suffix and the padding do not come from a record, so they remain: ".zip" and 12 spaces
    // make the 16 columns.
    EXPECT_EQ(Expanded(engine_, "%FBBSDESC%"), Gives(".zip            "));
}

// Walks each pair of fields through three states: 32-bit empty, both set, and 16-bit empty. The
// fallback works in one direction, so the last state leaves the 16-bit variable empty.
TEST_F(Expansion, ThirtyTwoBitValuesFallBackToSixteenBitOnesButNotTheOtherWayRound) {
    struct Field {
        std::string_view variable32, variable16;
        // Pointers to members let one loop write to a different pair of record fields for each
        // row.
        std::string AppRecord::*field32;
        std::string AppRecord::*field16;
    };
    std::vector<Field> const fields = {
        {"%APP32DL1%", "%APP16DL1%", &AppRecord::dl1_32, &AppRecord::dl1_16},
        {"%APP32DL2%", "%APP16DL2%", &AppRecord::dl2_32, &AppRecord::dl2_16},
        {"%APP32DL3%", "%APP16DL3%", &AppRecord::dl3_32, &AppRecord::dl3_16},
        {"%APP32DL4%", "%APP16DL4%", &AppRecord::dl4_32, &AppRecord::dl4_16},
        {"%APPSIZE32%", "%APPSIZE16%", &AppRecord::bytesize32, &AppRecord::bytesize16},
        {"%APPINSTSIZE32%", "%APPINSTSIZE16%", &AppRecord::instsize32, &AppRecord::instsize16},
    };
    // In the other formats a size is converted and "16" would not come back as "16", which would
    // hide which field was read.
    engine_.site.BYTE_FORMAT = 1; // sizes as stored, so every field reads back as written
    for (auto const& f : fields) {
        app_.*f.field32 = "";
        app_.*f.field16 = "16";
        EXPECT_EQ(Expanded(engine_, f.variable32), Gives("16")) << f.variable32;
        EXPECT_EQ(Expanded(engine_, f.variable16), Gives("16")) << f.variable16;

        // Both are filled with different texts now, so each variable has to return its own field;
        // a fallback that won over a present value would show as "16".
        app_.*f.field32 = "32";
        EXPECT_EQ(Expanded(engine_, f.variable32), Gives("32")) << f.variable32;
        EXPECT_EQ(Expanded(engine_, f.variable16), Gives("16")) << f.variable16;

        // Only the 32-bit field is filled from here on.
        app_.*f.field16 = "";
        EXPECT_EQ(Expanded(engine_, f.variable32), Gives("32")) << f.variable32;
        EXPECT_EQ(Expanded(engine_, f.variable16), Gives("")) << f.variable16;
    }
    // In kilobytes: an empty 32-bit size and a 16-bit size of 2048 bytes.
    engine_.site.BYTE_FORMAT = 2;
    app_.bytesize32 = "";
    app_.bytesize16 = "2048";
    EXPECT_EQ(Expanded(engine_, "%APPSIZE32%"), Gives("2"));
}

TEST_F(Expansion, ListValuesAreSentAsTheSitesTranslations) {
    struct Case {
        std::string AppRecord::*field;
        std::string_view variable, value, key;
    };
    // Each row ties a record field and one of its list values to the key of the translation to be
    // sent. Note the crossing names: diststatus feeds APPSUBMITBY, and status feeds APPSTATUS.
    std::vector<Case> const cases = {
        {&AppRecord::platforms, "%APPPLAT%", "Windows 3.1", "MUF_Windows31"},
        {&AppRecord::platforms, "%APPPLAT%", "Windows 95/98", "MUF_Windows95"},
        {&AppRecord::platforms, "%APPPLAT%", "Windows NT", "MUF_WindowsNT"},
        {&AppRecord::platforms, "%APPPLAT%", "Windows 95/98 and NT", "MUF_Windows95NT"},
        {&AppRecord::diststatus, "%APPSUBMITBY%", "Author", "MUF_Author"},
        {&AppRecord::diststatus, "%APPSUBMITBY%", "Distributor", "MUF_Distributor"},
        {&AppRecord::diststatus, "%APPSUBMITBY%", "Dealer", "MUF_Dealer"},
        {&AppRecord::diststatus, "%APPSUBMITBY%", "User", "MUF_User"},
        {&AppRecord::status, "%APPSTATUS%", "Feature Limit Demo", "MUF_FeatureLimitDemo"},
        {&AppRecord::status, "%APPSTATUS%", "Time Limit Demo", "MUF_TimeLimitDemo"},
        {&AppRecord::status, "%APPSTATUS%", "Public Domain", "MUF_PublicDomain"},
        {&AppRecord::status, "%APPSTATUS%", "Freeware", "MUF_Freeware"},
        {&AppRecord::status, "%APPSTATUS%", "Shareware", "MUF_Shareware"},
        {&AppRecord::status, "%APPSTATUS%", "Beta", "MUF_Beta"},
        {&AppRecord::installer, "%APPINSTALL%", "No Install Feature", "MUF_NoInstallFeature"},
        {&AppRecord::installer, "%APPINSTALL%", "Install Feature Only", "MUF_InstallFeatureOnly"},
        {&AppRecord::installer, "%APPINSTALL%", "Uninstall Feature Only", "MUF_UnInstallFeatureOnly"},
        {&AppRecord::installer, "%APPINSTALL%", "Install/Uninstall", "MUF_InstallUninstall"},
    };
    for (auto const& c : cases) {
        // Every other key holds a different text, so a lookup under the wrong key shows.
        for (std::size_t i = 0; i < kTranslations; ++i) {
            // Refilled for each row, which also wipes out the translation that the previous row
            // set.
            engine_.site.translations[i] = "wrong " + std::string(kTranslationKeys[i].key);
        }
        app_.*c.field = std::string(c.value);
        test::Translate(engine_.site, c.key, "sent " + std::string(c.key));
        EXPECT_EQ(Expanded(engine_, c.variable), Gives("sent " + std::string(c.key))) << c.value;

        // An empty translation means none: the list value goes out as it is stored.
        test::Translate(engine_.site, c.key, "");
        EXPECT_EQ(Expanded(engine_, c.variable), Gives(c.value)) << c.value;

        // Compared exactly: another letter case is no list value.
        test::Translate(engine_.site, c.key, "sent");
        std::string lower(c.value);
        for (auto& ch : lower) {
            // The inner cast is needed because std::tolower is undefined for negative values,
            // which a plain char may hold.
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        app_.*c.field = lower;
        EXPECT_EQ(Expanded(engine_, c.variable), Gives(lower)) << c.value;
    }
    // A value that is not in the list at all is sent as it is, and an empty one stays empty;
    // neither is an error.
    app_.platforms = "Windows 2000";
    EXPECT_EQ(Expanded(engine_, "%APPPLAT%"), Gives("Windows 2000"));
    app_.status = "";
    EXPECT_EQ(Expanded(engine_, "%APPSTATUS%"), Gives(""));
}

TEST_F(Expansion, DefaultTranslationsSendTheOldPlatformNames) {
    // Replaces the fixture's translations, so the result depends on the built-in defaults alone.
    // Those shorten "Windows 95/98" to "Windows 95" and keep the other two plain names.
    engine_.site.translations = SiteDefinition::DefaultTranslations();
    struct Case {
        std::string_view platform, sent;
    };
    for (auto const& c :
         {Case{"Windows 3.1", "Windows 3.1"}, Case{"Windows 95/98", "Windows 95"},
          Case{"Windows NT", "Windows NT"}, Case{"Windows 95/98 and NT", "Windows 95 and NT"}}) {
        app_.platforms = std::string(c.platform);
        EXPECT_EQ(Expanded(engine_, "%APPPLAT%"), Gives(c.sent)) << c.platform;
    }
}

TEST_F(Expansion, SizesInEachByteFormat) {
    struct Case {
        std::string_view bytes, as_bytes, kilobytes, megabytes;
    };
    // For 1536000 bytes the kilobytes are 1536000 / 1024 = 1500, and the megabytes 1536000 /
    // 1048576 = 1.4648, shown as 1.46. Kilobytes drop the fraction, as 1025 gives 1, but do not go
    // below 1, so 512 and an empty size give 1 too. Megabytes that come to nothing read "0.00",
    // while 100 and 1.5 carry no extra zeros. Text that is no number, such as "12 MB", goes out as
    // stored in bytes and is otherwise treated like an empty size.
    std::vector<Case> const cases = {
        {"1536000", "1536000", "1500", "1.46"},
        {"512", "512", "1", "0.00"},
        {"104857600", "104857600", "102400", "100"},
        {"", "", "1", "0.00"},
        {"1024", "1024", "1", "0.00"},
        {"1025", "1025", "1", "0.00"},
        {"2048", "2048", "2", "0.00"},
        {"1572864", "1572864", "1536", "1.5"},
        {"12 MB", "12 MB", "1", "0.00"},
    };
    for (auto const& c : cases) {
        // The same size goes into all four fields, so one expected value serves the four variables
        // and a conversion missing from one of them shows in the joined text.
        app_.bytesize32 = std::string(c.bytes);
        app_.bytesize16 = std::string(c.bytes);
        app_.instsize32 = std::string(c.bytes);
        app_.instsize16 = std::string(c.bytes);
        using Format = std::pair<int, std::string_view>;
        for (auto const& [format, expected] :
             {Format{1, c.as_bytes}, Format{2, c.kilobytes}, Format{3, c.megabytes}}) {
            engine_.site.BYTE_FORMAT = format;
            std::string const all = std::string(expected) + "|" + std::string(expected) + "|" +
                                    std::string(expected) + "|" + std::string(expected);
            EXPECT_EQ(Expanded(engine_, "%APPSIZE32%|%APPSIZE16%|%APPINSTSIZE32%|%APPINSTSIZE16%"),
                      Gives(all))
                << "'" << c.bytes << "' in format " << format;
        }
    }
}

TEST_F(Expansion, CategoriesInRunModeComeFromTheChosenRow) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool used;
        // No value means that no row is chosen, which differs from a row whose cell is empty even
        // though both end in the same error.
        std::optional<RowCategories> row;
        Outcome expected; // of "cat=%SITECAT1%"
    };
    std::vector<std::string> const arcade = {"10\">Arcade Games", "11\">Games"};
    // Two outcomes carry %UNKNOWN% and must not be mixed up. With an empty list or the flag off it
    // is sent as the value and there is no error. With a usable list but no label it is the error
    // text. The row "flag off, no row" fixes the order: list and flag are looked at before the
    // row, so a missing row is no error there.
    std::vector<Case> const cases = {
        {"empty list", {}, true, RowCategories{"Games", ""}, Gives("cat=%UNKNOWN%")},
        {"flag off", arcade, false, RowCategories{"Games", ""}, Gives("cat=%UNKNOWN%")},
        {"flag off, no row", arcade, false, std::nullopt, Gives("cat=%UNKNOWN%")},
        {"first line containing the label", arcade, true, RowCategories{"Games", ""}, Gives("cat=10")},
        {"whole label", arcade, true, RowCategories{"Arcade Games", ""}, Gives("cat=10")},
        {"second line only", arcade, true, RowCategories{"11\">Ga", ""}, Gives("cat=11")},
        {"case-sensitive", arcade, true, RowCategories{"games", ""}, Gives("cat=games")},
        {"not set", arcade, true, RowCategories{"NOT SET!", ""}, Gives("cat=NOT SET!")},
        {"not available", arcade, true, RowCategories{"N/A", ""}, Gives("cat=N/A")},
        {"plain labels",
         {"Games", "Utilities"},
         true,
         RowCategories{"Utilities", ""},
         Gives("cat=Utilities")},
        {"no label chosen", arcade, true, RowCategories{"", "Kids"}, Fails("cat=%SITECAT1%", "%UNKNOWN%")},
        {"no row", arcade, true, std::nullopt, Fails("cat=%SITECAT1%", "%UNKNOWN%")},
    };
    for (auto const& c : cases) {
        engine_.site.Categories1 = c.lines;
        engine_.site.USE_CAT1 = c.used;
        row_ = c.row;
        EXPECT_EQ(Expanded(engine_, "cat=%SITECAT1%"), c.expected) << c.what;

        // The second category reads its own list, flag and cell.
        engine_.site.Categories2 = c.lines;
        engine_.site.USE_CAT2 = c.used;
        // A decoy: the first category is now switched on with a different list, so reading the
        // wrong list or flag for the second category would send something else.
        engine_.site.Categories1 = {"99\">Other"};
        engine_.site.USE_CAT1 = true;
        // Moves the label into the second cell, so the first cell no longer holds it. The check is
        // needed because some cases have no row, and the row is set afresh in the next round, so
        // the swap does not carry over.
        if (row_) {
            std::swap(row_->category1, row_->category2);
        }
        // A failed expansion returns its input, which names the other variable this time, so the
        // expected text has to be adapted; a successful one is the same for both.
        Outcome second = c.expected;
        if (second.error) {
            second.text = "cat=%SITECAT2%";
        }
        EXPECT_EQ(Expanded(engine_, "cat=%SITECAT2%"), second) << c.what << " (second)";
    }
}

TEST_F(Expansion, NoRowCallbackIsNoRow) {
    // Without a callback there is nobody to ask for a row, and the result is the same as for a
    // callback that has none.
    engine_.sources.row = nullptr;
    EXPECT_EQ(Expanded(engine_, "%SITECAT1%"), Fails("%SITECAT1%", "%UNKNOWN%"));
    // With the category switched off the row is not needed, so its absence stops being an error.
    engine_.site.USE_CAT1 = false;
    EXPECT_EQ(Expanded(engine_, "%SITECAT1%"), Gives("%UNKNOWN%"));
}

TEST_F(Expansion, CategoriesInTestModeAreTheFirstLinesValue) {
    // Leaves Run mode with nothing to go on, so a value found below must come from the list
    // itself.
    row_ = std::nullopt; // the run's row plays no part
    struct Case {
        std::vector<std::string> lines;
        bool used;
        Outcome expected;
    };
    // Test mode ignores the flag: the first line gives 10 whether the category is used or not, and
    // a line without the "> mark is sent whole. An empty list is an error here, whereas Run mode
    // sends %UNKNOWN% for it without one.
    std::vector<Case> const cases = {
        {{"10\">Arcade Games", "11\">Games"}, true, Gives("10")},
        {{"10\">Arcade Games", "11\">Games"}, false, Gives("10")},
        {{"Adults", "Kids"}, true, Gives("Adults")},
        {{}, true, Fails("%SITECAT1%", "%UNKNOWN%")},
        {{}, false, Fails("%SITECAT1%", "%UNKNOWN%")},
    };
    for (auto const& c : cases) {
        engine_.site.Categories1 = c.lines;
        engine_.site.USE_CAT1 = c.used;
        EXPECT_EQ(Expanded(engine_, "%SITECAT1%", ExpansionMode::Test), c.expected)
            << testing::PrintToString(c.lines);
        engine_.site.Categories2 = c.lines;
        engine_.site.USE_CAT2 = c.used;
        // As in the Run mode test, a failing outcome has to name the second variable in its
        // returned text.
        Outcome second = c.expected;
        if (second.error) {
            second.text = "%SITECAT2%";
        }
        EXPECT_EQ(Expanded(engine_, "%SITECAT2%", ExpansionMode::Test), second)
            << testing::PrintToString(c.lines);
    }
}

// The 16 columns include ".zip", so 12 are left for the name. "MYAPP.zip" has 9 characters and
// gets 7 spaces.
TEST_F(Expansion, FileListingLinePadsTheNameToSixteen) {
    struct Case {
        std::string_view name, desc, line;
    };
    // A name of 11 letters leaves one space, 12 letters leave none, and a longer name is neither
    // cut nor given a separator, so the description follows directly. Three characters with two
    // accents take 5 bytes but still count as 3, which gives 3 + 4 = 7 and 9 spaces.
    std::vector<Case> const cases = {
        {"MYAPP", "Does things", "MYAPP.zip       Does things"},
        {"MYAPP", "", "MYAPP.zip       "},
        {"ABCDEFGHIJK", "x", "ABCDEFGHIJK.zip x"},
        {"ABCDEFGHIJKL", "x", "ABCDEFGHIJKL.zipx"},
        {"ABCDEFGHIJKLMNOP", "x", "ABCDEFGHIJKLMNOP.zipx"},
        {"", "x", ".zip            x"},
        // Padded by characters, not bytes: "É" is two bytes in memory.
        {"\xC3\x89T\xC3\x89", "x", "\xC3\x89T\xC3\x89.zip         x"},
        {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89", "x",
         "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89.zip      x"},
    };
    for (auto const& c : cases) {
        app_.char8name = std::string(c.name);
        app_.shortdesc = std::string(c.desc);
        EXPECT_EQ(Expanded(engine_, "%FBBSDESC%"), Gives(c.line)) << c.name;
    }
}

// The combined date and time are padded to two digits and put the day first, while the single
// parts are plain numbers: 5 March gives "05.03.2026" but "5" and "3".
TEST_F(Expansion, DateAndTimeComeFromTheInjectedClock) {
    struct Case {
        LocalDateTime now;
        std::string_view expected;
    };
    // The second case has two digits in each part below the year, the third has midnight, where
    // the hour must be "0" and not 12 or empty. Day and month differ in the first two, so swapping
    // them would be seen.
    std::vector<Case> const cases = {
        {{2026, 3, 5, 9, 7, 2, 5}, "05.03.2026|5|3|2026|09:07:02|9|7"},
        {{1999, 12, 31, 23, 59, 59, 999}, "31.12.1999|31|12|1999|23:59:59|23|59"},
        {{2030, 1, 1, 0, 0, 0, 0}, "01.01.2030|1|1|2030|00:00:00|0|0"},
    };
    for (auto const& c : cases) {
        // Set after the engine was built, so the engine has to ask the clock at each expansion and
        // may not keep an earlier time.
        clock_.now = c.now;
        EXPECT_EQ(Expanded(engine_,
                           "%CURDATE%|%CURDATE_DAY%|%CURDATE_MONTH%|%CURDATE_YEAR%|%CURTIME%|%CURTIME_HRS%|"
                           "%CURTIME_MIN%"),
                  Gives(c.expected));
    }
}

} // namespace
} // namespace postrix
