#include "core/submit/SendPlan.h"

#include "core/workspace/LineFile.h"

#include <algorithm>
#include <cctype>

namespace postrix {
namespace {

// The masculine ordinal sign, byte 0xBA of Windows-1252, as the program holds it (UTF-8). In valid UTF-8
// the byte C2 only ever starts a character, so this finds that character and nothing else.
constexpr std::string_view kMasculineOrdinal = "\xC2\xBA";

constexpr std::string_view kScriptAttachment = "pxwascript.tmp";

// Paths in a record may come from Windows ("C:\Apps\tool.exe") or from here: both separators count, and
// the drive colon, as they did for the program.
constexpr std::string_view kPathDelimiters = "\\/:";

std::string_view FileNameOf(std::string_view path) {
    auto const last = path.find_last_of(kPathDelimiters);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

// The extension with its dot, or empty; a dot inside a folder's name does not count.
std::string_view ExtensionOf(std::string_view path) {
    auto const last = path.find_last_of(".\\/:");
    return last != std::string_view::npos && path[last] == '.' ? path.substr(last) : std::string_view();
}

std::string WithExtension(std::string_view name, std::string_view extension) {
    return std::string(name.substr(0, name.size() - ExtensionOf(name).size())) + std::string(extension);
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

} // namespace

MailAttachments PlanMailAttachments(const TGWide& gwide, const SiteDefinition& site, const AppRecord& app,
                                    std::string_view expanded_script, bool copy) {
    MailAttachments plan;
    if (site.EMAIL_ATTACH_SCRIPT && expanded_script.find(kMasculineOrdinal) != std::string_view::npos) {
        plan.script_attached = true;
        plan.script_file = JoinLines(SplitLines(expanded_script));
        plan.files.push_back({"script", (gwide.FilesDir() / kScriptAttachment).string()});
    }
    // The application's file goes even with an empty path (the send then fails); the others need one.
    if (!copy && site.EMAIL_ATTACH_APPLICATION) {
        plan.files.push_back({"application", app.localpath});
    }
    auto attach = [&plan](bool wanted, std::string kind, const std::string& path) {
        if (wanted && !path.empty()) {
            plan.files.push_back({std::move(kind), path});
        }
    };
    attach(site.EMAIL_ATTACH_GIF, "gif", app.GifFileEdit);
    attach(site.EMAIL_ATTACH_ICO, "icon", app.IcoFileEdit);
    attach(site.EMAIL_ATTACH_SCREEN, "screenshot", app.ScreenShotEdit);
    attach(site.EMAIL_ATTACH_OTHER, "other", app.OtherFileEdit);
    return plan;
}

UploadPlan PlanUpload(const TGWide& gwide, const SiteDefinition& site, const AppRecord& app,
                      std::string_view remote_path, const AddedTextFile& added) {
    UploadPlan plan;
    std::string const& path = app.localpath;
    bool const is_zip = UpperAscii(ExtensionOf(path)) == ".ZIP";
    bool const added_ready = added.state == AddedTextFile::State::Ready;
    std::string const added_local = (gwide.FilesDir() / added.name).string();
    auto remote = [remote_path](std::string_view name) {
        return std::string(remote_path) + std::string(name);
    };

    if (is_zip || site.USE_ZIP_FILE) {
        std::string staged_name;
        if (is_zip) {
            // A ready archive keeps its name even when the site asks for an 8+3 name.
            plan.packaging = UploadPlan::Packaging::Copy;
            staged_name = FileNameOf(path);
        } else {
            plan.packaging = UploadPlan::Packaging::Zip;
            staged_name =
                site.USE_8X3_FILENAME ? app.char8name + ".zip" : WithExtension(FileNameOf(path), ".zip");
            plan.to_archive.push_back(path);
        }
        plan.staged = (gwide.FilesDir() / staged_name).string();
        // Only "Include in Zip" puts the text into the archive; "Add to Upload" and "Both" send it beside.
        bool const into_archive = site.placement == Placement::IncludeInZip;
        if (into_archive && added_ready) {
            plan.to_archive.push_back(added_local);
        }
        plan.uploads.push_back({plan.staged, remote(staged_name), false});
        if (!into_archive && added_ready) {
            plan.uploads.push_back({added_local, remote(added.name), true});
        }
        return plan;
    }
    std::string const sent_name =
        site.USE_8X3_FILENAME ? app.char8name + std::string(ExtensionOf(app.filename)) : app.filename;
    plan.uploads.push_back({path, remote(sent_name), false});
    // With no archive there is nothing to include the text in, whatever the placement.
    if (added_ready) {
        plan.uploads.push_back({added_local, remote(added.name), true});
    }
    return plan;
}

std::string ArchiveRemoteName(const TGWide& gwide, const ExpansionInputs& inputs) {
    UploadPlan const plan = PlanUpload(gwide, inputs.site, inputs.app, BuildFtpLogon(inputs).remote_path,
                                       BuildAddedTextFile(inputs));
    return plan.uploads.front().remote;
}

} // namespace postrix
