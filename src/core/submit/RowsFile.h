// The rows file as a run keeps it: written before every site, each row's line encoded once and again only
// when the run changed that row, and the file traded for a spare rather than made anew, so a long run's
// writes cost no more per site than a short one's.
#pragma once

#include "core/submit/SiteSelection.h"
#include "core/workspace/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace postrix {

class RowsFileWriter {
public:
    RowsFileWriter(std::filesystem::path file, const std::vector<SiteSelection>& rows);

    // Row `i` changed to `row`.
    void Update(std::size_t i, const SiteSelection& row);
    // The file's bytes as WriteSiteSelectionFile writes them for the same rows.
    std::string Bytes() const;
    // Replaces the file (nothing for a run without rows). A write that need not wait for the disk is passed
    // over when no row changed since the last one: the file already holds them. Throws WriteError.
    void Write(Flush flush);

private:
    struct Line {
        std::string utf8;
        std::string encoded; // Windows-1252 when it fits, else the UTF-8
        bool fits = true;
    };
    static Line Encode(const SiteSelection& row);

    RewrittenFile file_;
    std::vector<Line> lines_;
    std::size_t not_fitting_ = 0; // lines that Windows-1252 cannot hold: then the file is UTF-8
    bool written_ = false;        // the file holds the rows as they stand
};

} // namespace postrix
