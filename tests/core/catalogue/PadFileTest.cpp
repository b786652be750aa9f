#include "core/catalogue/PadFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace postrix {
namespace {

// A PAD file around `body` (the sections below the root).
std::string Pad(const std::string& body,
                const std::string& declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)") {
    // The body is pasted in as it stands, so a test can put broken markup or raw bytes in it. With
    // an empty declaration the file starts with a line break and then the root element.
    return declaration + "\n<XML_DIZ_INFO>\n" + body + "\n</XML_DIZ_INFO>\n";
}

// For input that must be readable: a failure is recorded and the caller goes on with an empty
// document. Tests that look at repairs or errors call ReadPad themselves, since this drops both.
PadDocument Read(const std::string& bytes) {
    PadReadResult result = ReadPad(bytes);
    EXPECT_TRUE(result.document) << result.error;
    return result.document.value_or(PadDocument{});
}

// Records every rule of the format accepts, with each field PAD has a place for filled.
PadRecords ValidRecords() {
    // These values must pass CheckPad for both versions. The rules test changes a copy for each
    // row and puts whatever is reported down to that change.
    PadRecords r;
    r.appName = "Acme Zipper";
    r.companyName = "Acme Tools";
    r.app.padurl = "http://acme.example.com/pad.xml";
    AppRecord& a = r.app;
    a.version = "2.1.3";
    // Two digits, because a single one is written with a leading zero: "7" would go out as "07"
    // and no longer compare equal after a round trip.
    a.day = "05";
    a.month = "11";
    a.year = "24";
    a.price = "19.95";
    a.status = "Shareware";
    a.installer = "Install/Uninstall";
    a.platforms = "Windows 95/98 and NT";
    a.bytesize32 = "1048576";
    a.eval = "30 days, then a reminder";
    a.expireafter = "30";
    a.expiredate = "31-12-2025";
    a.shortdesc = "Packs files into small archives";
    // The empty entry is a blank line between paragraphs and must survive a round trip, as must
    // the "&", which has to be escaped in the XML.
    a.longdesc = {"Acme Zipper packs files.", "", "It is fast: 10 MB/s & more."};
    a.appurl = "http://acme.example.com/zipper.html";
    a.screenshot = "http://acme.example.com/shot.png";
    a.URLGifEdit = "http://acme.example.com/icon.gif";
    a.dl1_32 = "http://acme.example.com/zipper.zip";
    a.dl2_32 = "ftp://ftp.acme.example.com/zipper.exe";
    a.dl3_32 = "http://mirror.example.org/zipper.zip";
    a.dl4_32 = "http://mirror2.example.org/zipper.zip";
    CompanyRecord& c = r.company;
    c.conaddr = "12 Main St.";
    c.concity = "Springfield";
    c.constate = "IL";
    c.conzip = "62701";
    c.concountry = "USA";
    c.pubpage = "http://acme.example.com";
    // PAD keeps first and last names in separate elements, so a name of three words shows that
    // splitting and joining it again loses nothing.
    c.conname = "Jane van Dyke";
    c.conmail = "jane@acme.example.com";
    c.pubmail = "sales@acme.example.com";
    c.conphone = "+1 555 010 2030";
    c.confax = "555-010-2031";
    return r;
}

TEST(PadFile, ReadsTheShapeOfEachVersion) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string version;
        // Only the paths listed here are looked up, so other fields in the document do not make a
        // row fail.
        std::vector<PadField> expected;
    };
    for (auto const& c : {
             // Paths leave out the root element, and the version is checked on its own as a member
             // of the document. The last row also shows that a CR LF inside a description arrives
             // as a single "\n", and that this is not reported as a repair.
             Case{"2.01",
                  Pad("<MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>2.01</MASTER_PAD_VERSION></"
                      "MASTER_PAD_VERSION_INFO>"
                      "<Company_Info><Company_Name>Old Soft</Company_Name></Company_Info>"
                      "<Program_Info><Program_Name>Old Tool</Program_Name>"
                      "<Program_Specific_Category>Utilities</Program_Specific_Category>"
                      "<File_Info><File_Size_Bytes>2048</File_Size_Bytes></File_Info></Program_Info>"),
                  "2.01",
                  {{"Company_Info/Company_Name", "Old Soft"},
                   {"Program_Info/Program_Name", "Old Tool"},
                   {"Program_Info/Program_Specific_Category", "Utilities"},
                   {"Program_Info/File_Info/File_Size_Bytes", "2048"}}},
             Case{
                 "3.11",
                 Pad("  <MASTER_PAD_VERSION_INFO>\n    <MASTER_PAD_VERSION>3.11</MASTER_PAD_VERSION>\n"
                     "  </MASTER_PAD_VERSION_INFO>\n  <Program_Info>\n    <Program_Name>Tool</Program_Name>\n"
                     "  </Program_Info>\n  <Web_Info><Application_URLs>"
                     "<Application_XML_File_URL>http://a.example.com/pad.xml</Application_XML_File_URL>"
                     "</Application_URLs></Web_Info>"),
                 "3.11",
                 {{"Program_Info/Program_Name", "Tool"},
                  {"Web_Info/Application_URLs/Application_XML_File_URL", "http://a.example.com/pad.xml"}}},
             Case{"4.0",
                  Pad("<MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>4.0</MASTER_PAD_VERSION></"
                      "MASTER_PAD_VERSION_INFO>"
                      "<Program_Descriptions><English><Char_Desc_2000>Line one\r\nLine two</Char_Desc_2000>"
                      "</English></Program_Descriptions>"),
                  "4.0",
                  {{"Program_Descriptions/English/Char_Desc_2000", "Line one\nLine two"}}},
         }) {
        PadReadResult const result = ReadPad(c.bytes);
        ASSERT_TRUE(result.document) << c.name << ": " << result.error;
        EXPECT_EQ(result.document->version, c.version) << c.name;
        // The message is only evaluated when the check fails, which means the list is not empty,
        // so front() has an element to return.
        EXPECT_TRUE(result.repairs.empty()) << c.name << ": " << result.repairs.front();
        for (PadField const& field : c.expected) {
            EXPECT_EQ(result.document->value(field.path), field.value) << c.name << " " << field.path;
        }
    }
}

