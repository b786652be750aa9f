// The rows file as a run writes it: the same bytes as the whole-file writer, whatever code page each row
// needs, also after rows change; and a write with nothing new is passed over.
#include "core/submit/RowsFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace postrix {
namespace {

SiteSelection Row(std::string site, Submission submit = Submission::New) {
    SiteSelection row;
    row.Site = std::move(site);
    row.Submit = submit;
    row.Category1 = row.Category2 = "N/A";
    row.LastPost = std::nullopt;
    row.Post = PostMark::Marked;
    return row;
}

TEST(RowsFileWriter, WritesWhatTheWholeFileWriterWritesAsRowsChange) {
    test::TempDir dir;
    auto const mine = dir / "mine_SITES.dat";
    auto const whole = dir / "whole_SITES.dat";
    // Plain ASCII, text Windows-1252 holds ("Café"), and text it cannot hold ("Zürich ✓").
    std::vector<SiteSelection> rows{Row("Alpha"), Row("Café Soft"), Row("Beta")};
    RowsFileWriter writer(mine, rows);
    auto expect_same = [&](const char* when) {
        writer.Write(Flush::Skip);
        WriteSiteSelectionFile(whole, rows);
        EXPECT_EQ(test::ReadBytes(mine), test::ReadBytes(whole)) << when;
        EXPECT_EQ(writer.Bytes(), test::ReadBytes(whole)) << when;
    };
    expect_same("Windows-1252");
    rows[2] = Row("Zürich ✓", Submission::Update);
    writer.Update(2, rows[2]);
    expect_same("a row beyond Windows-1252 makes the file UTF-8");
    rows[2] = Row("Beta", Submission::Update);
    writer.Update(2, rows[2]);
    expect_same("back to Windows-1252");
    rows[0].Post = PostMark::PassedOver;
    writer.Update(0, rows[0]);
    writer.Update(7, Row("Nowhere")); // no such row: nothing changes
    expect_same("a changed row, and one that is not there");
    rows[0] = Row("\xEF\xBB\xBF"
                  "Alpha \xE2\x9C\x93"); // a site whose own name starts with U+FEFF
    writer.Update(0, rows[0]);
    expect_same("a first row that starts with U+FEFF");
    std::vector<SiteSelection> read_back = rows;
    for (auto& row : read_back) {
        row.Post = PostCell::Read("?");
    }
    MergeSiteSelectionFile(read_back, mine);
    EXPECT_EQ(read_back[0].Post, PostMark::Marked) << "the row of that site is found again";
}

TEST(RowsFileWriter, AWriteWithNothingNewIsPassedOver) {
    test::TempDir dir;
    auto const file = dir / "Tool_SITES.dat";
    std::vector<SiteSelection> rows{Row("Alpha")};
    RowsFileWriter writer(file, rows);
    writer.Write(Flush::Skip);
    test::WriteBytes(file, "changed by another hand");
    writer.Write(Flush::Skip);
    EXPECT_EQ(test::ReadBytes(file), "changed by another hand");
    // The run's last write always goes to disk.
    writer.Write(Flush::Wait);
    EXPECT_EQ(test::ReadBytes(file), writer.Bytes());
    writer.Update(0, Row("Alpha", Submission::Update));
    test::WriteBytes(file, "changed again");
    writer.Write(Flush::Skip);
    EXPECT_EQ(test::ReadBytes(file), writer.Bytes());
}

} // namespace
} // namespace postrix
