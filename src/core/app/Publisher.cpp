#include "core/app/Publisher.h"

#include "core/workspace/AtomicFile.h"

namespace postrix {

std::filesystem::path HelpFile(const std::filesystem::path& root_dir) {
    return root_dir / "help" / "index.html";
}

std::string HelpUrl(const std::filesystem::path& help_file, int context) {
    std::string url = FileUrl(help_file);
    // Added after the encoding, so this "#" stays a separator (1001 gives "#help-1001"), while one
    // in the path becomes "%23".
    if (context != 0) {
        url += "#help-" + std::to_string(context);
    }
    return url;
}

std::string HelpAddress(const std::filesystem::path& help_file, int context,
                        const std::filesystem::path& pages_dir) {
    if (context == 0) {
        return FileUrl(help_file);
    }
    // The target is percent-encoded down to letters, digits and ":/-_.~#", so it needs no quoting in HTML or
    // in the script's string.
    std::string const target = HelpUrl(help_file, context);
    std::error_code ec;
    std::filesystem::create_directories(pages_dir, ec);
    std::filesystem::path const page = pages_dir / ("help-" + std::to_string(context) + ".html");
    WriteFileAtomically(page,
                        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Postrix Help</title>\n"
                        "<meta http-equiv=\"refresh\" content=\"0; url=" +
                            target + "\">\n<script>location.replace(\"" + target +
                            "\");</script>\n</head><body><p><a href=\"" + target +
                            "\">Postrix Help</a></p></body></html>\n",
                        Flush::Skip);
    return FileUrl(page);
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
