#include "core/catalogue/PadFile.h"

#include "core/workspace/CodePage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>

namespace postrix {
namespace {

constexpr std::string_view kRoot = "XML_DIZ_INFO";

// The sections the format defines; anything else below the root (affiliate programs, press releases,
// a download site's own block) is listed and left alone.
constexpr std::array<std::string_view, 7> kKnownSections = {"MASTER_PAD_VERSION_INFO",
                                                            "Company_Info",
                                                            "Program_Info",
                                                            "Program_Descriptions",
                                                            "Web_Info",
                                                            "Permissions",
                                                            "Signature"};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The encoding named by the XML declaration, lower case, or empty when there is none.
std::string DeclaredEncoding(std::string_view bytes) {
    // Matches only at the very first byte, so the caller must strip a byte order mark first; a
    // blank line before the declaration also means no encoding is found.
    if (!StartsWith(bytes, "<?xml")) {
        return {};
    }
    std::string_view const decl = bytes.substr(0, bytes.find("?>"));
    std::size_t pos = decl.find("encoding");
    if (pos == std::string_view::npos) {
        return {};
    }
    // Either quote may open the name and the same one must close it: encoding='Windows-1252' gives
    // "windows-1252".
    pos = decl.find_first_of("\"'", pos);
    if (pos == std::string_view::npos) {
        return {};
    }
    std::size_t const end = decl.find(decl[pos], pos + 1);
    if (end == std::string_view::npos) {
        return {};
    }
    return Lower(decl.substr(pos + 1, end - pos - 1));
}

// Expects a lower-case name. Latin-1 and ASCII share the Windows-1252 path because they differ
// from it only in bytes from 0x80 up, and Latin-1 only in 0x80-0x9F.
bool IsSingleByteEncoding(std::string_view name) {
    return name == "windows-1252" || name == "cp1252" || name == "iso-8859-1" || name == "iso8859-1" ||
           name == "latin1" || name == "latin-1" || name == "us-ascii" || name == "ascii";
}

// Windows-1252 bytes as UTF-8, byte by byte: taken whole, bytes that happen to form valid UTF-8 would be
// kept as UTF-8 by the file decoder.
std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A lone byte from 0x80 up is never valid UTF-8, so the pair C3 A9 becomes two
            // characters here instead of one.
            out += DecodeFileText(std::string_view(&c, 1));
        }
    }
    return out;
}

// True when the text at `pos` (just after "&") is an entity or character reference.
bool StartsReference(std::string_view text, std::size_t pos) {
    // Entity names are short; looking no further keeps a file full of "&" linear.
    constexpr std::size_t kLongestName = 32;
    // The cut keeps the start of the text, so the position found needs no offset. A name may have
    // at most 32 characters.
    std::size_t const semi = text.substr(0, pos + kLongestName + 1).find(';', pos);
    if (semi == std::string_view::npos || semi == pos) {
        return false;
    }
    std::string_view const name = text.substr(pos, semi - pos);
    if (name[0] == '#') {
        // "#65" drops one character and "#x41" two; a bare "#" or "#x" leaves no digits and is no
        // reference.
        bool const hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::string_view const digits = name.substr(hex ? 2 : 1);
        return !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
            return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                       : std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    }
    // Bytes from 0x80 up pass because XML names may hold non-ASCII letters. Only the shape is
    // tested: "&nbsp;" counts as a reference, "&2nd;" does not.
    auto const nameChar = [](char c) {
        auto const u = static_cast<unsigned char>(c);
        return std::isalnum(u) != 0 || c == '_' || c == '-' || c == '.' || c == ':' || u >= 0x80;
    };
    return std::isdigit(static_cast<unsigned char>(name[0])) == 0 &&
           std::all_of(name.begin(), name.end(), nameChar);
}

// The end of the comment or CDATA section that starts at `pos`, or `pos` when none starts there.
std::size_t SkipVerbatim(std::string_view text, std::size_t pos) {
    for (auto const& [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                                      std::pair<std::string_view, std::string_view>{"<![CDATA[", "]]>"}}) {
        if (text.substr(pos, open.size()) == open) {
            // The search starts behind the opening mark, so "<!-->" does not close itself. An
            // unclosed section runs to the end of the text.
            std::size_t const end = text.find(close, pos + open.size());
            return end == std::string_view::npos ? text.size() : end + close.size();
        }
    }
    return pos;
}

