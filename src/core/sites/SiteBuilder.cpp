#include "core/sites/SiteBuilder.h"

#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"

#include <utility>

namespace postrix {

SiteBuilder::SiteBuilder(SiteLibrary& library, Prompts& prompts, std::string& simtel_password,
                         std::function<void()> library_changed)
    : library_(library), prompts_(prompts), simtel_password_(simtel_password),
      library_changed_(std::move(library_changed)) {}

void SiteBuilder::ClearSite() {
    SiteDefinition cleared;
    cleared.name = site_.name;
    cleared.translations = site_.translations;
    site_ = std::move(cleared);
}

void SiteBuilder::Select(const std::string& name) {
    // A site without a settings file keeps the translations shown before.
    site_ = library_.LoadSite(name, site_.translations);
    changed_ = false;
}

bool SiteBuilder::New() {
    while (true) {
        auto typed = prompts_.promptForName(msg::kNewSiteCaption);
        if (!typed || typed->empty()) {
            return false;
        }
        if (auto added = library_.AddSite(*typed, prompts_)) {
            site_.name = std::move(*added);
            site_.translations = SiteDefinition::DefaultTranslations();
            break;
        }
    }
    ClearSite();
    changed_ = true;
    library_.SaveSite(site_);
    library_changed_();
    return true;
}

void SiteBuilder::Save() {
    if (site_.name.empty()) {
        return;
    }
    library_.SaveSite(site_);
    library_changed_();
    changed_ = false;
}

void SiteBuilder::Delete() {
    if (site_.name.empty() || prompts_.askDefaultNo(msg::DeleteSiteQuestion(site_.name)) != Answer::Yes) {
        return;
    }
    library_.DeleteSite(site_.name);
    if (!library_.SiteList().empty()) {
        Select(library_.SiteList().front());
    } else {
        site_.name.clear();
        ClearSite();
    }
    changed_ = false;
    library_changed_();
}

void SiteBuilder::Edited() {
    if (IsSimtelSite(site_.name)) {
        simtel_password_ = site_.LOGIN_PASSWORD;
    }
    changed_ = true;
}

void SiteBuilder::ZipChoiceChanged() {
    MarkChanged();
    if (!site_.USE_ZIP_FILE) {
        site_.placement = Placement::AddToUpload;
    }
}

Placement SiteBuilder::PlaceAddedText(Placement clicked) {
    MarkChanged();
    site_.placement = site_.USE_ZIP_FILE ? clicked : Placement::AddToUpload;
    return site_.placement;
}

} // namespace postrix
