// What each of the current site's texts turns into for its channel: the HTTP request, the submission
// mail's recipient, subject and body, the FTP log-on and the added text file. The channels and the
// preview use these same functions, so what a preview shows is what a run sends.
#pragma once

#include "core/scripts/Expansion.h"

#include <string>

namespace postrix {

enum class Submission { New, Update };

// A script's outcome: sent, absent (blanks and line breaks alone, IsNoScript), or failed to expand.
enum class ScriptOutcome { Ready, NoScript, ScriptError };

struct HttpRequest {
    ScriptOutcome outcome = ScriptOutcome::Ready;
    bool post = true;
    std::string url;        // the request target: for GET, the URL followed by the form data
    std::string form_data;  // the body of a POST as sent, every line ending CR LF; empty for GET
    std::string encoded;    // the expanded script with its spaces as "%20", as the report shows it
    std::string error_text; // ScriptError: the expansion's error text
};

struct MailText {
    ScriptOutcome outcome = ScriptOutcome::Ready;
    std::string to;
    std::string subject;
    bool subject_expanded = true; // false: the subject as written went out, its expansion failed
    std::string body;             // the expanded script, line breaks included
    std::string error_text;       // ScriptError: the expansion's error text
};

struct FtpLogon {
    std::string host;
    std::string user;
    std::string password;
    std::string remote_path; // prefix of every remote file name
};

struct AddedTextFile {
    enum class State { None, Ready, Failed };
    State state = State::None;
    std::string name;
    std::string content;    // every line ending CR LF
    std::string error_text; // Failed: the expansion's error text
};

// All in Run mode, on the site of `inputs`, with its row.
HttpRequest BuildHttpRequest(const ExpansionInputs& inputs, Submission kind);
// `copy`: the copy to the company contact (`contact_mail`), whose subject names the site.
MailText BuildSubmissionMail(const ExpansionInputs& inputs, Submission kind, bool copy = false,
                             std::string_view contact_mail = {});
FtpLogon BuildFtpLogon(const ExpansionInputs& inputs);
AddedTextFile BuildAddedTextFile(const ExpansionInputs& inputs);

} // namespace postrix
