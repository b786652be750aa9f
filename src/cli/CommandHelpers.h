// What several commands share: finding a listed name as typed, values in both output forms, counted blocks.
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace postrix {

using Json = nlohmann::ordered_json;

// A stored value as the program holds it: text, a whole number or a flag.
using FieldValue = std::variant<std::string, int, bool>;

// What a set password looks like on screen: the fact that there is one, never the password or its length.
inline constexpr std::string_view kPasswordMask = "********";

// The entry NAME stands for: the one equal to it, else the only one equal without regard to case. The
// entry, not NAME, names the record's files, exactly as selecting it in the pick list would. Throws
// std::runtime_error naming `list_name` when there is no such entry or several.
std::string FindListed(const std::vector<std::string>& list, const std::string& name,
                       std::string_view list_name);

// Plain form: flags as "1"/"0" and numbers in decimal, the way the files store them.
std::string PlainText(const FieldValue& value);
Json ToJson(const FieldValue& value);

// A block of lines in the plain layout: "[heading] N", then exactly N lines, so that no line of the block
// can pass for a heading.
void PrintCountedLines(std::ostream& out, std::string_view heading, const std::vector<std::string>& lines);

} // namespace postrix
