// What the HTTP, mail and FTP clients share of libcurl: its handles as owned values, and the abortable loop
// that runs one transfer.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace postrix {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using SlistHandle = std::unique_ptr<curl_slist, SlistDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, MimeDeleter>;

// How long one wait inside a transfer may last before the abort check runs again.
constexpr int kAbortPollMs = 100;

// Sets up libcurl once per process, whichever client comes first and from whichever thread.
void InitCurl();

// Adds `line` at the end of `list`; false, with the list as it was, when there is no memory for it.
bool Appended(SlistHandle& list, const std::string& line);

// A transfer that moves no byte for `seconds` ends with CURLE_OPERATION_TIMEDOUT; 0 or less sets no limit.
void SetStallLimit(CURL* easy, long seconds);

// Runs the transfer `easy` is set up for inside `multi`, in waits of kAbortPollMs instead of
// curl_easy_perform's, which last up to a second between progress calls: Skip and Cancel must take effect
// well within a second. `abort_requested` is asked before every wait; true ends the transfer at once.
// Returns how it ended: CURLE_OK when done, CURLE_ABORTED_BY_CALLBACK when aborted, libcurl's own code
// otherwise (a stall is CURLE_OPERATION_TIMEDOUT). CURLE_OUT_OF_MEMORY when `easy` cannot join `multi`;
// CURLE_FAILED_INIT when the multi interface fails, with its words in `error_buffer`. `easy` has left `multi`
// on return, whatever happened: either may be cleaned up, or `easy` run again in `multi`, whose connection
// cache keeps what the transfer left open.
CURLcode RunTransfer(CURLM* multi, CURL* easy, const std::function<bool()>& abort_requested,
                     char* error_buffer);

// Why `text` may not go into the field `what` names, or empty: libcurl passes CR and LF in a field on to the
// wire, where they would start commands or header lines of their own, and a NUL would cut the text short.
// "<what> contains a line break", "<what> contains a null character".
std::string RefusedText(std::string_view what, std::string_view text);

// libcurl's words for a failure: its error buffer's when it wrote there (they name the host, the reply),
// else the code's own.
std::string CurlErrorText(CURLcode code, const char* error_buffer);

} // namespace postrix
