// How a value from the records is written into each manifest format so that no value can change the
// file's structure: YAML double-quoted scalars, PowerShell single-quoted literals, text XML can hold.
#pragma once

#include <string>
#include <string_view>

namespace postrix {

// Valid UTF-8: every byte that starts no well-formed character becomes U+FFFD. Every format below is
// UTF-8, and a parser that meets a broken sequence refuses the whole file.
std::string ValidUtf8(std::string_view text);

// A YAML double-quoted scalar, quotes included. Every character a YAML reader would fold, strip or refuse
// (line breaks, tabs, other control characters, the byte-order mark, the Unicode line separators) is an
// escape, so the reader gives back exactly `text`.
std::string YamlQuoted(std::string_view text);

// A PowerShell single-quoted literal, quotes included. Inside one nothing is expanded ("$(...)", "`"
// and "$name" are plain characters); the only way out is a single quote, and PowerShell takes the
// typographic ones (U+2018-U+201B) as single quotes too, so each of them is doubled. Line breaks are
// removed: the literal stands on one line of the script.
std::string PowerShellQuoted(std::string_view text);

// The text with every character XML 1.0 cannot hold, even as a reference, removed (control characters but
// tab, line feed and carriage return; U+FFFE and U+FFFF), and each line break as a line feed, since an XML
// reader gives CR LF and CR back as LF. The XML writer escapes the rest.
std::string XmlText(std::string_view text);

// The text on one line: each line break (CR, LF, U+0085, U+2028, U+2029) and tab becomes a space.
std::string SingleLine(std::string_view text);

// True when the text holds a line break of any kind.
bool HasLineBreak(std::string_view text);

} // namespace postrix
