#include "core/net/ZipReader.h"

#include <zip.h>

#include <array>
#include <memory>

namespace postrix {
namespace {

std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied before zip_error_fini, which frees the text libzip may have built for this error.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

// Read-only: there is nothing to write back.
void ZipReader::ArchiveDiscarder::operator()(void* zip) const {
    zip_discard(static_cast<zip_t*>(zip));
}

ZipReader::ZipReader(const std::filesystem::path& archive) {
    int code = 0;
    // The consistency check reads the central directory against the local headers: a cut-off download
    // fails here instead of later, halfway through the members.
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip == nullptr) {
        throw ZipReadError("Unable to open " + archive.string() + ": " + OpenErrorText(code));
    }
    // Owned from here on, so a throw in the loop below still discards the archive.
    zip_.reset(zip);
    zip_int64_t const count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0) {
            throw ZipReadError("Unable to read entry " + std::to_string(i + 1) + " of " + archive.string() +
                               ": " + zip_strerror(zip));
        }
        ZipMember member;
        member.index = static_cast<std::uint64_t>(i);
        member.name = stat.name;
        // An archive that gives no size lists 0; Read goes by `limit`, not by this field.
        member.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
        member.directory = !member.name.empty() && member.name.back() == '/';
        members_.push_back(std::move(member));
    }
}

void ZipReader::Read(const ZipMember& member, std::uint64_t limit,
                     const std::function<void(std::string_view piece)>& piece) const {
    // Reading through to the end is what makes libzip compare the data with the stored CRC and size.
    std::unique_ptr<zip_file_t, FileCloser> const file(
        zip_fopen_index(static_cast<zip_t*>(zip_.get()), member.index, 0));
    if (!file) {
        throw ZipReadError("Unable to read " + member.name + ": " +
                           zip_strerror(static_cast<zip_t*>(zip_.get())));
    }
    std::array<char, 64 * 1024> buffer;
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t const got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            throw ZipReadError("Unable to read " + member.name + ": " + zip_file_strerror(file.get()));
        }
        if (got == 0) {
            return;
        }
        // Counted before delivery: with a limit of 100000 and two full buffers, the first 65536
        // bytes are handed on, then the total reaches 131072 and the second piece is withheld.
        total += static_cast<std::uint64_t>(got);
        if (total > limit) {
            throw ZipReadError("Unable to read " + member.name + ": it unpacks to more than allowed");
        }
        // The view holds only during the call, as the next read reuses the buffer. Pieces go out
        // before the CRC is known, so the data count as sound only once Read returns.
        piece(std::string_view(buffer.data(), static_cast<size_t>(got)));
    }
}

} // namespace postrix
