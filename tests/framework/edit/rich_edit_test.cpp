/*
 * Tests CKtRichEdit, whose content is a list of elements, each a character or a smiley picture,
 * rather than a plain string. Text goes in by program or by typing, registered codes turn into
 * pictures, and GetText turns pictures back into codes. Caret, selection and length limit all
 * count elements, so a two-character code counts as one once converted. The tests compare the
 * content as a shape string with '#' for a picture, and scan the canvas for the picture's colour.
 */
#include "framework/edit/rich_edit.h"

#include "framework/app/framework_messages.h"
#include "framework/skins/skin_data.h"
#include "tests/framework/support/control_screen_fixture.h"
#include "tests/framework/support/rich_text_shape.h"
#include "tests/framework/support/skin_container_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kSmileColour = 0x0000F8;  // RGB565 0xF800 widened.

// One box with three registered codes serves each test; its control id, 6, is the first half of
// the notifications it sends.
class RichEditTest : public ControlScreenTest {
protected:
    RichEditTest()
    {
        CSkinContainerWriter writer;
        writer.AddItem("smile", writer.AddSolidImage(8, 8, 0xF800));
        writer.AddItem("grin", writer.AddSolidImage(8, 8, 0x07E0));
        writer.AddItem("sad", writer.AddSolidImage(8, 8, 0x001F));
        // EXPECT rather than ASSERT, because the ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(m_skin.LoadFromMemory(writer.Build()));
        m_edit = Add(10, new CKtRichEdit(6, 20, 30, 200, 20, &m_skin, 0, m_screen));
        EXPECT_TRUE(m_edit->AddSmiley(u":)", "smile"));
        // This code begins with the whole of the ":)" code, which creates the overlap that the
        // "a:))b" row depends on.
        EXPECT_TRUE(m_edit->AddSmiley(u":))", "grin"));
        EXPECT_TRUE(m_edit->AddSmiley(u":(", "sad"));
        // Drops events recorded during setup, so tests begin with an empty log.
        m_log.clear();
    }

    void Type(const std::u16string& characters)
    {
        for (char16_t character : characters) {
            int handled = 0;
            SendToWidget(m_edit, KTM_CHAR, character, 1, &handled);
            EXPECT_EQ(handled, 1);
        }
    }
    // The content: characters as themselves, pictures as '#'.
    std::u16string Shape() const { return RichTextShape(m_edit->Content()); }

    CKtSkinData m_skin;
    CKtRichEdit* m_edit = nullptr;
};

// Converts whole texts and reads them back. "hi :) you" has 9 characters but 8 elements, so the
// caret stands at 8 after SetText, while GetText returns all 9 characters.
TEST_F(RichEditTest, SmileyCodesBecomePicturesAndReadBackAsCodes)
{
    struct Case {
        const char16_t* text;
        const char16_t* shape;
    };
    const Case kCases[] = {
        {u"hi :) you", u"hi # you"},
        {u":):(", u"##"},
        {u"a:))b", u"a#)b"},  // Both codes start at the same place: the one that sorts first wins.
        {u"no codes", u"no codes"},
        {u"", u""},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(std::string(row.shape, row.shape + std::u16string(row.shape).size()));
        m_edit->SetText(row.text);
        EXPECT_EQ(Shape(), row.shape);
        EXPECT_EQ(m_edit->GetText(), row.text);
        EXPECT_EQ(m_edit->GetCaret(), m_edit->Content().GetCount());
    }
    EXPECT_TRUE(TakeNotifications().empty());  // Set by program: no notification.
    // A code that is already registered and an empty code are both refused.
    EXPECT_FALSE(m_edit->AddSmiley(u":)", "sad"));
    EXPECT_FALSE(m_edit->AddSmiley(u"", "sad"));
    m_edit->SetText(u"x:)");
    EXPECT_EQ(m_edit->GetText(), u"x:)");  // The refused entries changed nothing.
}

