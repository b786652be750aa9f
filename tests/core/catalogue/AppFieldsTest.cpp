#include "core/catalogue/AppFields.h"

#include "support/AppFieldCases.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace postrix {
namespace {

TEST(AppFields, EachValueGetsThePagesVerdict) {
    for (auto const& c : test::kAppFieldCases) {
        const AppField* field = FindAppField(c.key);
        ASSERT_NE(field, nullptr) << c.key;
        FieldVerdict const verdict = JudgeAppValue(*field, c.typed);
        if (c.stored == nullptr) {
            EXPECT_FALSE(verdict.value)
                << c.key << "=" << c.typed << " kept as " << verdict.value.value_or("");
            EXPECT_FALSE(verdict.refusal.empty()) << c.key << "=" << c.typed;
        } else {
            EXPECT_EQ(verdict.value.value_or("<refused: " + verdict.refusal + ">"), c.stored)
                << c.key << "=" << c.typed;
        }
    }
}

// The package catalogues' fields have no place on the page: their own choices, or none made yet.
TEST(AppFields, CatalogueFieldsTakeTheirChoicesOrNone) {
    struct Case {
        const char *key, *typed;
        bool taken;
    };
    for (auto const& c : {Case{"ARCH", "x64", true}, Case{"ARCH", "", true}, Case{"ARCH", "amd64", false},
                          Case{"INSTALLERTYPE", "nullsoft", true}, Case{"INSTALLERTYPE", "NSIS", false},
                          Case{"PACKAGEID", "Acme.ZipTool", true}, Case{"PACKAGEID", "Acme Zip", false},
                          Case{"RELEASENOTESURL", "https://a.example/ notes", false},
                          Case{"TAGS", "zip, archive", true}, Case{"LICENSE", "MIT", true}}) {
        EXPECT_EQ(JudgeAppValue(*FindAppField(c.key), c.typed).value.has_value(), c.taken)
            << c.key << "=" << c.typed;
    }
}

TEST(AppFields, OneLineFieldsRefuseControlCharactersAndBrokenText) {
    for (auto const* typed : {"2.5\n", "2.5\r\nPRICE=0", "a\tb", "\x7F", "\xC3", "\xC0\xAF", "\xED\xA0\x80",
                              "\xF8"
                              "abc",
                              "\x80"
                              "abc",
                              "\xE2\x82"
                              "x"}) {
        EXPECT_FALSE(JudgeAppValue(*FindAppField("VERSION"), typed).value) << typed;
    }
}

TEST(AppFields, EveryStoredKeyButTheNameHasOneRow) {
    std::set<std::string_view> keys;
    for (AppField const& field : AppFields()) {
        EXPECT_TRUE(keys.insert(field.key).second) << field.key;
        EXPECT_EQ(FindAppField(field.field), &field) << field.key;
    }
    for (AppKey const& key : kAppInfoKeys) {
        EXPECT_EQ(key.field == nullptr, FindAppField(key.key) == nullptr) << key.key;
        if (key.field != nullptr) {
            EXPECT_EQ(FindAppField(key.key)->field, key.field) << key.key;
        }
    }
    EXPECT_EQ(FindAppField("NAME"), nullptr);
    EXPECT_EQ(FindAppField("version"), nullptr); // stored keys have one spelling
}

TEST(AppFields, DescriptionsAreLinesWithoutTheDollar) {
    struct Case {
        std::string text;
        std::optional<std::vector<std::string>> lines;
    };
    using Lines = std::vector<std::string>;
    for (auto const& c : {
             Case{"", Lines{}},
             Case{"One\nTwo\n", Lines{"One", "Two"}},
             Case{"One\r\nTwo", Lines{"One", "Two"}},
             Case{"One\n\nThree\n", Lines{"One", "", "Three"}},
             Case{"Tab\there", Lines{"Tab\there"}},
             Case{"Caf\xC3\xA9", Lines{"Caf\xC3\xA9"}},
             Case{"Only $5\n", std::nullopt},
             Case{"Bell\x07", std::nullopt},
             Case{"\xFF", std::nullopt},
         }) {
        std::string refusal;
        EXPECT_EQ(JudgeDescription(c.text, refusal), c.lines) << c.text;
        EXPECT_EQ(refusal.empty(), c.lines.has_value()) << c.text;
    }
}

} // namespace
} // namespace postrix
