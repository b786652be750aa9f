#include "core/net/CurlSupport.h"

#include <cstdio>

namespace postrix {
namespace {

// Holds the easy handle inside the multi handle for one transfer; libcurl wants it taken out again before
// either handle is cleaned up, and before the easy handle can join a multi handle again.
class MultiAttachment {
public:
    MultiAttachment(CURLM* multi, CURL* easy)
        : multi_(multi), easy_(easy), attached_(curl_multi_add_handle(multi, easy) == CURLM_OK) {}
    ~MultiAttachment() {
        if (attached_) {
            curl_multi_remove_handle(multi_, easy_);
        }
    }
    MultiAttachment(const MultiAttachment&) = delete;
    MultiAttachment& operator=(const MultiAttachment&) = delete;
    bool Attached() const { return attached_; }

private:
    CURLM* multi_;
    CURL* easy_;
    bool attached_;
};

} // namespace

void InitCurl() {
    // Thread-safe through the static's initialisation.
    [[maybe_unused]] static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

bool Appended(SlistHandle& list, const std::string& line) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (longer == nullptr) {
        return false;
    }
    // The first append makes a new list; later ones return the same list, made longer.
    static_cast<void>(list.release());
    list.reset(longer);
    return true;
}

void SetStallLimit(CURL* easy, long seconds) {
    if (seconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
    }
}

CURLcode RunTransfer(CURLM* multi, CURL* easy, const std::function<bool()>& abort_requested,
                     char* error_buffer) {
    MultiAttachment const attachment(multi, easy);
    if (!attachment.Attached()) {
        return CURLE_OUT_OF_MEMORY;
    }
    int running = 1;
    while (running != 0) {
        if (abort_requested()) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        CURLMcode status = curl_multi_perform(multi, &running);
        if (status == CURLM_OK && running != 0) {
            status = curl_multi_poll(multi, nullptr, 0, kAbortPollMs, nullptr);
        }
        if (status != CURLM_OK) {
            std::snprintf(error_buffer, CURL_ERROR_SIZE, "%s", curl_multi_strerror(status));
            return CURLE_FAILED_INIT;
        }
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            return message->data.result;
        }
    }
    return CURLE_FAILED_INIT;
}

std::string RefusedText(std::string_view what, std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return std::string(what) + " contains a line break";
    }
    if (text.find('\0') != std::string_view::npos) {
        return std::string(what) + " contains a null character";
    }
    return {};
}

std::string CurlErrorText(CURLcode code, const char* error_buffer) {
    return error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
}

} // namespace postrix
