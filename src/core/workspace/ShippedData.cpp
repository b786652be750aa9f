#include "core/workspace/ShippedData.h"

namespace postrix {

int InstallShippedData(const std::filesystem::path& source, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    int copied = 0;
    std::error_code ec;
    // increment(ec) overwrites whatever error a skipped file left, so only a failure of the walk
    // itself ends the loop.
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
