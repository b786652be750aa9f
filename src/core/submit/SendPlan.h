// The files a run's mail and FTP channels would carry besides the texts the core builds: the mail's
// attachments in order, and the archive an upload stages and the files it sends with their remote names.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/scripts/ScriptKinds.h"
#include "core/sites/SiteDefinition.h"
#include "core/workspace/GlobalWide.h"

#include <string>
#include <string_view>
#include <vector>

namespace postrix {

struct MailAttachment {
    std::string kind; // "script", "application", "gif", "icon", "screenshot" or "other"
    std::string path;
};

struct MailAttachments {
    std::vector<MailAttachment> files; // in the order the mail carries them
    // The mail carries its script as "pxwascript.tmp" and goes out with an empty body.
    bool script_attached = false;
    std::string script_file; // what "pxwascript.tmp" holds then, every line ending CR LF
};

// `expanded_script`: the body as the site's mail script expands. A copy to the company contact never
// carries the application's file.
MailAttachments PlanMailAttachments(const TGWide& gwide, const SiteDefinition& site, const AppRecord& app,
                                    std::string_view expanded_script, bool copy);

struct FtpUpload {
    std::string local;
    std::string remote; // the remote path followed directly by the file name
    bool ascii = false; // the added text file; everything else goes in binary mode
};

struct UploadPlan {
    enum class Packaging {
        Zip,  // the application's file is zipped into the staged archive
        Copy, // the application's file is a ZIP archive already and is copied to the staging folder
        AsIs, // the application's file is sent unchanged
    };
    Packaging packaging = Packaging::AsIs;
    std::string staged;                  // the staged archive; empty when the file goes as it is
    std::vector<std::string> to_archive; // files added to the staged archive, in order
    std::vector<FtpUpload> uploads;      // in the order they are sent
};

// One successful attempt's files for the site, its application and the prepared added text file.
UploadPlan PlanUpload(const TGWide& gwide, const SiteDefinition& site, const AppRecord& app,
                      std::string_view remote_path, const AddedTextFile& added);

// The remote name the application's file goes up under for the site and records of `inputs`, as a run's
// upload plans it: the expanded remote path followed directly by the file's name.
std::string ArchiveRemoteName(const TGWide& gwide, const ExpansionInputs& inputs);

} // namespace postrix