TEST(PadFile, RepairsWhatRealFilesGetWrongAndSaysSo) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string path, value;
        std::string repair; // the start of the one repair expected, or empty for none
    };
    std::string const latin1 = R"(<?xml version="1.0" encoding="windows-1252"?>)";
    for (auto const& c : {
             Case{"raw ampersand",
                  Pad("<Program_Info><Program_Category_Class>Business::Accounting & Finance"
                      "</Program_Category_Class></Program_Info>"),
                  "Program_Info/Program_Category_Class", "Business::Accounting & Finance",
                  "escaped 1 \"&\" that started no entity"},
             Case{"raw ampersand before a semicolon",
                  Pad("<Program_Info><Program_Name>Save & load; fast</Program_Name></Program_Info>"),
                  "Program_Info/Program_Name", "Save & load; fast", "escaped 1 \"&\" that started no entity"},
             Case{"entities stay entities",
                  Pad("<Program_Info><Program_Name>A &amp; B &#233;&#x41;</Program_Name></Program_Info>"),
                  "Program_Info/Program_Name",
                  "A & B \xC3\xA9"
                  "A",
                  ""},
             Case{"ampersand in a comment",
                  Pad("<!-- R&D --><Program_Info><Program_Name>R&amp;D</Program_Name></Program_Info>"),
                  "Program_Info/Program_Name", "R&D", ""},
             Case{"ampersand in CDATA",
                  Pad("<Program_Info><Program_Name><![CDATA[a & b]]></Program_Name></Program_Info>"),
                  "Program_Info/Program_Name", "a & b", ""},
             Case{"UTF-8 declared over Windows-1252 bytes",
                  Pad("<Company_Info><City_Town>M\xFCnchen \x80</City_Town></Company_Info>"),
                  "Company_Info/City_Town", "M\xC3\xBCnchen \xE2\x82\xAC",
                  "the file says it is utf-8 but its bytes are not: read as Windows-1252"},
             Case{"no declaration over Windows-1252 bytes",
                  Pad("<Company_Info><City_Town>K\xF6ln</City_Town></Company_Info>", ""),
                  "Company_Info/City_Town", "K\xC3\xB6ln", "the file says it is utf-8 but its bytes are not"},
             Case{"Windows-1252 declared and true",
                  Pad("<Company_Info><City_Town>Z\xFCrich</City_Town></Company_Info>", latin1),
                  "Company_Info/City_Town", "Z\xC3\xBCrich", ""},
             // Declared Latin-1 is believed even where the bytes would pass for UTF-8.
             Case{"ISO-8859-1 declared over bytes that look like UTF-8",
                  Pad("<Company_Info><City_Town>Caf\xC3\xA9</City_Town></Company_Info>",
                      R"(<?xml version='1.0' encoding='ISO-8859-1'?>)"),
                  "Company_Info/City_Town", "Caf\xC3\x83\xC2\xA9", ""},
             Case{"space and line breaks around a value",
                  Pad("<Program_Info><Program_Name>\n      Tool Box  \n   </Program_Name></Program_Info>"),
                  "Program_Info/Program_Name", "Tool Box", "trimmed the space around 1 values"},
             Case{"byte-order mark",
                  "\xEF\xBB\xBF" + Pad("<Program_Info><Program_Name>X</Program_Name></Program_Info>"),
                  "Program_Info/Program_Name", "X", ""},
         }) {
        PadReadResult const result = ReadPad(c.bytes);
        ASSERT_TRUE(result.document) << c.name << ": " << result.error;
        EXPECT_EQ(result.document->value(c.path), c.value) << c.name;
        if (c.repair.empty()) {
            EXPECT_TRUE(result.repairs.empty()) << c.name;
        } else {
            ASSERT_EQ(result.repairs.size(), 1u) << c.name;
            EXPECT_EQ(result.repairs[0].rfind(c.repair, 0), 0u) << c.name << ": " << result.repairs[0];
        }
    }
}

