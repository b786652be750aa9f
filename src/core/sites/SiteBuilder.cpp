#include "core/sites/SiteBuilder.h"

#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"

#include <utility>

namespace postrix {

SiteBuilder::SiteBuilder(TEngBuild& engine, Prompts& prompts, std::string& simtel_password,
                         std::function<void()> library_changed)
    : engine_(engine), prompts_(prompts), simtel_password_(simtel_password),
      library_changed_(std::move(library_changed)) {}

void SiteBuilder::Select(const std::string& name) {
    engine_.LoadSite(name);
    changed_ = false;
}

bool SiteBuilder::New() {
    while (true) {
        auto typed = prompts_.promptForName(msg::kNewSiteCaption);
        if (!typed || typed->empty()) {
            return false;
        }
        if (engine_.AddSite(*typed)) {
            break;
        }
    }
    engine_.ClearSite();
    changed_ = true;
    engine_.SaveSite();
    library_changed_();
    return true;
}

void SiteBuilder::Save() {
    if (engine_.site.name.empty()) {
        return;
    }
    engine_.SaveSite();
    library_changed_();
    changed_ = false;
}

void SiteBuilder::Delete() {
    if (engine_.site.name.empty() ||
        prompts_.askDefaultNo(msg::DeleteSiteQuestion(engine_.site.name)) != Answer::Yes) {
        return;
    }
    engine_.DeleteSite();
    changed_ = false;
    library_changed_();
}

void SiteBuilder::Edited() {
    if (IsSimtelSite(engine_.site.name)) {
        simtel_password_ = engine_.site.LOGIN_PASSWORD;
    }
    changed_ = true;
}

void SiteBuilder::ZipChoiceChanged() {
    MarkChanged();
    if (!engine_.site.USE_ZIP_FILE) {
        engine_.site.placement = Placement::AddToUpload;
    }
}

Placement SiteBuilder::PlaceAddedText(Placement clicked) {
    MarkChanged();
    engine_.site.placement = engine_.site.USE_ZIP_FILE ? clicked : Placement::AddToUpload;
    return engine_.site.placement;
}

} // namespace postrix
