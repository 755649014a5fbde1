/*
 * Drives a CKtEdit through widget messages and through the harness's simulated pen, then checks
 * the text, caret, selection start, notifications and drawn pixels. Most tests follow one order:
 * build a box, set its text by program, empty the recorded notifications, send input, compare. The
 * emptying matters because the recorded list belongs to the fixture and would otherwise mix
 * earlier events into the counts. Drawing tests build a small skin in memory and read single
 * pixels back from the canvas.
 */
#include "framework/edit/edit.h"

#include "framework/app/framework_messages.h"
#include "framework/skins/skin_data.h"
#include "platform/window.h"
#include "tests/framework/support/control_screen_fixture.h"
#include "tests/framework/support/skin_container_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Notes = std::vector<std::pair<int, int>>;

// Adds box building and typing to the shared screen fixture. Notifications arrive as pairs of
// control id and code, so a click on the box made here reads (4, KTN_CLICKED).
class EditTest : public ControlScreenTest {
protected:
    // A box at (20, 30), 120 x 20, on the screen.
    CKtEdit* MakeEdit(UINT style = 0)
    {
        // The 4 is the id that notifications carry; the 10 is a separate number handed to Add.
        return Add(10, new CKtEdit(4, 20, 30, 120, 20, style, m_screen));
    }
    // Sends one KTM_CHAR per character and expects the box to report each as handled, even those
    // it swallows, such as enter. It therefore cannot be used on a disabled box, which leaves
    // characters unhandled.
    void Type(CKtEdit* edit, const std::u16string& characters)
    {
        for (char16_t character : characters) {
            int handled = 0;
            SendToWidget(edit, KTM_CHAR, character, 1, &handled);
            EXPECT_EQ(handled, 1);
        }
    }
    static int CountOf(const Notes& notes, int code)
    {
        int count = 0;
        for (const auto& note : notes)
            count += note.second == code ? 1 : 0;
        return count;
    }
};

// Each row gets a fresh box with the caret at the end of its start text. In the typed strings 0x1F
// moves the caret left, 0x1E right, and 0x7F deletes to the right. For "delete at the caret", two
// moves left take the caret from 3 to 1, and the delete then removes the 'b', leaving "ac".
TEST_F(EditTest, TypedCharactersAndControlCodesEditTheText)
{
    struct Case {
        const char* name;
        const char16_t* start;   // Set by program (no notification), caret at the end.
        // A string object and not a pointer, because one row types a character 0, which would end
        // a zero-terminated literal early.
        std::u16string typed;
        const char16_t* text;
        int caret;
        int changes;
    };
    const Case kCases[] = {
        {"letters", u"", u"abc", u"abc", 3, 3},
        {"enter and escape are swallowed", u"ab", u"\r\x1b", u"ab", 2, 0},
        {"other control characters are inserted", u"ab", u"\t", u"ab\t", 3, 1},
        // It would cut the text where the text is read back as a zero-terminated string.
        {"a character 0 is not stored", u"ab", std::u16string(1, u'\0') + u"c", u"abc", 3, 1},
        {"caret left then insert", u"abc", u"\x1f\x1fX", u"aXbc", 2, 1},
        {"caret right at the end stays", u"abc", u"\x1e", u"abc", 3, 0},
        {"backspace", u"abc", u"\b", u"ab", 2, 1},
        {"backspace at 0 still notifies", u"abc", u"\x1f\x1f\x1f\b", u"abc", 0, 1},
        {"delete at the caret", u"abc", u"\x1f\x1f\x7f", u"ac", 1, 1},
        {"delete at the end", u"abc", u"\x7f", u"abc", 3, 1},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        CKtEdit* edit = MakeEdit();
        edit->SetText(row.start);
        // Drops whatever was recorded while the box was set up, so that only the typing below is
        // counted.
        TakeNotifications();
        Type(edit, row.typed);
        EXPECT_EQ(edit->Text(), row.text);
        EXPECT_EQ(edit->GetCaret(), row.caret);
        // With no selection the selection start equals the caret, so this shows that typing leaves
        // nothing selected.
        EXPECT_EQ(edit->GetSelectionStart(), row.caret);
        const Notes notes = TakeNotifications();
        EXPECT_EQ(CountOf(notes, KTN_CHANGED), row.changes);
        // The total must equal the number of KTN_CHANGED entries, which rules out notifications of
        // any other kind.
        EXPECT_EQ(static_cast<int>(notes.size()), row.changes);
        // The box leaves the screen before it is freed, so the screen keeps no pointer to it and
        // the next row can add its own box.
        m_screen->RemoveChild(edit);
        delete edit;
    }
}