TEST(PadFile, EveryNameOfASingleByteEncodingIsBelievedOverBytesThatLookLikeUtf8) {
    for (const char* name : {"windows-1252", "Windows-1252", "cp1252", "iso-8859-1", "iso8859-1", "latin1",
                             "latin-1", "us-ascii", "ascii"}) {
        PadReadResult const result =
            ReadPad(Pad("<Company_Info><City_Town>Caf\xC3\xA9</City_Town></Company_Info>",
                        std::string(R"(<?xml version="1.0" encoding=")") + name + "\"?>"));
        ASSERT_TRUE(result.document) << name << ": " << result.error;
        EXPECT_EQ(result.document->value("Company_Info/City_Town"), "Caf\xC3\x83\xC2\xA9") << name;
        EXPECT_TRUE(result.repairs.empty()) << name;
    }
}

TEST(PadFile, CharacterReferencesAreTheirCharactersAndBrokenOnesStayText) {
    struct Case {
        std::string reference; // between "a" and "b" in a program name
        std::string read;      // what stands there after reading
        bool escaped;          // its "&" was escaped as one that starts no reference
    };
    for (auto const& c : {
             Case{"&#9;", "\t", false},
             Case{"&#65;", "A", false},
             Case{"&#233;", "\xC3\xA9", false},
             Case{"&#0065;", "A", false},
             Case{"&#128512;", "\xF0\x9F\x98\x80", false},
             Case{"&#x9;", "\t", false},
             Case{"&#x41;", "A", false},
             Case{"&#xe9;", "\xC3\xA9", false},
             Case{"&#x1F600;", "\xF0\x9F\x98\x80", false},
             Case{"&#;", "&#;", true},
             Case{"&#x;", "&#x;", true},
             Case{"&#12a;", "&#12a;", true},
             Case{"&#xG1;", "&#xG1;", true},
             Case{"&# 65;", "&# 65;", true},
             Case{"&#65", "&#65", true},
         }) {
        PadReadResult const result =
            ReadPad(Pad("<Program_Info><Program_Name>a" + c.reference + "b</Program_Name></Program_Info>"));
        ASSERT_TRUE(result.document) << c.reference << ": " << result.error;
        EXPECT_EQ(result.document->value("Program_Info/Program_Name"), "a" + c.read + "b") << c.reference;
        EXPECT_EQ(result.repairs, c.escaped
                                      ? std::vector<std::string>{"escaped 1 \"&\" that started no entity"}
                                      : std::vector<std::string>{})
            << c.reference;
    }
}

TEST(PadFile, EmptyElementsAreAbsentAndUnknownSectionsAreListedNotImported) {
    // Covers three ways of being empty: an open and close pair with nothing between, a
    // self-closing tag, and a value of spaces only. Affiliates appears twice, with another unknown
    // section in between.
    PadDocument const doc =
        Read(Pad("<Program_Info><Program_Name>Tool</Program_Name><Program_Version></Program_Version>"
                 "<Program_Cost_Dollars/><Program_Type>  </Program_Type></Program_Info>"
                 "<Affiliates><Affiliates_FORM>Y</Affiliates_FORM>"
                 "<Affiliates_Regnow_Vendor_ID>12</Affiliates_Regnow_Vendor_ID></Affiliates>"
                 "<Press_Release><Press_Release>News</Press_Release></Press_Release>"
                 "<Affiliates><More>1</More></Affiliates>"));
    // The five are Program_Name, Affiliates_FORM, Affiliates_Regnow_Vendor_ID, the inner
    // Press_Release and More. The three empty elements add nothing.
    EXPECT_EQ(doc.fields.size(), 5u); // the name and the three values of the two unknown sections
    // A repeated section is named once, at the place where it first appeared.
    EXPECT_EQ(doc.unknownSections, (std::vector<std::string>{"Affiliates", "Press_Release"}));

    PadRecords base;
    // PadToRecords starts from the base it is given and overwrites only what the document fills,
    // which is how an update keeps stored values.
    base.app.version = "1.0";
    PadImport const imported = PadToRecords(doc, base);
    EXPECT_EQ(imported.records.app.version, "1.0") << "an empty element leaves the field alone";
    EXPECT_EQ(imported.records.appName, "Tool");
    // One line, for the program name: neither the empty elements nor the values in unknown
    // sections get a line in the summary.
    ASSERT_EQ(imported.summary.size(), 1u) << DescribePadLine(imported.summary.back());
    EXPECT_EQ(DescribePadLine(imported.summary[0]), "Program_Info/Program_Name -> AppName: \"Tool\"");
}

