#include "core/publish/Sha256.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

namespace postrix {
namespace {

using test::TempDir;

// The standard's own examples, plus lengths around the 55/56/64-byte edges where the padding spills into
// a second block.
TEST(Sha256, GivesTheStandardDigests) {
    struct Case {
        std::string input;
        std::string_view digest;
    };
    std::array<Case, 6> const cases = {{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstno"
         "pqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
    }
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::string data;
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        data.push_back(static_cast<char>(random() & 0xff));
    }
    for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 4096u}) {
        Sha256 hash;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            hash.Update(std::string_view(data).substr(at, piece));
        }
        EXPECT_EQ(ToHex(hash.Final()), Sha256Hex(data)) << "pieces of " << piece;
    }
}

// A file of a few megabytes, larger than a read chunk and not a multiple of one, against sha256sum.
TEST(Sha256, FileDigestMatchesSha256sum) {
    TempDir dir;
    std::filesystem::path const file = dir / "setup.exe";
    {
        std::ofstream out(file, std::ios::binary);
        std::mt19937 random(11);
        for (int i = 0; i < 3 * 1024 * 1024 + 12345; ++i) {
            out.put(static_cast<char>(random() & 0xff));
        }
    }
    std::string const command = "sha256sum '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 65> expected{};
    ASSERT_EQ(std::fread(expected.data(), 1, 64, pipe), 64u);
    ::pclose(pipe);

    auto const digest = DigestFile(file);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(digest->sha256, std::string(expected.data()));
    EXPECT_EQ(digest->size, 3u * 1024 * 1024 + 12345);
    EXPECT_FALSE(DigestFile(dir / "missing.exe").has_value());
    EXPECT_FALSE(DigestFile(dir.path()).has_value()) << "a folder is no file";
}

} // namespace
} // namespace postrix
