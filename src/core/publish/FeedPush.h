// Sending a .nupkg to a NuGet v2 feed (Chocolatey's community repository is one), as `choco push` does:
// an HTTP PUT of a multipart form holding the package, with the API key in the X-NuGet-ApiKey header.
#pragma once

#include "core/net/HttpClient.h"

#include <string>
#include <string_view>

namespace postrix {

// Where the user's key for a Chocolatey feed is kept in the secret store: one key for the user, whatever
// the workspace.
inline constexpr std::string_view kChocolateyApiKeySecret = "CHOCOLATEYAPIKEY";

// The address the package goes to: the feed's, with "api/v2/package/" added unless it ends so already.
std::string PushAddress(std::string_view feed);

struct PushResult {
    bool ok = false;     // the feed took the package (a 2xx answer)
    long status = 0;     // the answer's status, 0 when none came
    std::string message; // for the user; never holds the key
};

// The key goes into the header alone; it is in no message, log or file.
PushResult PushNupkg(HttpClient& http, std::string_view feed, const std::string& apiKey,
                     std::string_view fileName, std::string_view nupkg);

} // namespace postrix