TEST(PadFile, WhatIsNotPadIsRefusedWithAClearError) {
    struct Case {
        std::string bytes;
        std::string error; // its start
    };
    for (auto const& c : {
             // Input that does not parse and input that parses but has another root element get
             // different errors. The HTML row belongs to the first kind because its p element is
             // never closed, the RSS row to the second.
             Case{"", "not XML at all: the file is empty"},
             Case{"  \r\n", "not XML at all: the file is empty"},
             Case{"<html><body><p>Download</body>", "not XML at all: "},
             Case{"PK\x03\x04\x14\x00 binary", "not XML at all: "},
             Case{"<?xml version=\"1.0\"?><rss version=\"2.0\"><channel/></rss>",
                  "not a PAD file: root element is rss"},
             Case{"<XML_DIZ_INFO><Program_Info>& broken", "not XML at all: "},
         }) {
        PadReadResult const result = ReadPad(c.bytes);
        EXPECT_FALSE(result.document) << c.bytes;
        // The last row holds a stray "&", which is mended in a readable file, but a refused file
        // reports no repairs at all.
        EXPECT_TRUE(result.repairs.empty()) << c.bytes;
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.bytes << " gave " << result.error;
    }
}

TEST(PadFile, MapsValuesOntoTheRecordsLists) {
    using Get = std::function<std::string(const PadRecords&)>;
    Get const platform = [](const PadRecords& r) { return r.app.platforms; };
    Get const status = [](const PadRecords& r) { return r.app.status; };
    struct Case {
        std::vector<PadField> fields;
        Get get;
        std::string expected;
        PadNote note; // of the line that fills the field, or NoPlace for the first field when nothing does
    };
    std::string const os = "Program_Info/Program_OS_Support";
    std::string const type = "Program_Info/Program_Type";
    for (auto const& c : std::vector<Case>{
             {{{os, "Win7 x64,Linux"}}, platform, "Windows NT", PadNote::Mapped},
             {{{os, "Win98,WinXP,Mac OS X"}}, platform, "Windows 95/98 and NT", PadNote::Mapped},
             {{{os, "Win95"}}, platform, "Windows 95/98", PadNote::Mapped},
             {{{os, "Windows 3.1x"}}, platform, "Windows 3.1", PadNote::Mapped},
             {{{os, "WinMobile,Linux,Mac OS X"}}, platform, "", PadNote::NoPlace},
             {{{os, "Windows CE"}}, platform, "", PadNote::NoPlace},
             {{{os, "Windows Phone 8,Windows Mobile 6"}}, platform, "", PadNote::NoPlace},
             {{{os, "WinCE, Win Phone,Pocket PC"}}, platform, "", PadNote::NoPlace},
             {{{os, "Linux,Mac OS X,Android,iOS"}}, platform, "", PadNote::NoPlace},
             {{{os, "Windows CE,Win98"}}, platform, "Windows 95/98", PadNote::Mapped},
             {{{type, "Shareware"}}, status, "Shareware", PadNote::Imported},
             {{{type, "Freeware"}}, status, "Freeware", PadNote::Imported},
             {{{type, "Open Source"}}, status, "Freeware", PadNote::Mapped},
             {{{type, "Commercial"}}, status, "Shareware", PadNote::Mapped},
             {{{type, "Demo"}, {"Program_Info/Expire_Info/Has_Expire_Info", "Y"}},
              status,
              "Time Limit Demo",
              PadNote::Mapped},
             {{{type, "Demo"}, {"Program_Info/Expire_Info/Has_Expire_Info", "N"}},
              status,
              "Feature Limit Demo",
              PadNote::Mapped},
             {{{type, "Freeware"}, {"Program_Info/Program_Release_Status", "Beta"}},
              status,
              "Beta",
              PadNote::Imported},
             {{{"Program_Info/Program_Cost_Dollars", "0.00"}}, status, "Freeware", PadNote::Mapped},
             {{{"Program_Info/Program_Cost_Dollars", "24.95"}}, status, "Shareware", PadNote::Mapped},
             {{{type, "Trialware"}}, status, "Time Limit Demo", PadNote::Mapped},
             {{{type, "Data Only"}}, status, "", PadNote::NoPlace},
             {{{"Program_Info/Program_Install_Support", "Install and Uninstall"}},
              [](const PadRecords& r) { return r.app.installer; },
              "Install/Uninstall",
              PadNote::Mapped},
             {{{"Program_Info/Program_Install_Support", "No Install Support"}},
              [](const PadRecords& r) { return r.app.installer; },
              "No Install Feature",
              PadNote::Mapped},
             {{{"Program_Info/Program_Release_Year", "2023"}},
              [](const PadRecords& r) { return r.app.year; },
              "23",
              PadNote::Mapped},
             {{{"Program_Info/Program_Release_Day", "115"}},
              [](const PadRecords& r) { return r.app.day; },
              "115",
              PadNote::TooLong},
             {{{"Program_Info/File_Info/File_Size_K", "1.5"},
               {"Program_Info/File_Info/File_Size_MB", "0.01"}},
              [](const PadRecords& r) { return r.app.bytesize32; },
              "1536",
              PadNote::Mapped},
             {{{"Program_Info/File_Info/File_Size_Bytes", "1500"},
               {"Program_Info/File_Info/File_Size_K", "1.46"}},
              [](const PadRecords& r) { return r.app.bytesize32; },
              "1500",
              PadNote::Imported},
             {{{"Web_Info/Application_URLs/Application_Icon_URL", "http://a.example.com/app.ICO"}},
              [](const PadRecords& r) { return r.app.URLIcoEdit; },
              "http://a.example.com/app.ICO",
              PadNote::Imported},
             {{{"Web_Info/Application_URLs/Application_Icon_URL", "http://a.example.com/app.png"}},
              [](const PadRecords& r) { return r.app.URLGifEdit; },
              "http://a.example.com/app.png",
              PadNote::Imported},
             {{{"Company_Info/Contact_Info/Author_First_Name", "Ann"},
               {"Company_Info/Contact_Info/Author_Last_Name", "Lee"}},
              [](const PadRecords& r) { return r.company.conname; },
              "Ann Lee",
              PadNote::Imported},
             {{{"Company_Info/Address_1", "1 Main St"}, {"Company_Info/Address_2", "Suite 5"}},
              [](const PadRecords& r) { return r.company.conaddr; },
              "1 Main St, Suite 5",
              PadNote::Mapped},
             {{{"Company_Info/Support_Info/Sales_Phone", "555 0100 200"}},
              [](const PadRecords& r) { return r.company.conphone; },
              "555 0100 200",
              PadNote::Imported},
             {{{"Program_Info/Expire_Info/Expire_Count", "30"},
               {"Program_Info/Expire_Info/Expire_Based_On", "DAYS"}},
              [](const PadRecords& r) { return r.app.expireafter; },
              "30",
              PadNote::Imported},
             {{{"Program_Info/Expire_Info/Expire_Count", "30"},
               {"Program_Info/Expire_Info/Expire_Based_On", "Uses"}},
              [](const PadRecords& r) { return r.app.expireafter; },
              "",
              PadNote::NoPlace},
             // A line break inside a one-line value would reach a mail header or a form field: one space.
             {{{"Program_Info/Program_Name", "Brew\r\n   Timer"}},
              [](const PadRecords& r) { return r.appName; },
              "Brew Timer",
              PadNote::Mapped},
             {{{"Program_Descriptions/English/Char_Desc_45", "Times\n\ttea  and coffee"}},
              [](const PadRecords& r) { return r.app.shortdesc; },
              "Times tea  and coffee",
              PadNote::Mapped},
         }) {
        PadDocument doc;
        doc.fields = c.fields;
        PadImport const imported = PadToRecords(doc);
        std::string const what = c.fields[0].path + " " + c.fields[0].value;
        EXPECT_EQ(c.get(imported.records), c.expected) << what;
        ASSERT_FALSE(imported.summary.empty()) << what;
        auto const line =
            std::find_if(imported.summary.begin(), imported.summary.end(), [&](const PadImportLine& l) {
                return c.note == PadNote::NoPlace ? l.padField == c.fields[0].path : l.result == c.expected;
            });
        ASSERT_NE(line, imported.summary.end()) << what;
        EXPECT_EQ(line->note, c.note) << what << ": " << DescribePadLine(*line);
    }
}

