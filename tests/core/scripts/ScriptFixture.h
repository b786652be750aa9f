// A workspace with one realistic application, company and current site for the script tests, and a
// clock that stands still.
#pragma once

#include "core/ports/Clock.h"
#include "core/sites/EngineBuilder.h"

#include "support/FixedClock.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace postrix::test {

inline AppRecord SampleApp() {
    AppRecord a;
    a.company = "Harbor Light Software";
    a.filename = "mytool20.zip";
    a.char8name = "MYTOOL";
    a.version = "2.0";
    a.day = "14";
    a.month = "06";
    a.year = "2026";
    a.platforms = "Windows 95/98";
    a.diststatus = "Author";
    a.bytesize32 = "1536000";
    a.instsize32 = ""; // falls back to the 16-bit installed size
    a.bytesize16 = "512";
    a.instsize16 = "2048";
    a.price = "$19.95";
    a.status = "Shareware";
    a.eval = "30 days";
    a.expiredate = "12/31/2026";
    a.expireafter = "30 uses";
    a.installer = "Install/Uninstall";
    a.appurl = "http://www.harborlight.example/mytool/";
    a.dl1_32 = "http://dl.harborlight.example/mytool20.zip";
    a.dl2_32 = ""; // falls back to the 16-bit URL #2
    a.dl3_32 = "ftp://mirror.example/pub/mytool20.zip";
    a.dl4_32 = "";
    a.dl1_16 = "http://dl.harborlight.example/mytool16.zip";
    a.dl2_16 = "ftp://ftp.harborlight.example/mytool16.zip";
    a.dl3_16 = "";
    a.dl4_16 = "";
    a.screenshot = "http://www.harborlight.example/mytool/shot.gif";
    a.URLGifEdit = "http://www.harborlight.example/mytool/icon.gif";
    a.URLIcoEdit = "http://www.harborlight.example/mytool/icon.ico";
    a.padurl = "http://www.harborlight.example/mytool/pad.xml";
    a.license = "MIT";
    a.tags = "photo, rename";
    a.localpath = "C:\\Dist\\mytool20.zip";
    a.shortdesc = "Batch renamer for photo folders";
    a.longdesc = {"Renames whole folders of photos.", "Undo included."};
    a.NotesToReviewer = {"Thanks for looking."};
    return a;
}

inline CompanyRecord SampleCompany() {
    CompanyRecord c;
    c.BHSID = "HLS-0042";
    c.conname = "Dana Reyes";
    c.contitle = "Lead Developer";
    c.conmail = "dana@harborlight.example";
    c.conphone = "+1 555 0100";
    c.confax = "+1 555 0101";
    c.conaddr = "12 Quay Street";
    c.concity = "Portland";
    c.constate = "ME";
    c.conzip = "04101";
    c.concountry = "USA";
    c.pubpage = "http://www.harborlight.example/";
    c.pubmail = "sales@harborlight.example";
    return c;
}

// Translations by key, as the Site Builder stores them.
inline void Translate(SiteDefinition& site, std::string_view key, std::string value) {
    // The two arrays run in parallel: the index at which the key is found in kTranslationKeys is
    // also the slot of its value in the site's translations.
    for (std::size_t i = 0; i < kTranslations; ++i) {
        if (kTranslationKeys[i].key == key) {
            site.translations[i] = std::move(value);
            return;
        }
    }
    // A misspelt key stops the test here; otherwise the site would just lack a translation and the
    // failure would show up far from its cause.
    throw std::logic_error("no translation key " + std::string(key));
}

inline SiteDefinition SampleSite() {
    SiteDefinition s;
    s.name = "Arcade Archive";
    s.BYTE_FORMAT = 2;
    s.USE_CAT1 = true;
    s.USE_CAT2 = true;
    // The default row's category "Games" is the tail of the second entry but also occurs inside
    // the first, so a loose text match would find the wrong entry first.
    s.Categories1 = {"10\">Arcade Games", "11\">Games"};
    s.Categories2 = {"Adults", "Kids"};
    Translate(s, "MUF_Windows95", "win95");
    Translate(s, "MUF_Author", ""); // an empty translation sends the field as it is
    Translate(s, "MUF_Shareware", "SW");
    Translate(s, "MUF_InstallUninstall", "both");
    return s;
}

// The engine pointed at records the test owns; `row` is what the run's current row holds (nothing: the
// row does not exist).
class ScriptTest : public testing::Test {
protected:
    ScriptTest() : gwide_(root_.path()), engine_(gwide_, prompts_) {
        gwide_.CreateDirectories();
        engine_.site = SampleSite();
        // The sources are pointers to the fixture's members, so a test can assign app_.version or
        // app_.price after construction and the next build sees it without any rewiring.
        engine_.sources.app = &app_;
        engine_.sources.app_name = &app_name_;
        engine_.sources.company = &company_;
        engine_.sources.company_name = &company_name_;
        engine_.sources.clock = &clock_;
        // The row is read at the time of the call, so assigning row_ within a test takes effect at
        // once.
        engine_.sources.row = [this] { return row_; };
    }

    // Members are constructed in this order: root_ supplies the path for gwide_, and engine_ takes
    // gwide_ and prompts_. Moving engine_ above them would hand it objects that do not exist yet.
    TempDir root_;
    TGWide gwide_;
    ScriptedPrompts prompts_;
    TEngBuild engine_;
    AppRecord app_ = SampleApp();
    std::string app_name_ = "My Tool";
    CompanyRecord company_ = SampleCompany();
    std::string company_name_ = "Harbor Light Software";
    FixedClock clock_;
    // No value and a row of empty names are different cases: without a row, a site that uses
    // categories gets a ScriptError.
    std::optional<RowCategories> row_ = RowCategories{"Games", "Kids"};
};

} // namespace postrix::test
