// Reads a received mail back for the tests: its header fields (unfolded, encoded-words decoded) and its MIME
// parts with their bodies decoded. Enough MIME for what the mail transport writes, nothing more.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace postrix::test {

inline std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // tolower is defined only for unsigned char values and EOF, so a byte above 127 must not
        // reach it as a negative char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

inline std::string DecodeBase64(std::string_view text) {
    static constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        auto const value = kDigits.find(c);
        if (value == std::string_view::npos) {
            continue; // line breaks and padding
        }
        // Each digit adds six bits and a byte leaves as soon as eight are there. For "TWE=" the
        // count goes 6, 12 (emits "M", 4 left), 10 (emits "a", 2 left); the two spare bits are
        // dropped. Bits already used are shifted out or masked off by 0xFF.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// "=3D" becomes "=", and "a=" followed by a line break and "b" becomes "ab". An "=" with fewer
// than two characters after it is left out.
inline std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.substr(i + 1, 2) == "\r\n") {
            i += 2; // soft line break
        } else if (i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// "=?UTF-8?B?...?=" words decoded and joined; the folding white space between them dropped.
inline std::string DecodeEncodedWords(std::string_view value) {
    std::string out;
    std::size_t at = 0;
    while (at < value.size()) {
        auto const start = value.find("=?", at);
        if (start == std::string_view::npos) {
            out += value.substr(at);
            break;
        }
        auto const gap = value.substr(at, start - at);
        // Plain text before or between words is kept, and so is the gap at the very start. "Re:
        // =?UTF-8?B?SGk=?= =?UTF-8?B?IQ==?=" gives "Re: Hi!": the first gap is "Re: ", the second
        // only a space and dropped.
        if (gap.find_first_not_of(" \t") != std::string_view::npos || at == 0) {
            out += gap;
        }
        auto const text = value.find("?B?", start);
        auto const end = value.find("?=", text + 3);
        // Base64 has no "?", so the first "?=" after the text closes the word. The charset is
        // skipped and the decoded bytes are added unconverted.
        out += DecodeBase64(value.substr(text + 3, end - text - 3));
        at = end + 2;
    }
    return out;
}

struct MailPart {
    std::map<std::string, std::string> headers; // lower-case names, unfolded raw values
    std::string raw_body;
    std::string body; // decoded by its Content-Transfer-Encoding
};

// Header fields up to the empty line; continuation lines joined with their leading space.
inline MailPart ReadPart(std::string_view text) {
    MailPart part;
    auto const head_end = text.find("\r\n\r\n");
    // Without an empty line the whole text counts as the head and the body stays empty.
    std::string_view const head = text.substr(0, head_end);
    part.raw_body =
        head_end == std::string_view::npos ? std::string() : std::string(text.substr(head_end + 4));
    std::string name;
    std::size_t start = 0;
    while (start < head.size()) {
        auto end = head.find("\r\n", start);
        end = end == std::string_view::npos ? head.size() : end;
        std::string_view const line = head.substr(start, end - start);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            // Belongs to the field read last; the line break is gone but the leading blank stays,
            // so "a" continued by " b" reads "a b".
            part.headers[name] += std::string(line);
        } else {
            auto const colon = line.find(':');
            name = Lower(line.substr(0, colon));
            // A field that occurs twice keeps its last value.
            part.headers[name] = std::string(line.substr(line.find_first_not_of(' ', colon + 1)));
        }
        start = end + 2;
    }
    // The lookup adds an empty entry when the field is absent, and the body is then copied as it
    // stands.
    std::string const encoding = Lower(part.headers["content-transfer-encoding"]);
    part.body = encoding == "base64"             ? DecodeBase64(part.raw_body)
                : encoding == "quoted-printable" ? DecodeQuotedPrintable(part.raw_body)
                                                 : part.raw_body;
    return part;
}

// The parts between the message's boundaries, in order.
inline std::vector<MailPart> ReadParts(const MailPart& message) {
    // The message must have a Content-Type that names a boundary; `at` throws when the field is
    // absent.
    std::string const type = message.headers.at("content-type");
    auto const at = type.find("boundary=");
    std::string boundary = type.substr(at + 9);
    if (!boundary.empty() && boundary.front() == '"') {
        // Takes what lies between the quotes, so parameters after the closing quote are ignored.
        boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    }
    std::string const delimiter = "--" + boundary;
    std::vector<MailPart> parts;
    // Only a view of the message, but ReadPart copies into strings, so the parts may outlive it.
    std::string_view const body = message.raw_body;
    auto start = body.find(delimiter);
    while (start != std::string_view::npos) {
        start += delimiter.size();
        if (body.substr(start, 2) == "--") {
            break;
        }
        // The line break before a delimiter belongs to the delimiter, not to the part. In
        // "--b\r\nA\r\n--b--" the part is "A"; `next + 2` then puts `start` on the closing "--b",
        // whose trailing "--" ends the loop.
        auto const next = body.find("\r\n" + delimiter, start);
        parts.push_back(ReadPart(body.substr(start + 2, next - start - 2)));
        start = next == std::string_view::npos ? next : next + 2;
    }
    return parts;
}

} // namespace postrix::test