TEST(PadFile, ValuesTheImportWeighedAreNotListedAsHavingNoPlace) {
    std::string const info = "Program_Info/File_Info/";
    std::string const expire = "Program_Info/Expire_Info/";
    for (auto const& fields : std::vector<std::vector<PadField>>{
             {{info + "File_Size_Bytes", "1500"},
              {info + "File_Size_K", "1.46"},
              {info + "File_Size_MB", "0.01"}},
             {{info + "File_Size_K", "1.5"}, {info + "File_Size_MB", "0.01"}},
             {{info + "File_Size_MB", "2"}, {info + "File_Size_K", "x"}},
             {{"Company_Info/Contact_Info/Contact_Email", "jo@acme.example"},
              {"Company_Info/Support_Info/Sales_Email", "jo@acme.example"}},
             {{expire + "Has_Expire_Info", "Y"},
              {expire + "Expire_Count", "30"},
              {expire + "Expire_Based_On", "Days"}},
             {{"Company_Info/Address_1", "1 Main St"}, {"Company_Info/Address_2", "Suite 5"}},
         }) {
        PadDocument doc;
        doc.fields = fields;
        for (PadImportLine const& line : PadToRecords(doc).summary) {
            EXPECT_NE(line.note, PadNote::NoPlace) << DescribePadLine(line);
        }
    }
}

