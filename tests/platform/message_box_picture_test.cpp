#include "platform/message_box.h"
#include "platform/message_box_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Return answers the first button; Escape and closing the box answer Cancel or No, else the first.
TEST(MessageBoxPicture, EachWayOfLeavingTheBoxAnswersAsTheBoxTypeSays)
{
    const struct {
        UINT type;
        int returnAnswer;
        int closeAnswer;
    } table[] = {
        {MB_OK, IDOK, IDOK},          {MB_OKCANCEL, IDOK, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT, IDABORT},
        {MB_YESNOCANCEL, IDYES, IDNO}, {MB_YESNO, IDYES, IDNO},       {MB_RETRYCANCEL, IDRETRY, IDCANCEL},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        const CMessageBoxPicture picture(u"Connection lost.", row.type | MB_ICONERROR);
        EXPECT_EQ(picture.ReturnAnswer(), row.returnAnswer);
        EXPECT_EQ(picture.CloseAnswer(), row.closeAnswer);
        // Each of the type's buttons answers a click on it, and the text above them answers none.
        for (const int* answer = MessageBoxButtons(row.type); *answer != 0; ++answer) {
            const POINT centre = picture.ButtonCentre(*answer);
            EXPECT_EQ(picture.ButtonAt(centre.x, centre.y), *answer);
        }
        EXPECT_EQ(picture.ButtonAt(picture.Width() / 2, 20), 0);
        EXPECT_LE(picture.ButtonCentre(picture.CloseAnswer()).x, picture.Width());
    }
}

// The text is drawn above the buttons and long text wraps into a taller box of bounded width.
TEST(MessageBoxPicture, TheTextIsDrawnAndLongTextWraps)
{
    const CMessageBoxPicture shortBox(u"Saved.", MB_OK);
    std::u16string words;
    for (int i = 0; i < 30; ++i)
        words += u"word ";
    const CMessageBoxPicture longBox(words, MB_OK);
    EXPECT_GT(longBox.Height(), shortBox.Height());
    EXPECT_LT(longBox.Width(), 480);
    // Black text pixels above the button row.
    const auto& pixels = shortBox.Pixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(shortBox.Width() * shortBox.Height()));
    const auto textEnd = pixels.begin() + static_cast<std::ptrdiff_t>(shortBox.Width()) * (shortBox.ButtonCentre(IDOK).y - 13);
    EXPECT_NE(std::find(pixels.begin(), textEnd, 0x000000u), textEnd);
}

}  // namespace