// The length limit is checked before the selection is replaced: a full box refuses a character
// even when typing it would shorten the text. Deleting still works and makes room again.
TEST_F(EditTest, AFullBoxRefusesCharactersButStillDeletes)
{
    CKtEdit* edit = MakeEdit();
    edit->SetMaxLength(4);
    edit->SetText(u"abcdef");
    EXPECT_EQ(edit->Text(), u"abcd");  // Cut by the program, which is told nothing.
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_TRUE(TakeNotifications().empty());

    // The box covers x from 20 to 139, so the drag runs from its first column to its last.
    Harness().PenDown(20, 40);  // Select everything by dragging from the start to the end.
    Harness().PenMove(139, 40);
    Harness().PenUp(139, 40);
    ASSERT_EQ(edit->GetSelectionStart(), 0);
    ASSERT_EQ(edit->GetCaret(), 4);
    // Forgets what the drag reported, so that the emptiness check below concerns only the refused
    // character.
    TakeNotifications();
    Type(edit, u"x");  // Full: refused even though it would replace the selection.
    EXPECT_EQ(edit->Text(), u"abcd");
    EXPECT_TRUE(TakeNotifications().empty());
    // The selection is still whole after the refusal, so one backspace removes all four
    // characters.
    Type(edit, u"\b");
    EXPECT_EQ(edit->Text(), u"");
    Type(edit, u"xy");
    EXPECT_EQ(edit->Text(), u"xy");
}

// The pen goes down right of the text, at caret position 6, and is dragged left. Once it is lifted
// the two ends are in ascending order, so the caret is at 6 although the pen finished at the left
// edge.
TEST_F(EditTest, DraggingLeftLeavesTheSelectionStartBelowTheCaret)
{
    CKtEdit* edit = MakeEdit();
    edit->SetText(u"abcdef");
    Harness().PenDown(138, 40);
    Harness().PenMove(21, 40);
    Harness().PenUp(21, 40);
    EXPECT_LT(edit->GetSelectionStart(), edit->GetCaret());
    EXPECT_EQ(edit->GetCaret(), 6);
    // Lifting the pen must release the capture, or later pen input would keep going to this box.
    EXPECT_EQ(m_screen->GetCapture(), nullptr);
    const Notes notes = TakeNotifications();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), std::make_pair(4, KTN_CLICKED));
    // Replacing n characters by one leaves 6 - n + 1, so a length below 6 proves that at least two
    // were selected. The 'Z' comes last because the selection reached the end of the text.
    Type(edit, u"Z");  // Replaces the selection.
    EXPECT_EQ(edit->Text().back(), u'Z');
    EXPECT_LT(edit->Text().size(), 6u);
}

// While the pen is still down the selection start may lie right of the caret. Here the start is 4
// and the caret 1, so a backspace must remove positions 1 to 3, "bcd", and leave the caret at 1.
TEST_F(EditTest, ASelectionMadeBackwardsDeletesItsOwnCharacters)
{
    CKtEdit* edit = MakeEdit();
    edit->SetText(u"abcdef");
    Type(edit, u"\x1f\x1f\x1f\x1f\x1f");  // Caret after 'a'.
    ASSERT_EQ(edit->GetCaret(), 1);
    // The pen goes down after the 'd' and is not lifted: the anchor lies right of the caret.
    int width = 0;
    // Where the 'd' ends depends on the font, so the loop presses at one column after another
    // until the selection start becomes 4. No button-up is sent, since lifting the pen would put
    // the two ends in order.
    for (int x = 21; x < 139 && edit->GetSelectionStart() != 4; ++x) {
        int handled = 0;
        SendToWidget(edit, WM_LBUTTONDOWN, 1, MAKELPARAM(x, 40), &handled);
        // Holds the last column tried, not a width; it is printed if position 4 was not found.
        width = x;
    }
    ASSERT_EQ(edit->GetSelectionStart(), 4) << width;
    Type(edit, u"\b");
    EXPECT_EQ(edit->Text(), u"aef");
    EXPECT_EQ(edit->GetCaret(), 1);
}