TEST(PadFile, DescriptionsGoToTheShortAndLongFieldsAndTheSummarySaysWhatHappened) {
    std::string const d = "Program_Descriptions/English/";
    PadDocument doc;
    doc.fields = {{d + "Char_Desc_45", "Packs files"},
                  {d + "Char_Desc_80", "Packs files into archives, fast and safe"},
                  {d + "Char_Desc_250", "Packs files into archives."},
                  {d + "Char_Desc_2000", "Packs files into archives.\n\nFast and safe."},
                  {"Program_Info/Program_OS_Support", "Win7 x64,Linux"},
                  {"Program_Descriptions/English/Keywords", "zip, archive"}};
    PadImport const imported = PadToRecords(doc);
    EXPECT_EQ(imported.records.app.shortdesc, "Packs files");
    EXPECT_EQ(imported.records.app.longdesc,
              (std::vector<std::string>{"Packs files into archives.", "", "Fast and safe."}));
    std::vector<std::string> lines;
    for (PadImportLine const& line : imported.summary) {
        lines.push_back(DescribePadLine(line));
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Program_Info/Program_OS_Support \"Win7 x64,Linux\" -> platforms: \"Windows NT\"",
                  d + "Char_Desc_45 -> shortdesc: \"Packs files\"",
                  d + "Keywords -> tags: \"zip, archive\"",
                  d + "Char_Desc_2000 -> longdesc: \"Packs files into archives.  Fast and safe.\"",
                  d + "Char_Desc_80 \"Packs files into archives, fast and safe\": no place in the records",
                  d + "Char_Desc_250 \"Packs files into archives.\": no place in the records",
              }));

    // Only an 80-character description: kept whole in the 46-character field, and marked.
    PadDocument longer;
    std::string const eighty(80, 'x');
    longer.fields = {{d + "Char_Desc_80", eighty}};
    PadImport const marked = PadToRecords(longer);
    EXPECT_EQ(marked.records.app.shortdesc, eighty);
    ASSERT_EQ(marked.summary.size(), 1u);
    EXPECT_EQ(DescribePadLine(marked.summary[0]),
              d + "Char_Desc_80 -> shortdesc: 80 characters, more than the field's 46 (kept whole)");
}

TEST(PadFile, WrittenRecordsReadBackTheSame) {
    // The same records go through both versions, so anything only one of them writes or reads
    // differently shows up here.
    for (std::string_view version : {kPadVersion311, kPadVersion40}) {
        PadRecords const original = ValidRecords();
        std::string const xml = RecordsToPad(original, version);
        PadReadResult const read = ReadPad(xml);
        ASSERT_TRUE(read.document) << read.error;
        EXPECT_TRUE(read.repairs.empty());
        EXPECT_EQ(read.document->version, version);
        PadImport const imported = PadToRecords(*read.document);
        // Compares the whole record set, so a field added to the records must also be written,
        // read and mapped for this to hold once ValidRecords() fills it.
        EXPECT_EQ(imported.records, original) << xml;
        // A set, because neither the order nor a repeat of these lines matters here, only which
        // paths appear.
        std::set<std::string> noPlace;
        for (PadImportLine const& line : imported.summary) {
            if (line.note == PadNote::NoPlace) {
                noPlace.insert(line.padField);
            }
        }
        // Elements the writer puts in although no record field takes them back.
        // Program_Release_Status is among them because its value here fills nothing, while a value
        // of "Beta" would set the status. An element newly written without a mapping would show up
        // as an extra entry.
        EXPECT_EQ(noPlace, (std::set<std::string>{"MASTER_PAD_VERSION_INFO/MASTER_PAD_EDITOR",
                                                  "MASTER_PAD_VERSION_INFO/MASTER_PAD_INFO",
                                                  "Program_Info/Program_Language",
                                                  "Program_Info/Program_Release_Status"}));
    }
    // Every list value comes back as itself ("Public Domain" has no type of its own and comes back Freeware).
    for (std::string_view status : kStatuses) {
        // One index walks two lists, so kInstallers needs at least as many entries as kPlatforms.
        // Platforms and installers are paired by position and not crossed, while each pair is
        // tried with every status.
        for (std::size_t i = 0; i < kPlatforms.size(); ++i) {
            PadRecords records = ValidRecords();
            records.app.status = status;
            records.app.platforms = kPlatforms[i];
            records.app.installer = kInstallers[i];
            PadImport const back = PadToRecords(*ReadPad(RecordsToPad(records)).document);
            // The status is the one list value that may change on the way: "Public Domain" is
            // expected back as "Freeware".
            EXPECT_EQ(back.records.app.status, status == "Public Domain" ? "Freeware" : status);
            EXPECT_EQ(back.records.app.platforms, kPlatforms[i]);
            EXPECT_EQ(back.records.app.installer, kInstallers[i]);
        }
    }
}

