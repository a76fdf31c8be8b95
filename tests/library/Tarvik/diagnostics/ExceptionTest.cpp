// Exception texts and their limits, hardware fault names and result rows.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/base/ResultClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Each text field has a cap: the reason holds at most 255 characters and the description at most
// 4095, whether it is set in the constructor, replaced or appended to. A bare Exception has no
// file, so File is null rather than an empty string.
TEST(Exception, TextsStartEmptyAndAreCutToTheirFields)
{
    const Qor::Exception plain;
    EXPECT_STREQ(plain.Class(), "Unknown");
    EXPECT_STREQ(plain.Description(), "");
    EXPECT_EQ(plain.File(), nullptr);

    // A FileEx starts with a fixed no-call-stack description, and its reason stays empty until it
    // is set.
    Qor::FileEx e("File.cpp", 12);
    EXPECT_STREQ(e.Class(), "File");
    EXPECT_STREQ(e.Description(), "No call stack available\r\n");
    EXPECT_STREQ(e.Reason(), "");
    EXPECT_EQ(e.Line(), 12);
    EXPECT_STREQ(e.File(), "File.cpp");

    // AddReasonf joins the new text to the old reason with "  -  ", which gives "open a.txt  -
    // code 3".
    e.SetReasonf("open %s", "a.txt");
    e.AddReasonf("code %d", 3);
    EXPECT_STREQ(e.Reason(), "open a.txt  -  code 3");

    const std::string long300(300, 'r');
    const Qor::Exception cut("f", 1, long300.c_str());
    EXPECT_EQ(std::strlen(cut.Reason()), 255u);
    // The copy keeps the full 255-character reason, so appending "more" leaves the length
    // unchanged.
    Qor::Exception full(cut);
    full.AddReasonf("more");
    EXPECT_EQ(std::strlen(full.Reason()), 255u);
    const std::string long5000(5000, 'd');
    full.SetDescriptionf("%s", long5000.c_str());
    EXPECT_EQ(std::strlen(full.Description()), 4095u);
    // SetReasonf replaces the whole reason, so the long text gives way to "2.5".
    full.SetReasonf("%.1f", 2.5);
    EXPECT_STREQ(full.Reason(), "2.5");
}

TEST(Exception, HardwareFaultsAreNamedFromTheirCode)
{
    // A code with no name is shown as "Unknown Exception - " followed by its hex digits in lower
    // case and an h. The hardware flag stays false until SetHardwareException sets it.
    const Qor::HardwareException divide(0xC0000094);
    EXPECT_STREQ(divide.Reason(), "Integer Divide By Zero");
    EXPECT_STREQ(divide.Class(), "Hardware");
    EXPECT_FALSE(divide.IsHardwareException());
    const Qor::HardwareException odd(0x1234ABCD);
    EXPECT_STREQ(odd.Reason(), "Unknown Exception - 1234abcdh");
    Qor::HardwareException flagged(0xC0000005);
    flagged.SetHardwareException(true);
    EXPECT_TRUE(static_cast<const Qor::Exception&>(flagged).HardwareException());
    try {
        throw AssertEx("Thing.cpp", 7, "count > 0");
    } catch (const Qor::Exception& caught) {
        EXPECT_STREQ(caught.Class(), "Assertion");
        EXPECT_STREQ(caught.Reason(), "count > 0");
    }
}

namespace {
struct Reporter {
    // A fixed underlying type makes a code beyond the named ones a value of
    // the type, as the test below needs.
    enum Codes : std::uint32_t { RES_OK = 0, RES_NOT_FOUND, RES_DENIED };
    static const Qor::ResultTable results[];
    using Result = Qor::ResultClass<Reporter, Codes>;
};
// Code k is described by row k - 1, so RES_OK has no row, and the null pair ends the table.
const Qor::ResultTable Reporter::results[] = {
    {"RES_NOT_FOUND", "The file was not found"},
    {"RES_DENIED", "Access denied"},
    {nullptr, nullptr},
};
} // namespace

TEST(ResultClass, CodeKIsDescribedByRowKMinusOne)
{
    const Reporter::Result ok;
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_STREQ(ok.Name(), "");
    const Reporter::Result denied(Reporter::RES_DENIED);
    EXPECT_TRUE(denied.Failed());
    EXPECT_TRUE(denied == Reporter::RES_DENIED);
    EXPECT_STREQ(denied.Name(), "RES_DENIED");
    EXPECT_STREQ(denied.Text(), "Access denied");
    // Code 9 lies past the end row, so its name and text are both empty.
    const Reporter::Result beyond(static_cast<Reporter::Codes>(9));
    EXPECT_STREQ(beyond.Name(), "");
    EXPECT_STREQ(beyond.Text(), "");
}