// A long text scrolls until its end is visible, and setting an empty text must bring the scroll
// position back to 0, or a later short text could start out of view.
TEST_F(EditTest, SetTextKeepsTheEndInView)
{
    CKtEdit* edit = MakeEdit();
    edit->SetText(u"a fairly long line of text that cannot fit into the box at all");
    EXPECT_GT(edit->GetFirstVisible(), 0);
    EXPECT_EQ(edit->GetCaret(), static_cast<int>(edit->Text().size()));
    edit->SetText(u"");
    EXPECT_EQ(edit->GetFirstVisible(), 0);
    EXPECT_EQ(edit->GetCaret(), 0);
}

// Only the display text is masked; Text() keeps the real characters. KTM_EDITFLAG with 0 reveals
// the character just before the selection start, and with 1 hides it again. From 5, two moves left
// give 3, so index 2, the 'c', is shown.
TEST_F(EditTest, PasswordBoxShowsAsterisksAndTheLastCharacterOnRequest)
{
    CKtEdit* edit = MakeEdit(CKtEdit::STYLE_PASSWORD);
    edit->SetText(u"abcde");
    EXPECT_EQ(edit->GetDisplayText(), u"*****");
    Type(edit, u"\x1f\x1f");  // Selection start 3.
    int handled = 0;
    SendToWidget(edit, KTM_EDITFLAG, 0, 0, &handled);
    EXPECT_EQ(edit->GetDisplayText(), u"**c**");
    SendToWidget(edit, KTM_EDITFLAG, 1, 0, &handled);
    EXPECT_EQ(edit->GetDisplayText(), u"*****");
    EXPECT_EQ(edit->Text(), u"abcde");
}

