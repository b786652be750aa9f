// The one upload password the two Simtel sites share, kept in both sites' settings files.
#pragma once

#include "core/workspace/GlobalWide.h"

#include <functional>
#include <string>
#include <string_view>

namespace postrix {

inline constexpr std::string_view kSimtelSite = "Simtel";
inline constexpr std::string_view kSimtel16Site = "Simtel 16bit";

// Whether the site is one of the two, compared exactly.
bool IsSimtelSite(std::string_view site_name);

// "LOGIN_PASSWORD" of the "Simtel" site, else of "Simtel 16bit"; empty when neither has one.
std::string LoadSimtelPassword(const TGWide& gwide);

// Writes the password (also when empty) into both sites' settings files. Throws WriteError.
void StoreSimtelPassword(const TGWide& gwide, std::string_view password);

// Runs `replace`, which may put other Simtel site files in place (a data-file update or its undo), and then
// writes the password the old files held into each of the two files that is there afterwards: the files a
// publisher ships carry no password, and the user's must not be lost with the old files. Also when `replace`
// throws, before its exception goes on. Throws WriteError.
void KeepSimtelPassword(const TGWide& gwide, const std::function<void()>& replace);

} // namespace postrix
