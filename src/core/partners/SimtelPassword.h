// The one upload password the two Simtel sites share, kept in both sites' settings files.
#pragma once

#include "workspace/GlobalWide.h"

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

} // namespace postrix
