// The Site Builder: the site being edited, whether it holds edits its files do not, and what the page does to
// it.
#pragma once

#include "core/ports/Prompts.h"
#include "core/sites/SiteLibrary.h"

#include <functional>
#include <string>

namespace postrix {

class SiteBuilder {
public:
    // Edits a site of `library` and asks through `prompts`. `simtel_password` is the password kept for the
    // Simtel site; `library_changed` rebuilds what is built from the library once a site was added, saved or
    // deleted.
    SiteBuilder(SiteLibrary& library, Prompts& prompts, std::string& simtel_password,
                std::function<void()> library_changed);

    // The site being edited; empty-named while none is shown.
    SiteDefinition& site() { return site_; }
    const SiteDefinition& site() const { return site_; }
    const SiteLibrary& lists() const { return library_; }

    // Whether the site holds edits that its files do not.
    bool changed() const { return changed_; }
    void MarkChanged() { changed_ = true; }
    // The edits were saved or given up elsewhere; no question about them is due.
    void ClearChanged() { changed_ = false; }

    // Every member to its cleared value; the name and the translations stay.
    void ClearSite();
    // Makes the site current from its files and drops unsaved edits.
    void Select(const std::string& name);
    // Asks for a name until one is added or the user gives up; the new site is saved at once with cleared
    // values. True when a site was added.
    bool New();
    // Saves the current site; nothing while no site is shown.
    void Save();
    // Asks, deletes the current site's files and name, shows the first site left.
    void Delete();
    // Any edit: marks the site changed; on a Simtel site the login password is the Simtel one.
    void Edited();
    // The zip file choice was toggled: without a zip file the added text file goes with the upload.
    void ZipChoiceChanged();
    // Where the added text file goes, as clicked; into a zip file only when the site requires one.
    // Returns where it goes.
    Placement PlaceAddedText(Placement clicked);

private:
    SiteLibrary& library_;
    SiteDefinition site_;
    Prompts& prompts_;
    std::string& simtel_password_;
    std::function<void()> library_changed_;
    bool changed_ = false;
};

} // namespace postrix
