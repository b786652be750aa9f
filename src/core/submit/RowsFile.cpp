#include "core/submit/RowsFile.h"

#include "core/workspace/CodePage.h"

#include <algorithm>

namespace postrix {

RowsFileWriter::RowsFileWriter(std::filesystem::path file, const std::vector<SiteSelection>& rows)
    : file_(std::move(file)) {
    lines_.reserve(rows.size());
    for (auto const& row : rows) {
        lines_.push_back(Encode(row));
        not_fitting_ += lines_.back().fits ? 0 : 1;
    }
}

RowsFileWriter::Line RowsFileWriter::Encode(const SiteSelection& row) {
    Line line{SiteSelectionLine(row), {}, true};
    line.encoded = EncodeFileText(line.utf8);
    // Plain ASCII reads the same either way; other text that comes back unchanged did not fit.
    bool const ascii = std::all_of(line.utf8.begin(), line.utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    line.fits = ascii || line.encoded != line.utf8;
    return line;
}

void RowsFileWriter::Update(std::size_t i, const SiteSelection& row) {
    if (i >= lines_.size()) {
        return;
    }
    not_fitting_ -= lines_[i].fits ? 0 : 1;
    lines_[i] = Encode(row);
    written_ = false;
    not_fitting_ += lines_[i].fits ? 0 : 1;
}

std::string RowsFileWriter::Bytes() const {
    // The whole file is Windows-1252 only when every line fits, as for a file written in one piece.
    bool const cp1252 = not_fitting_ == 0;
    std::size_t size = 0;
    for (auto const& line : lines_) {
        size += (cp1252 ? line.encoded : line.utf8).size() + 2;
    }
    std::string bytes;
    bytes.reserve(size + kByteOrderMark.size());
    // As the whole-file writer does, a mark before a first line whose own text starts with U+FEFF: reading
    // takes one mark off.
    if (!cp1252 && !lines_.empty() && lines_.front().utf8.starts_with(kByteOrderMark)) {
        bytes += kByteOrderMark;
    }
    for (auto const& line : lines_) {
        bytes += cp1252 ? line.encoded : line.utf8;
        bytes += "\r\n";
    }
    return bytes;
}

void RowsFileWriter::Write(Flush flush) {
    if (lines_.empty() || (written_ && flush == Flush::Skip)) {
        return;
    }
    file_.Write(Bytes(), flush);
    written_ = true;
}

} // namespace postrix
