#include "platform/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Load(UINT id)
{
    char16_t buffer[256];
    const int length = LoadStringW(nullptr, id, buffer, 256);
    return std::u16string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

// The texts are the program's own; these rows check that the build keeps them byte for byte
// (line breaks, blanks at either end, characters outside ASCII).
TEST(StringTable, HoldsTheProgramsTextsExactly)
{
    struct Case { UINT id; std::u16string text; };
    const Case cases[] = {
        {1, u"Kuvo"},
        {2, u"Kuvo_Velnor."},
        {3, u"43"},
        {8, u"Connection not available.  \nPlease try again."},
        {21, u"No game table is available.  Please create own table "},
        {34, u"Downloading  \n%d%%  complete."},
        {44, u"  "},
        {54, u"Ball in hand. Call a pocket."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Load(row.id), row.text);
    }
    EXPECT_EQ(Load(56).substr(0, 65), u"Play online as a Guest or login using your \nClub Velnor\u2122 account.");
    EXPECT_EQ(Load(4), u"") << "ids the table does not hold answer nothing";
}