TEST_F(EditTest, TheCaretBlinksOnlyWhileFocusedAndInTheForeground)
{
    CKtEdit* edit = MakeEdit();
    // Timer 1 of the box is the one that blinks the caret; its presence in the application's table
    // means that it is running.
    const auto timerArmed = [&] { return App().WidgetTimers().count(CKtApp::WidgetTimerId(edit, 1)) > 0; };
    EXPECT_FALSE(timerArmed());
    Harness().Tap(60, 40);  // The tap gives the box the focus.
    ASSERT_TRUE(edit->IsEditing());
    EXPECT_TRUE(timerArmed());
    const bool phase = edit->IsCaretOn();
    // Each step of 400 must end in the opposite phase, so two steps return to the first one.
    Harness().AdvanceTime(400);
    EXPECT_NE(edit->IsCaretOn(), phase);
    Harness().AdvanceTime(400);
    EXPECT_EQ(edit->IsCaretOn(), phase);

    int handled = 0;
    SendToWidget(edit, KTM_KILLFOCUS, 0, 0, &handled);
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_FALSE(timerArmed());
    SendToWidget(edit, KTM_SETFOCUS, 0, 0, &handled);
    EXPECT_TRUE(timerArmed());
    // Another window comes to the front: the next tick stops the timer.
    WNDCLASSW otherClass;
    otherClass.lpfnWndProc = DefWindowProcW;
    otherClass.lpszClassName = u"OtherProgram";
    RegisterClassW(&otherClass);
    HWND other = CreateWindowExW(0, u"OtherProgram", u"Other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    ASSERT_NE(GetForegroundWindow(), App().GetWindow());
    // Cleared because the focus message before may have set it; the check below needs to see that
    // the timer message itself leaves it at 0.
    handled = 0;
    SendToWidget(edit, KTM_TIMER, 1, 0, &handled);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(timerArmed());
    DestroyWindow(other);
}

TEST_F(EditTest, DisabledBoxIgnoresInputButFollowsTheFocus)
{
    CKtEdit* edit = MakeEdit();
    edit->SetDisabled(true);
    int handled = 0;
    // Sent directly and not through Type, which would demand that the character is handled.
    SendToWidget(edit, KTM_CHAR, u'a', 1, &handled);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(edit->Text(), u"");
    SendToWidget(edit, KTM_SETFOCUS, 0, 0, &handled);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(edit->IsEditing());
}

// Each state has its own solid picture, so one pixel tells which was drawn. Skin colours are
// RGB565 and widen to COLORREF, where blue is the high byte: 0x001F gives 0xF80000, 0x07E0 gives
// 0x00FC00 and 0x8410 gives 0x808080.
TEST_F(EditTest, DrawsThePictureOfItsStateAndTheCaret)
{
    CSkinContainerWriter writer;
    writer.AddItem("normal", writer.AddSolidImage(120, 20, 0x001F));    // Blue.
    writer.AddItem("active", writer.AddSolidImage(120, 20, 0x07E0));    // Green.
    writer.AddItem("disabled", writer.AddSolidImage(120, 20, 0x8410));  // Grey.
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
    CKtEdit* edit = MakeEdit();
    edit->SetImage(&skin, "normal");
    edit->SetActiveImage(&skin, "active");
    edit->SetDisabledImage(&skin, "disabled");
    edit->SetTextColor(0x0000FF);

    edit->Draw(Canvas());
    // The box ends at column 139 and row 49; the next check, one pixel further out, must find the
    // background untouched.
    EXPECT_EQ(PixelAt(139, 49), 0xF80000u);
    EXPECT_EQ(PixelAt(140, 50), kBackground);
    int handled = 0;
    SendToWidget(edit, KTM_SETFOCUS, 0, 0, &handled);
    // No Draw call comes before this check: gaining the focus makes the box repaint itself.
    EXPECT_EQ(PixelAt(139, 49), 0x00FC00u);
    // Caret phase on: a line at the text area's left (no text), from its top to its bottom.
    SendToWidget(edit, WM_LBUTTONDOWN, 1, MAKELPARAM(25, 40), &handled);
    EXPECT_EQ(PixelAt(20, 40), 0x0000FFu);
    // The text area leaves two rows free at each edge, so in a box covering rows 30 to 49 the
    // caret runs from 32 to 47.
    EXPECT_EQ(PixelAt(20, 32), 0x0000FFu);
    EXPECT_EQ(PixelAt(20, 47), 0x0000FFu);
    SendToWidget(edit, WM_LBUTTONUP, 1, MAKELPARAM(25, 40), &handled);
    edit->SetDisabled(true);
    edit->Draw(Canvas());
    // The box was given the focus earlier, yet the disabled picture takes precedence over the
    // active one.
    EXPECT_EQ(PixelAt(139, 49), 0x808080u);
}

TEST_F(EditTest, TextStaysOnOneCentredLineInAnyColour)
{
    CSkinContainerWriter writer;
    writer.AddItem("dark", writer.AddSolidImage(120, 40, 0x0000));
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
    auto* edit = Add(10, new CKtEdit(4, 20, 30, 120, 40, 0, m_screen));
    edit->SetImage(&skin, "dark");
    for (COLORREF colour : {0xFFFFFFu, 0x00FF00u}) {
        SCOPED_TRACE(colour);
        edit->SetTextColor(colour);
        // Blanks in a text wider than the box: it scrolls on one line instead of wrapping.
        edit->SetText(u"one two three four five six seven eight");
        ClearCanvas();
        edit->Draw(Canvas());
        // Start values that the first matching pixel replaces; if none matches, bottom stays -1
        // and the assertion after the scan fails.
        int top = 1000;
        int bottom = -1;
        int right = -1;
        for (int y = 30; y < 70; ++y) {
            for (int x = 20; x < 140; ++x) {
                if (PixelAt(x, y) != colour) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
        }
        ASSERT_GE(bottom, 0);  // White text shows too.
        // A second line of text would spread the matching pixels over more rows than this.
        EXPECT_LE(bottom - top, 16);
        EXPECT_GT(top, 30 + 8);  // Centred in the 36-pixel text area, not at its top.
        EXPECT_GT(right, 120);   // The end of the text is shown at the right.
    }
}

}  // namespace