TEST(PadFile, WritesUtf8WithEverythingEscaped) {
    PadRecords records = ValidRecords();
    // Covers both needs at once: a character outside ASCII, which must stay as its UTF-8 bytes,
    // and the three characters that would otherwise be taken for markup.
    records.companyName = "M\xC3\xBCller & Sons <Ltd>";
    records.app.eval = "\"quoted\" & 'single'";
    std::string const xml = RecordsToPad(records, kPadVersion40);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(xml.find("<MASTER_PAD_VERSION>4.0</MASTER_PAD_VERSION>"), std::string::npos);
    EXPECT_NE(xml.find("<Company_Name>M\xC3\xBCller &amp; Sons &lt;Ltd&gt;</Company_Name>"),
              std::string::npos);
    // Reading the text back shows that escaping and unescaping cancel out. The quotes in eval are
    // checked only this way, so how they are written is left open.
    PadImport const back = PadToRecords(*ReadPad(xml).document);
    EXPECT_EQ(back.records.companyName, records.companyName);
    EXPECT_EQ(back.records.app.eval, records.app.eval);
}

TEST(PadFile, CheckListsEveryFieldThatBreaksTheFormatsRules) {
    // The baseline must be free of violations before the table means anything: otherwise each row
    // would also report the baseline's own.
    EXPECT_EQ(CheckPad(ValidRecords(), kPadVersion311), std::vector<PadViolation>{});
    EXPECT_EQ(CheckPad(ValidRecords(), kPadVersion40), std::vector<PadViolation>{});

    using Change = std::function<void(PadRecords&)>;
    struct Case {
        Change change;
        // Listed in the order CheckPad reports them, as the comparison is between vectors. An
        // empty list means the change must still be valid.
        std::vector<std::string> fields;
        // Rows that name no version are checked as 3.11. The https address is in the table twice
        // because 3.11 refuses it and 4.0 accepts it.
        std::string_view version = kPadVersion311;
    };
    std::string const contact = "Company_Info/Contact_Info/";
    // One record value can fill several elements, so one change can give several violations. A bad
    // conmail is reported for the author, contact, support and general addresses, but with both
    // addresses empty only the author and contact ones are, since those are required. Some rows
    // sit on a limit: 46 characters is one too many for Char_Desc_45, and "555 010" with 7
    // characters is refused while "555 0100" with 8 passes.
    for (auto const& c : std::vector<Case>{
             {[](PadRecords& r) { r.app.version = "v1.0 beta"; }, {"Program_Info/Program_Version"}},
             {[](PadRecords& r) { r.app.day = "32"; }, {"Program_Info/Program_Release_Day"}},
             {[](PadRecords& r) { r.app.day = "7"; }, {}}, // written as "07"
             {[](PadRecords& r) { r.app.month = "13"; }, {"Program_Info/Program_Release_Month"}},
             {[](PadRecords& r) { r.app.year = ""; }, {"Program_Info/Program_Release_Year"}},
             {[](PadRecords& r) { r.app.price = "$10"; }, {"Program_Info/Program_Cost_Dollars"}},
             {[](PadRecords& r) { r.app.price = "10.5"; }, {"Program_Info/Program_Cost_Dollars"}},
             {[](PadRecords& r) { r.app.status = ""; }, {"Program_Info/Program_Type"}},
             {[](PadRecords& r) { r.app.platforms = ""; }, {"Program_Info/Program_OS_Support"}},
             {[](PadRecords& r) { r.app.installer = ""; }, {"Program_Info/Program_Install_Support"}},
             {[](PadRecords& r) { r.app.bytesize32 = "12"; }, {"Program_Info/File_Info/File_Size_Bytes"}},
             {[](PadRecords& r) { r.app.expiredate = "next year"; }, {"Program_Info/Expire_Info"}},
             {[](PadRecords& r) { r.app.expireafter = "30 days"; },
              {"Program_Info/Expire_Info/Expire_Count"}},
             {[](PadRecords& r) { r.app.shortdesc = std::string(46, 'a'); },
              {"Program_Descriptions/English/Char_Desc_45"}},
             {[](PadRecords& r) { r.app.longdesc = {"see <b>this</b>"}; },
              {"Program_Descriptions/English/Char_Desc_250", "Program_Descriptions/English/Char_Desc_450",
               "Program_Descriptions/English/Char_Desc_2000"}},
             {[](PadRecords& r) { r.app.appurl = "http://acme.example.com/my page.html"; },
              {"Web_Info/Application_URLs/Application_Info_URL"}},
             {[](PadRecords& r) { r.app.appurl = "www.acme.example.com"; },
              {"Web_Info/Application_URLs/Application_Info_URL"}},
             {[](PadRecords& r) { r.app.appurl = "https://acme.example.com"; },
              {"Web_Info/Application_URLs/Application_Info_URL"}},
             {[](PadRecords& r) { r.app.appurl = "https://acme.example.com"; }, {}, kPadVersion40},
             {[](PadRecords& r) { r.app.screenshot = "http://acme.example.com/shot.bmp"; },
              {"Web_Info/Application_URLs/Application_Screenshot_URL"}},
             {[](PadRecords& r) { r.app.URLGifEdit = ""; },
              {"Web_Info/Application_URLs/Application_Icon_URL"}},
             {[](PadRecords& r) { r.app.padurl = ""; },
              {"Web_Info/Application_URLs/Application_XML_File_URL"}},
             {[](PadRecords& r) { r.app.dl1_32 = ""; }, {"Web_Info/Download_URLs/Primary_Download_URL"}},
             {[](PadRecords& r) { r.app.dl2_32 = "http://acme.example.com/zipper"; },
              {"Web_Info/Download_URLs/Secondary_Download_URL"}},
             {[](PadRecords& r) { r.companyName = "X"; }, {"Company_Info/Company_Name"}},
             {[](PadRecords& r) { r.company.concountry = "U5A"; }, {"Company_Info/Country"}},
             {[](PadRecords& r) { r.company.conaddr = "12 Main St; rear"; }, {"Company_Info/Address_1"}},
             {[](PadRecords& r) { r.company.conphone = "12"; }, {"Company_Info/Support_Info/General_Phone"}},
             {[](PadRecords& r) { r.company.conphone = "555 010"; },
              {"Company_Info/Support_Info/General_Phone"}},
             {[](PadRecords& r) { r.company.conphone = "555 0100"; }, {}},
             {[](PadRecords& r) { r.company.conphone = "+ 555 0100"; },
              {"Company_Info/Support_Info/General_Phone"}},
             {[](PadRecords& r) { r.company.constate = ""; }, {}},
             {[](PadRecords& r) {
                  // Split into two literals because the "e" would otherwise be read as another
                  // digit of the hex escape. The text is "Straße 5", whose "ß" is a Latin-1
                  // character and is accepted.
                  r.company.conaddr = "Stra\xC3\x9F"
                                      "e 5";
              },
              {}},
             {[](PadRecords& r) {
                  // The city is "Łódź", split before the "d" for the same reason as above. "Ł" and
                  // "ź" lie outside Latin-1, and the value is refused although it is correct
                  // UTF-8.
                  r.company.concity = "\xC5\x81\xC3\xB3"
                                      "d\xC5\xBA";
              },
              {"Company_Info/City_Town"}},
             {[](PadRecords& r) { r.company.conmail = "ab@cd.ef"; }, {}},
             {[](PadRecords& r) { r.company.conmail = "ab@" + std::string(63, 'd') + ".ef"; }, {}},
             {[](PadRecords& r) { r.company.conmail = r.company.pubmail = ""; },
              {contact + "Author_Email", contact + "Contact_Email"}},
             {[](PadRecords& r) { r.company.confax = "++49 (0)89 1234"; }, {}},
             {[](PadRecords& r) { r.company.conname = "Cher"; },
              {contact + "Author_Last_Name", contact + "Contact_Last_Name"}},
             {[](PadRecords& r) { r.company.conmail = "ab@c.ef"; },
              {contact + "Author_Email", contact + "Contact_Email", "Company_Info/Support_Info/Support_Email",
               "Company_Info/Support_Info/General_Email"}},
             {[](PadRecords& r) { r.company.conmail = "jane"; },
              {contact + "Author_Email", contact + "Contact_Email", "Company_Info/Support_Info/Support_Email",
               "Company_Info/Support_Info/General_Email"}},
         }) {
        // A new copy for each row, so changes do not add up from one row to the next.
        PadRecords records = ValidRecords();
        c.change(records);
        std::vector<std::string> fields;
        for (PadViolation const& violation : CheckPad(records, c.version)) {
            fields.push_back(violation.field);
        }
        // An expected list can be empty, so the message looks at its first entry only after
        // checking for that.
        EXPECT_EQ(fields, c.fields) << (c.fields.empty() ? "(valid)" : c.fields[0]);
    }

    // The table compares only field paths. This part breaks three fields at once and compares
    // complete violations: the path, the text of the rule and the offending value.
    PadRecords records = ValidRecords();
    records.app.dl1_32 = "";
    records.app.version = "v 1";
    records.app.installer = "";
    // The order is the format's, not that of the changes: the download address was cleared first
    // but is reported last. For a missing value the rule text starts with "required" and the value
    // is empty.
    EXPECT_EQ(
        CheckPad(records),
        (std::vector<PadViolation>{
            {"Program_Info/Program_Version", "1-15 letters, digits and . _ -", "v 1"},
            {"Program_Info/Program_Install_Support",
             "required: one of Install and Uninstall, Install Only, No Install Support, Uninstall Only", ""},
            {"Web_Info/Download_URLs/Primary_Download_URL",
             "required: http:// or ftp:// and 2-120 characters ending .air, .apk, .app, "
             ".bin, .com, .exe, .dmg, .hqx, .gz, .gzip, .jar, .msi, .rar, .sea, .sh, .sis, "
             ".sit, .sitx, .tar, .taz, .tgx, .tgz, .uu, .z or .zip",
             ""},
        }));
}

} // namespace
} // namespace postrix
