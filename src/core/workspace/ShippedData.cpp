#include "workspace/ShippedData.h"

namespace postrix {

std::optional<std::filesystem::path> FindShippedData(const std::filesystem::path& program_dir,
                                                     const std::filesystem::path& fallback) {
    std::error_code ec;
    for (auto const& candidate : {program_dir / "defaults", fallback}) {
        if (!candidate.empty() && std::filesystem::is_directory(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

int InstallShippedData(const std::filesystem::path& source, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    int copied = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        fs::path const target = root / fs::relative(it->path(), source, ec);
        if (ec || fs::exists(target, ec)) {
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (fs::copy_file(it->path(), target, fs::copy_options::skip_existing, ec) && !ec) {
            ++copied;
        }
    }
    return copied;
}

} // namespace postrix
