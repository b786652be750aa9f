// The Site Builder's operations on the session: sites selected, created, saved and deleted.
#include "core/app/Session.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"

namespace postrix {

void Session::SelectSite(const std::string& name) {
    engine.LoadSite(name);
    SiteChanged = false;
}

bool Session::NewSite() {
    while (true) {
        auto typed = prompts_.promptForName(msg::kNewSiteCaption);
        if (!typed || typed->empty()) {
            return false;
        }
        if (engine.AddSite(*typed)) {
            break;
        }
    }
    engine.ClearSite();
    SiteChanged = true;
    engine.SaveSite();
    RebuildSiteRows();
    return true;
}

void Session::SaveSite() {
    if (engine.site.name.empty()) {
        return;
    }
    engine.SaveSite();
    RebuildSiteRows();
    SiteChanged = false;
}

void Session::DeleteSite() {
    if (engine.site.name.empty() || prompts_.ask(msg::kDeleteSite, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    engine.DeleteSite();
    SiteChanged = false;
    RebuildSiteRows();
}

void Session::EngineInfoChanged() {
    if (IsSimtelSite(engine.site.name)) {
        SimtelPassword = engine.site.LOGIN_PASSWORD;
    }
    SiteChanged = true;
}

void Session::RebuildSiteRows() {
    LoadSiteSelection();
}

} // namespace postrix