// After each typed character the content is searched for a finished code, on either side of the
// caret. For "a:b", one move left puts the caret at 2, the ')' makes "a:)b", and this becomes
// "a#b" with the caret at 2, behind the picture.
TEST_F(RichEditTest, TypingACodesLastCharacterTurnsItIntoItsPicture)
{
    struct Case {
        const char* name;
        const char16_t* start;
        std::u16string typed;
        const char16_t* shape;
        int caret;
    };
    const Case kCases[] = {
        {"at the end", u"ab", u":)", u"ab#", 3},
        {"in the middle", u"abcd", u"\x1f\x1fx", u"abxcd", 3},
        {"completing a code in the middle", u"a:b", u"\x1f)", u"a#b", 2},
        // The caret goes after the picture even when the code ends to its right.
        {"completing a code to the right of the caret", u"a)b", u"\x1f\x1f:", u"a#b", 2},
        {"completing a code at the start", u")b", u"\x1f\x1f:", u"#b", 1},
        {"a character 0 is not stored", u"ab", std::u16string(1, u'\0') + u"c", u"abc", 3},
        {"backspace takes a picture whole", u"a:)", u"\b", u"a", 1},
        {"delete before a picture", u"a:)", u"\x1f\x7f", u"a", 1},
        {"enter and escape are swallowed", u"a", u"\r\x1b", u"a", 1},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        // The same box is used for all rows; setting the text also puts the caret back at the end.
        m_edit->SetText(row.start);
        TakeNotifications();
        Type(row.typed);
        EXPECT_EQ(Shape(), row.shape);
        EXPECT_EQ(m_edit->GetCaret(), row.caret);
        EXPECT_EQ(m_edit->GetSelectionStart(), row.caret);
        int changes = 0;
        // Works out the expected notifications: character 0, enter (13), escape (27) and the caret
        // moves (30 and 31) change nothing, and every other character reports one change.
        // Completing a picture adds no extra one, so ":)" gives two.
        for (char16_t character : row.typed)
            changes += (character == 0 || character == 13 || character == 27 || character == 30 || character == 31) ? 0 : 1;
        // The extra parentheses keep the commas of the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ(TakeNotifications(), (std::vector<std::pair<int, int>>(static_cast<std::size_t>(changes), {6, KTN_CHANGED})));
    }
}

// Typing is refused only once the content is over the limit, so 35 elements still accept the 'j'
// and 36 refuse the 'k'. CKtEdit differs: it refuses as soon as the limit is reached.
TEST_F(RichEditTest, TypingMayReachOneElementBeyondTheMaximum)
{
    m_edit->SetMaxLength(35);
    m_edit->SetText(std::u16string(35, u'i').c_str());
    Type(u"j");
    EXPECT_EQ(m_edit->Content().GetCount(), 36);
    Type(u"k");
    EXPECT_EQ(m_edit->Content().GetCount(), 36);
    EXPECT_EQ(m_edit->GetText().back(), u'j');
    // Setting the same limit again cuts the extra element. The caret stood at 36 and must come
    // back inside the content, or the backspace below would work from a position that no longer
    // exists.
    m_edit->SetMaxLength(35);
    EXPECT_EQ(m_edit->Content().GetCount(), 35);
    EXPECT_LE(m_edit->GetCaret(), 35);
    Type(u"\b");  // Editing goes on safely after the cut.
    EXPECT_EQ(m_edit->Content().GetCount(), 34);
}

TEST_F(RichEditTest, TapsPlaceTheCaretAndDragsSelectElements)
{
    m_edit->SetText(u"ab:)cd");
    Harness().PenDown(21, 40);
    Harness().PenMove(219, 40);
    Harness().PenUp(219, 40);
    EXPECT_EQ(m_edit->GetSelectionStart(), 0);
    // "ab:)cd" is five elements: a, b, the picture, c, d.
    EXPECT_EQ(m_edit->GetCaret(), 5);
    EXPECT_TRUE(m_edit->IsEditing());
    const auto notes = TakeNotifications();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), std::make_pair(6, KTN_CLICKED));

    // The selection is drawn with the picture tinted by the selection colour.
    m_edit->SetSelectionColor(0xFF0000);
    ClearCanvas();
    m_edit->Draw(Canvas());
    bool plainSmile = false;
    bool tintedSmile = false;
    for (int y = 30; y < 50; ++y) {
        for (int x = 20; x < 220; ++x) {
            const COLORREF pixel = PixelAt(x, y);
            plainSmile = plainSmile || pixel == kSmileColour;
            // The picture is pure red and the selection colour pure blue, so a tinted pixel has a
            // clear share of both and no green.
            tintedSmile = tintedSmile || ((pixel & 0xFF) > 0x40 && (pixel >> 16) > 0x40 && ((pixel >> 8) & 0xFF) == 0);
        }
    }
    EXPECT_FALSE(plainSmile);
    EXPECT_TRUE(tintedSmile);

    Type(u"Z");  // Replaces the selection.
    EXPECT_EQ(m_edit->GetText(), u"Z");
    ClearCanvas();
    // Setting a new text leaves no selection, so the picture must now appear in its own colour.
    m_edit->SetText(u":)");
    m_edit->Draw(Canvas());
    bool drawn = false;
    for (int y = 30; y < 50 && !drawn; ++y)
        for (int x = 20; x < 220 && !drawn; ++x)
            drawn = PixelAt(x, y) == kSmileColour;
    EXPECT_TRUE(drawn);
}

TEST_F(RichEditTest, AlignmentStyleBecomesDrawFlags)
{
    struct Case {
        UINT style;
        UINT flags;
    };
    // Each style bit maps to its own flag: 1 to 4, 2 to 2 and 4 to 8. All three together, style 7,
    // give 4 + 2 + 8 = 14.
    const Case kCases[] = {{0, 0}, {2, 2}, {1, 4}, {4, 8}, {7, 14}};
    for (const Case& row : kCases) {
        m_edit->SetAlignment(row.style);
        EXPECT_EQ(m_edit->GetDrawFlags(), row.flags) << row.style;
    }
}

}  // namespace
