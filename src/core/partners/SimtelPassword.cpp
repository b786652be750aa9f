#include "core/partners/SimtelPassword.h"

#include "core/workspace/ProfileFile.h"

namespace postrix {
namespace {

// The "Simtel" site's settings file is "Simtel.ini" like every site's; workspaces from a desktop that
// ignores case may hold it as "simtel.ini", which is used when that is the one present.
std::filesystem::path SimtelFile(const TGWide& gwide) {
    auto const own = gwide.SitesDir() / "Simtel.ini";
    auto const lower = gwide.SitesDir() / "simtel.ini";
    std::error_code ec;
    return !std::filesystem::exists(own, ec) && std::filesystem::exists(lower, ec) ? lower : own;
}

std::filesystem::path Simtel16File(const TGWide& gwide) {
    return gwide.SitesDir() / "Simtel 16bit.ini";
}

} // namespace

bool IsSimtelSite(std::string_view site_name) {
    return site_name == kSimtelSite || site_name == kSimtel16Site;
}

std::string LoadSimtelPassword(const TGWide& gwide) {
    std::string password = ProfileFile(SimtelFile(gwide)).ReadText("SETTINGS", "LOGIN_PASSWORD", "");
    if (password.empty()) {
        password = ProfileFile(Simtel16File(gwide)).ReadText("SETTINGS", "LOGIN_PASSWORD", "");
    }
    return password;
}

void StoreSimtelPassword(const TGWide& gwide, std::string_view password) {
    for (std::filesystem::path const& file : {SimtelFile(gwide), Simtel16File(gwide)}) {
        ProfileFile profile(file);
        std::error_code ec;
        // Nothing to write makes no file: a library without the Simtel sites gains none for an empty
        // password, and a file that holds this password already is left as it is. ("\n" cannot be a value
        // of a line file, so it tells a missing key from an empty one.)
        bool const unchanged = std::filesystem::exists(file, ec)
                                   ? profile.ReadText("SETTINGS", "LOGIN_PASSWORD", "\n") == password
                                   : password.empty();
        if (!unchanged) {
            profile.WriteText("SETTINGS", "LOGIN_PASSWORD", password);
        }
    }
}

void KeepSimtelPassword(const TGWide& gwide, const std::function<void()>& replace) {
    std::string const password = LoadSimtelPassword(gwide);
    // No password to keep: the files stay as `replace` left them, and no Simtel file is made where none is.
    auto const put_back = [&gwide, &password] {
        if (password.empty()) {
            return;
        }
        std::error_code ec;
        for (const std::filesystem::path& file : {SimtelFile(gwide), Simtel16File(gwide)}) {
            ProfileFile const ini(file);
            if (std::filesystem::exists(file, ec) &&
                ini.ReadText("SETTINGS", "LOGIN_PASSWORD", "") != password) {
                ini.WriteText("SETTINGS", "LOGIN_PASSWORD", password);
            }
        }
    };
    try {
        replace();
    } catch (...) {
        put_back();
        throw;
    }
    put_back();
}

} // namespace postrix
