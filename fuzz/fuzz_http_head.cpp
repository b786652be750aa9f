// Fuzz target: the head of an HTTP response, line by line as libcurl hands it over, and the pre-flight's
// reading of the total in its "Content-Range".
//
// Invariants: a status line starts a new head; the status words kept for the log are at most 100 bytes
// with no control character; a header line gives its name before the first colon and its value without
// the blanks before it or the line break after it; the head keeps the last "Content-Range" of the last
// head, and "Via" and "Proxy-Authenticate" when the last head had them (any letter case); the total of a
// range is the decimal number after its last "/" exactly when that is one that fits.
#include "FuzzCheck.h"

#include "core/net/CurlHttpClient.h"
#include "core/submit/Preflight.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using postrix::fuzz::Check;

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The total written out a second way: digits after the last "/", blanks and tabs after them, no overflow.
std::optional<std::uint64_t> ExpectedTotal(std::string_view range) {
    auto const slash = range.rfind('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view text = range.substr(slash + 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        auto const digit = static_cast<std::uint64_t>(c - '0');
        if (total > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        total = total * 10 + digit;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    postrix::HttpHeadState head;
    postrix::HttpHeadState expected;
    for (std::size_t start = 0; start < bytes.size();) {
        // libcurl hands over each line with its line feed.
        std::size_t const feed = bytes.find('\n', start);
        std::size_t const end = feed == std::string_view::npos ? bytes.size() : feed + 1;
        std::string_view const line = bytes.substr(start, end - start);
        start = end;

        auto const header = postrix::ReadHeadLine(head, line);
        std::string_view bare = line;
        while (!bare.empty() && (bare.back() == '\r' || bare.back() == '\n')) {
            bare.remove_suffix(1);
        }
        if (bare.starts_with("HTTP/")) {
            Check(!header, "a status line is no header");
            Check(head.content_range.empty() && !head.via && !head.proxy_authenticate,
                  "a status line starts a new head");
            Check(head.reason.size() <= 100, "the status words are cut for the log");
            for (char c : head.reason) {
                Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "the status words hold no control");
            }
            expected = postrix::HttpHeadState{};
            expected.reason = head.reason;
            continue;
        }
        auto const colon = bare.find(':');
        Check(header.has_value() == (colon != std::string_view::npos), "a line with a colon is a header");
        if (!header) {
            continue;
        }
        Check(header->name == bare.substr(0, colon), "a header's name is what comes before its colon");
        std::string_view value = bare.substr(colon + 1);
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        Check(header->value == value,
              "a header's value goes without the blanks before it and the break after");
        if (SameNoCase(header->name, "Content-Range")) {
            expected.content_range = std::string(value);
        }
        expected.via = expected.via || SameNoCase(header->name, "Via");
        expected.proxy_authenticate =
            expected.proxy_authenticate || SameNoCase(header->name, "Proxy-Authenticate");
        Check(head.content_range == expected.content_range && head.via == expected.via &&
                  head.proxy_authenticate == expected.proxy_authenticate && head.reason == expected.reason,
              "the head keeps what its last lines said");
        Check(postrix::RangeTotal(value) == ExpectedTotal(value),
              "a range's total is the number after its slash");
    }
    Check(postrix::RangeTotal(bytes) == ExpectedTotal(bytes),
          "a range's total is the number after its slash");
    return 0;
}
