// The one rule for the kuid line of a "config.txt" and the line of any other
// tag, and for whether a KUID changed.
#include "frame/core/assetconfig/ConfigKuidLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigKuidLine, OnlyTheTagItselfAtTheTopLevelAndForKuidWithAKuidText)
{
    struct Case {
        const char* line;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"kuid <kuid:1:2>", "<kuid:1:2>"},
        {"  KUID   <KUID2:1:2:3>  ", "<KUID2:1:2:3>"},
        {"kuid\t\t\t<kuid:1:2>", "\t\t\t<kuid:1:2>"}, // the tag writer's tabs stay
        {"kuid-table {", std::nullopt},               // another tag
        {"kuidx <kuid:3:4>", std::nullopt},
        {"kuid<kuid:1:2>", std::nullopt},
        {"\tkuid <kuid:1:2>", std::nullopt},          // inside a block
        {"kuid", std::nullopt},
        {"kuid  ", std::nullopt},
        {"kuid <NULL>", std::nullopt},
        {"username \"kuid <kuid:1:2>\"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame::kuidLineValue(c.line), c.value) << c.line;

    // Any other tag by the same rule, whatever its value.
    const Case names[] = {
        {"username \"Blue\"", "\"Blue\""},
        {" UserName\t\t\"Blue\" ", "\t\t\"Blue\""},
        {"username-de \"Blau\"", std::nullopt},
        {"usernames 3", std::nullopt},
        {"\tusername \"inner\"", std::nullopt},
        {"username\"Blue\"", std::nullopt},
    };
    for (const Case& c : names)
        EXPECT_EQ(frame::tagLineValue(c.line, "username"), c.value) << c.line;

    EXPECT_EQ(frame::firstKuidLine("kuid-table {\r\n\t0 <kuid:5:5>\r\n}\r\nkuid\t<kuid:1:2>\r\nkuid <kuid:3:4>\r\n"),
              "kuid\t<kuid:1:2>");
    EXPECT_EQ(frame::firstKuidLine("name \"a\"\r\n"), "");
    // The UTF-8 mark of a text begins no line; inside a text it is a letter.
    EXPECT_EQ(frame::firstKuidLine("\xEF\xBB\xBFkuid <kuid:1:2>\r\n"), "kuid <kuid:1:2>");
    EXPECT_EQ(frame::firstKuidLine("a 1\r\n\xEF\xBB\xBFkuid <kuid:1:2>\r\n"), "");
}

TEST(ConfigKuidLine, AKuidIsRenewedWhenItsCoreDiffers)
{
    EXPECT_TRUE(frame::isRenewedKuid("<kuid:1:3>", "\t<kuid:1:2>"));
    EXPECT_TRUE(frame::isRenewedKuid("<kuid:1:3>", ""));
    EXPECT_FALSE(frame::isRenewedKuid("\t\t<kuid:1:2> ", "<kuid:1:2>"));
    EXPECT_FALSE(frame::isRenewedKuid(" \t", ""));
    EXPECT_FALSE(frame::isRenewedKuid("", "<kuid:1:2>"));
}

} // namespace
