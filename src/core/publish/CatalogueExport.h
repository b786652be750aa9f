// What every front end of the catalogue export shares: where a file lies in a local clone, the commit's
// message, and where the feed's API key comes from.
#pragma once

#include "core/catalogue/PadFile.h"
#include "core/ports/SecretStore.h"
#include "core/publish/Catalogues.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace postrix {

// The environment variable that gives the Chocolatey feed's API key before the secret store does.
inline constexpr const char* kChocolateyApiKeyVariable = "POSTRIX_CHOCOLATEY_API_KEY";

// In a clone, a Scoop manifest lies in the bucket's folder; winget's layout is the repository's own.
std::filesystem::path InClone(Catalogue catalogue, const std::filesystem::path& path);

// The first file is named after the package: winget's version manifest "<id>.yaml", Scoop's "<name>.json".
std::string CommitMessage(Catalogue catalogue, const PadRecords& records,
                          const std::vector<ManifestFile>& files);

// A file's modification time as the user reads it, in local time: "2026-12-31 07:05".
std::string FileDateText(std::filesystem::file_time_type modified);

// The key from the environment variable, else from the secret store; nothing when neither holds one.
std::optional<std::string> ChocolateyApiKey(SecretStore& secrets);

} // namespace postrix
