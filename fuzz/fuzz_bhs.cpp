// Fuzz target: the BHS server's list page and its reply to a new account, and the form the program posts.
//
// Input: one byte of switches, then the server's reply bytes; the same bytes, cut at NULs, are the form's
// ten fields.
//
// Invariants: every account read has a number of its own line's quoted value (no quote, no line break)
// and a company of one line, one account at most a line of the page; the new account number is one line
// without a quote and is the first quoted value the reply holds; whatever the fields hold, the form's
// body is ten "key=value&" pairs and its tail, and each value decodes back to the field's bytes.
#include "FuzzCheck.h"

#include "core/partners/BHSAccount.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using postrix::fuzz::Check;
namespace bhs = postrix::bhs;

bool OneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

int HexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A form value decoded: "+" a blank, "%XX" a byte; nothing for anything else a form encoder would not write.
std::optional<std::string> FormDecoded(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char const c = value[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= value.size()) {
                return std::nullopt;
            }
            int const high = HexValue(value[i + 1]);
            int const low = HexValue(value[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

void CheckAccounts(const std::string& body) {
    auto const accounts = bhs::ParseAccountList(body);
    auto const lines = postrix::SplitLines(body);
    std::size_t option_lines = 0;
    for (const auto& line : lines) {
        option_lines += line.starts_with("<option value=\"") ? 1 : 0;
    }
    Check(accounts.size() <= option_lines, "one account at most an option line");
    for (const auto& account : accounts) {
        Check(!account.number.empty() && OneLine(account.number) &&
                  account.number.find('"') == std::string::npos,
              "an account number is a quoted value");
        Check(account.number != "0", "the placeholder is no account");
        Check(OneLine(account.company), "a company is one line");
    }
}

void CheckNewAccount(const std::string& body) {
    std::string const number = bhs::ParseNewAccountNumber(body);
    Check(OneLine(number) && number.find('"') == std::string::npos, "a new account number is a quoted value");
    if (!number.empty()) {
        Check(body.find("value=\"" + number + "\"") != std::string::npos,
              "the number is quoted in the reply");
    }
}

void CheckForm(std::string_view bytes, bool defaults) {
    bhs::AccountForm form;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bhs::kFieldCount && start <= bytes.size(); ++i) {
        std::size_t const end = std::min(bytes.find('\0', start), bytes.size());
        form[i] = postrix::DecodeFileText(bytes.substr(start, end - start));
        start = end + 1;
    }
    if (defaults) {
        bhs::FillDefaults(form);
    }
    std::string const body = bhs::NewAccountBody(form);
    Check(body.ends_with("&add= Submit"), "the form ends with its submit pair");
    std::string_view pairs(body);
    pairs.remove_suffix(std::string_view("add= Submit").size());
    for (std::size_t i = 0; i < bhs::kFieldCount; ++i) {
        std::string_view const key = bhs::kFields[i].key;
        Check(pairs.starts_with(key), "the fields go in their order under their keys");
        pairs.remove_prefix(key.size());
        auto const amp = pairs.find('&');
        Check(amp != std::string_view::npos, "every field ends with its separator");
        auto const decoded = FormDecoded(pairs.substr(0, amp));
        Check(decoded && *decoded == postrix::EncodeFileText(form[i]),
              "a field's value decodes to its bytes");
        pairs.remove_prefix(amp + 1);
    }
    Check(pairs.empty(), "nothing but the fields and the submit pair");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string_view const bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // The reply as the exchange hands it on: read in the code page of the workspace files.
    std::string const body = postrix::DecodeFileText(bytes);
    CheckAccounts(body);
    CheckNewAccount(body);
    CheckForm(bytes, (data[0] & 1) != 0);
    return 0;
}