// Escapes every "&" that starts no reference, outside comments and CDATA sections. Returns the count.
std::size_t EscapeRawAmpersands(std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // An ampersand is literal in these sections, so escaping it would change the value that is
        // read.
        if (std::size_t const skipped = SkipVerbatim(text, pos); skipped != pos) {
            out.append(text, pos, skipped - pos);
            pos = skipped;
        } else if (text[pos] == '&' && !StartsReference(text, pos + 1)) {
            // "?a=1&b=2;" is escaped although a semicolon follows, since "=" cannot be part of a
            // name.
            out += "&amp;";
            ++count;
            ++pos;
        } else {
            out += text[pos++];
        }
    }
    text = std::move(out);
    return count;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns a view into the caller's buffer, which must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

struct Collector {
    PadDocument& document;
    std::size_t trimmed = 0;

    // Joins the text and CDATA pieces before trimming, so "A <![CDATA[B]]>" gives "A B". A blank
    // value is dropped and not counted as trimmed, which makes a blank element look the same as an
    // absent one.
    void leaf(pugi::xml_node node, const std::string& path) {
        std::string text;
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                text += child.value();
            }
        }
        std::string_view const value = Trim(text);
        if (value.size() != text.size() && !value.empty()) {
            ++trimmed;
        }
        if (!value.empty()) {
            document.fields.push_back({path, std::string(value)});
        }
    }

    // Goes depth first, so fields keep document order. An element with child elements is not a
    // field itself, and text placed directly in it is ignored.
    void walk(pugi::xml_node node, const std::string& path, int depth = 0) {
        // The format nests four levels deep; a file nested far deeper is not worth a deep recursion.
        constexpr int kDeepest = 16;
        // The root is depth 0, so elements at depth 17 and below are left out without an error.
        if (depth > kDeepest) {
            return;
        }
        bool hasElements = false;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            hasElements = true;
            walk(child, path.empty() ? child.name() : path + "/" + child.name(), depth + 1);
        }
        // The root has an empty path and never becomes a field, even when it has no children.
        if (!hasElements && !path.empty()) {
            leaf(node, path);
        }
    }
};

} // namespace

// The first of several equal paths wins. The view points into `fields` and lasts only until that
// list changes; a missing path gives an empty view.
std::string_view PadDocument::value(std::string_view path) const {
    for (PadField const& field : fields) {
        if (field.path == path) {
            return field.value;
        }
    }
    return {};
}

PadReadResult ReadPad(std::string_view bytes) {
    PadReadResult result;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (Trim(bytes).empty()) {
        result.error = "not XML at all: the file is empty";
        return result;
    }
    std::string const declared = DeclaredEncoding(bytes);
    std::string text;
    // A declared single-byte encoding is followed even if the bytes would pass as UTF-8, and this
    // is not noted as a repair.
    if (IsSingleByteEncoding(declared)) {
        text = Cp1252ToUtf8(bytes);
    } else if (!IsValidUtf8(bytes)) {
        text = Cp1252ToUtf8(bytes);
        result.repairs.push_back("the file says it is " +
                                 (declared.empty() ? std::string("utf-8") : declared) +
                                 " but its bytes are not: read as Windows-1252");
    } else {
        text = std::string(bytes);
    }
    if (std::size_t const escaped = EscapeRawAmpersands(text); escaped > 0) {
        result.repairs.push_back("escaped " + std::to_string(escaped) + " \"&\" that started no entity");
    }

    pugi::xml_document xml;
    // UTF-8 is forced because the text is already converted, while its declaration may still name
    // the old encoding. The offset reported on failure counts bytes in this converted and escaped
    // text, not in the file.
    pugi::xml_parse_result const parsed =
        xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        result.repairs.clear();
        result.error = std::string("not XML at all: ") + parsed.description() + " at byte " +
                       std::to_string(parsed.offset);
        return result;
    }
    pugi::xml_node const root = xml.document_element();
    if (std::string_view(root.name()) != kRoot) {
        result.repairs.clear();
        result.error = "not a PAD file: root element is " + std::string(root.name());
        return result;
    }

    PadDocument document;
    Collector collector{document};
    collector.walk(root, {});
    // The walk has already stored the fields of unknown sections too; this adds their names, once
    // each, in order of first appearance.
    for (pugi::xml_node section : root.children()) {
        std::string_view const name = section.name();
        if (section.type() == pugi::node_element &&
            std::find(kKnownSections.begin(), kKnownSections.end(), name) == kKnownSections.end() &&
            std::find(document.unknownSections.begin(), document.unknownSections.end(), name) ==
                document.unknownSections.end()) {
            document.unknownSections.emplace_back(name);
        }
    }
    // A file without a version is still accepted and leaves this empty.
    document.version = std::string(document.value("MASTER_PAD_VERSION_INFO/MASTER_PAD_VERSION"));
    if (collector.trimmed > 0) {
        result.repairs.push_back("trimmed the space around " + std::to_string(collector.trimmed) + " values");
    }
    result.document = std::move(document);
    return result;
}

} // namespace postrix
