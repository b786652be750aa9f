// Fuzz target: plain line files, the code page they are stored in, and the word wrapper that lays out
// mails from the same texts.
//
// Invariants: decoding gives UTF-8, drops a leading byte-order mark and keeps valid UTF-8 as it is; any
// other bytes are one Windows-1252 character each and encode back to the same bytes; text the program read
// is read the same again after the program wrote it; splitting and joining lines only ever normalises the
// line breaks; a wrapped line is never wider than asked, and wrapping loses or adds no character.
#include "FuzzCheck.h"

#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/TextHelpers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using postrix::fuzz::Check;

// The text with every CR LF, lone CR and lone LF made CR LF, and a CR LF after an unended last line.
std::string NormalisedBreaks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    if (!out.empty() && !out.ends_with("\r\n")) {
        out += "\r\n";
    }
    return out;
}

std::string Concatenated(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) {
        all += line;
    }
    return all;
}

std::size_t EmptyLines(const std::vector<std::string>& lines) {
    std::size_t count = 0;
    for (const auto& line : lines) {
        count += line.empty() ? 1 : 0;
    }
    return count;
}

void CheckCodePage(std::string_view bytes, const std::string& text) {
    Check(postrix::IsValidUtf8(text), "decoded text is UTF-8");
    // A leading byte-order mark is dropped on reading and never written, whatever the rest holds.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (postrix::IsValidUtf8(bytes)) {
        Check(text == bytes, "UTF-8 (and ASCII) files are read as they are");
    } else {
        Check(postrix::Utf8Length(text) == bytes.size(), "a Windows-1252 file is one character per byte");
        if (bytes.starts_with("\xEF\xBB\xBF")) {
            // Text that begins "ï»¿" would read back as a byte-order mark: it is written as UTF-8 instead.
            Check(postrix::DecodeFileText(postrix::EncodeFileText(text)) == text,
                  "text starting like a mark survives");
        } else {
            Check(postrix::EncodeFileText(text) == bytes,
                  "a Windows-1252 file is written back byte for byte");
        }
    }
    Check(postrix::DecodeFileText(postrix::EncodeFileText(text)) == text,
          "text read from a file reads the same after the program wrote it");
}

void CheckLines(const std::string& text) {
    auto const lines = postrix::SplitLines(text);
    for (const auto& line : lines) {
        Check(line.find_first_of("\r\n") == std::string::npos, "a split line holds no line break");
    }
    std::string const joined = postrix::JoinLines(lines);
    Check(joined == NormalisedBreaks(text), "splitting and joining only normalises the line breaks");
    Check(postrix::SplitLines(joined) == lines, "joined lines split into the same lines");
}

void CheckWrap(const std::string& text) {
    auto const input_lines = postrix::SplitLines(text);
    std::string const all_input = Concatenated(input_lines);
    std::size_t const empty_input_lines = EmptyLines(input_lines);
    std::string all_output;
    for (std::size_t width = 1; width <= 80; ++width) {
        std::string const wrapped = postrix::WrapText(text, width);
        if (text.empty()) {
            Check(wrapped.empty(), "wrapping empty text gives empty text");
            continue;
        }
        Check(wrapped.ends_with("\r\n"), "wrapped text ends CR LF");
        // Walked in place rather than split: this runs eighty times per input and allocations are
        // what makes a sanitized build slow.
        all_output.clear();
        std::size_t empty_output_lines = 0;
        std::string_view rest = wrapped;
        while (!rest.empty()) {
            auto const end = rest.find_first_of("\r\n");
            Check(end != std::string_view::npos && rest.compare(end, 2, "\r\n") == 0,
                  "every wrapped line ends CR LF");
            std::string_view const line = rest.substr(0, end);
            Check(postrix::IsValidUtf8(line), "a wrapped line is cut between characters");
            Check(postrix::Utf8Length(line) <= width, "a wrapped line is at most as wide as asked");
            all_output += line;
            empty_output_lines += line.empty() ? 1 : 0;
            rest.remove_prefix(end + 2);
        }
        Check(all_output == all_input, "wrapping loses and adds no character");
        Check(empty_output_lines == empty_input_lines, "wrapping makes no empty line of its own");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    std::string const text = postrix::DecodeFileText(bytes);
    CheckCodePage(bytes, text);
    CheckLines(text);
    // Mails are a few kilobytes; eighty widths over longer inputs would only slow the search down.
    if (text.size() <= 8192) {
        CheckWrap(text);
    }
    return 0;
}
