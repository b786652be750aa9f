#include "core/workspace/LineFile.h"

#include "core/workspace/AtomicFile.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/FileErrors.h"

namespace postrix {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // The LF of a CR LF pair must not end a second, empty line: "a\r\nb" gives "a" and
            // "b", while "a\n\rb" gives "a", "" and "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> LoadLineList(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        throw ReadError(path);
    }
    return SplitLines(DecodeFileText(*bytes));
}

std::vector<std::string> LoadLineListIfPresent(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    return bytes ? SplitLines(DecodeFileText(*bytes)) : std::vector<std::string>{};
}

void SaveLineList(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    WriteFileAtomically(path, EncodeWholeFile(JoinLines(lines)));
}

} // namespace postrix
