// Plain line files: lists loaded and saved whole (names, categories, scripts, descriptions).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// Splits at CR LF, lone CR or lone LF; a break at the very end adds no empty line; "" gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// Throws ReadError when the file cannot be read (callers test for the file first).
std::vector<std::string> LoadLineList(const std::filesystem::path& path);

// The lines of a file that may be absent: a missing or unreadable file gives no lines.
std::vector<std::string> LoadLineListIfPresent(const std::filesystem::path& path);

// Replaces the whole file; an empty list writes an empty file. Throws WriteError.
void SaveLineList(const std::filesystem::path& path, const std::vector<std::string>& lines);

} // namespace postrix
