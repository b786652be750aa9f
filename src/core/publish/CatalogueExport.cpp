#include "core/publish/CatalogueExport.h"

#include "core/publish/FeedPush.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace postrix {

std::filesystem::path InClone(Catalogue catalogue, const std::filesystem::path& path) {
    return catalogue == Catalogue::Scoop ? std::filesystem::path("bucket") / path : path;
}

std::string CommitMessage(Catalogue catalogue, const PadRecords& records,
                          const std::vector<ManifestFile>& files) {
    std::string const name = files.front().path.stem().string();
    return catalogue == Catalogue::Winget ? "New version: " + name + " version " + records.app.version
                                          : name + ": Update to version " + records.app.version;
}

std::string FileDateText(std::filesystem::file_time_type modified) {
    auto const system = std::chrono::file_clock::to_sys(modified);
    std::time_t const seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::size_t const length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

std::optional<std::string> ChocolateyApiKey(SecretStore& secrets) {
    if (const char* from_environment = std::getenv(kChocolateyApiKeyVariable);
        from_environment && *from_environment) {
        return std::string(from_environment);
    }
    auto stored = secrets.Read(kChocolateyApiKeySecret);
    if (stored && !stored->empty()) {
        return stored;
    }
    return std::nullopt;
}

} // namespace postrix
