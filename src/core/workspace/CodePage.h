// Text as it lies on disk (Windows-1252 in old workspaces, UTF-8 where needed) and as the program holds it
// (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace postrix {

// The UTF-8 byte-order mark some editors put before a file's text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// File bytes to UTF-8: valid UTF-8 that holds non-ASCII bytes stays as it is; anything else is Windows-1252.
std::string DecodeFileText(std::string_view bytes);

// UTF-8 to file bytes: Windows-1252 when every character fits, so old workspaces stay byte-identical;
// otherwise the UTF-8 itself, so nothing the user typed is ever lost or turned into '?'.
std::string EncodeFileText(std::string_view utf8);

// A whole file's bytes: EncodeFileText, with a byte-order mark put before text whose own first character is
// U+FEFF, since DecodeFileText takes one leading mark off; every other file is written as EncodeFileText
// writes it.
std::string EncodeWholeFile(std::string_view utf8);

bool IsValidUtf8(std::string_view bytes);

// Number of characters (code points) in UTF-8 text, and the first `count` of them.
std::size_t Utf8Length(std::string_view utf8);
std::string_view Utf8Prefix(std::string_view utf8, std::size_t count);

} // namespace postrix
