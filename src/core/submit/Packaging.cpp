#include "core/submit/Packaging.h"

#include <zip.h>

#include <memory>
#include <system_error>

namespace postrix {
namespace {

constexpr zip_uint32_t kBestCompression = 9;

// Must run before zip_discard, because the error is kept in the handle.
std::string ArchiveError(zip_t* archive, const std::filesystem::path& path) {
    return "Unable to write " + path.string() + ": " + zip_error_strerror(zip_get_error(archive));
}

// Adds one file; libzip reads it only when the archive is closed.
bool AddFile(zip_t* archive, const std::filesystem::path& file) {
    // Start 0 and length -1 take the file from its beginning to its end.
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    if (source == nullptr) {
        return false;
    }
    zip_int64_t const index =
        zip_file_add(archive, file.filename().c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // libzip takes over the source only when the add succeeds; after a failure it still has to be
    // freed here.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                    kBestCompression) == 0;
}

} // namespace

std::string AddToArchive(const std::filesystem::path& archive,
                         const std::vector<std::filesystem::path>& files, bool fresh) {
    for (auto const& file : files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            return "Unable to read " + file.string();
        }
    }
    int error = 0;
    // An archive the files join is checked against its own directory first: rewritten as it is, a damaged
    // one would go on to the site with its damage and the added files in it.
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | (fresh ? ZIP_TRUNCATE : ZIP_CHECKCONS), &error);
    if (zip == nullptr) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        std::string text = "Unable to open " + archive.string() + ": " + zip_error_strerror(&details);
        zip_error_fini(&details);
        return text;
    }
    for (auto const& file : files) {
        if (!AddFile(zip, file)) {
            std::string text = ArchiveError(zip, archive);
            zip_discard(zip);
            return text;
        }
    }
    if (zip_close(zip) != 0) {
        std::string text = ArchiveError(zip, archive);
        zip_discard(zip);
        return text;
    }
    return {};
}

std::string CopyArchive(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        return "Unable to copy " + from.string() + " to " + to.string() + ": " + ec.message();
    }
    return {};
}

} // namespace postrix
