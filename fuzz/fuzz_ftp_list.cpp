// Fuzz target: the long listing an FTP server sends back for the file just uploaded.
//
// Input: the remote file (path and name) up to the first line feed, then one listing entry.
//
// Invariants: reading an entry never throws, whatever the server wrote; a size is read only from an entry
// naming the file, is never negative and stands in the entry as written (blanks aside); the entry a Unix
// server writes for the file gives back exactly the size it shows, for any size a file can have.
#include "FuzzCheck.h"

#include "core/submit/FtpChannel.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using postrix::fuzz::Check;

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                 [](unsigned char c) { return std::isspace(c) == 0; });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const input(reinterpret_cast<const char*>(data), size);
    auto const feed = input.find('\n');
    std::string_view const remote = input.substr(0, feed);
    std::string_view const entry =
        feed == std::string_view::npos ? std::string_view() : input.substr(feed + 1);
    std::string_view const name = remote.substr(remote.find_last_of('/') + 1);

    auto const size_read = postrix::ListedSizeOf(entry, remote);
    if (size_read) {
        Check(!name.empty() && Upper(entry).find(Upper(name)) != std::string::npos,
              "a size is read only from an entry naming the file");
        Check(*size_read >= 0, "a listed size is not negative");
        Check(WithoutBlanks(entry).find(std::to_string(*size_read)) != std::string::npos,
              "a listed size stands in the entry");
    }

    // The same name as a Unix server lists it, with a size made of the entry's digits (any number of them).
    std::string digits;
    std::copy_if(entry.begin(), entry.end(), std::back_inserter(digits),
                 [](unsigned char c) { return std::isdigit(c) != 0; });
    if (digits.empty() || name.empty() || WithoutBlanks(name).size() != name.size()) {
        return 0;
    }
    std::string const unix_entry =
        "-rw-r--r--   1 owner    group    " + digits + " Dec 15 13:00 " + std::string(name);
    auto const unix_size = postrix::ListedSizeOf(unix_entry, remote);
    std::string const number = digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    bool const fits = number.size() < 19 || (number.size() == 19 && number <= "9223372036854775807");
    if (fits) {
        Check(unix_size && std::to_string(*unix_size) == number, "a Unix entry gives the size it shows");
    } else {
        Check(!unix_size, "a size beyond any file's is no size");
    }
    return 0;
}
