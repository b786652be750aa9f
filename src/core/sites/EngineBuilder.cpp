#include "core/sites/EngineBuilder.h"

namespace postrix {

TEngBuild::TEngBuild(const TGWide& gwide, Prompts& prompts) : SiteLibrary(gwide), prompts_(prompts) {}

bool TEngBuild::AddSite(const std::string& typed) {
    auto name = SiteLibrary::AddSite(typed, prompts_);
    if (!name) {
        return false;
    }
    site.name = std::move(*name);
    site.translations = SiteDefinition::DefaultTranslations();
    return true;
}

void TEngBuild::ClearSite() {
    // Starting from a fresh definition resets members added later too, with no list of fields to
    // maintain. What must survive has to be carried over by hand, as these two are.
    SiteDefinition cleared;
    cleared.name = site.name;
    cleared.translations = site.translations;
    site = std::move(cleared);
}

void TEngBuild::LoadSite(const std::string& name) {
    site = SiteLibrary::LoadSite(name, site.translations);
}

void TEngBuild::SaveSite() const {
    SiteLibrary::SaveSite(site);
}

void TEngBuild::DeleteSite() {
    if (site.name.empty()) {
        return;
    }
    SiteLibrary::DeleteSite(site.name);
    if (!SiteList().empty()) {
        LoadSite(SiteList().front());
    } else {
        site.name.clear();
        ClearSite();
    }
}

} // namespace postrix
