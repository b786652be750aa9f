#include "core/app/Publisher.h"

namespace postrix {

std::filesystem::path HelpFile(const std::filesystem::path& root_dir) {
    return root_dir / "help" / "index.html";
}

std::string HelpUrl(const std::filesystem::path& help_file, int context) {
    std::string url = FileUrl(help_file);
    if (context != 0) {
        url += "#help-" + std::to_string(context);
    }
    return url;
}

std::string FileUrl(const std::filesystem::path& path) {
    std::error_code ec;
    return "file://" + UrlPathText(std::filesystem::absolute(path, ec).generic_string());
}

std::string UrlPathText(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (unsigned char c : path) {
        bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

} // namespace postrix
