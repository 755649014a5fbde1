/*
 * Pen, key, character, timer and focus messages become changes to three element indices: the
 * selection start, the caret and the first visible element. Equal start and caret mean that
 * nothing is selected. Drawing reads these indices and gets widths and content through the virtual
 * functions of the box, so the code here works in elements and does not know what they are. A
 * change made through KTM_CHAR ends in RemoveElements or TypeCharacter and then in KTN_CHANGED to
 * the parent. The caret shows only while editing is on and the blink phase, toggled by the timer,
 * is set.
 */
#include "framework/edit/caret_edit.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/pen_buttons.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <algorithm>
#include <utility>

CKtCaretEdit::CKtCaretEdit(int id, const RECT& rect, CKtObject* parent) : CKtControl(id, rect, nullptr, parent) {}

// The timer is tied to this widget, so it has to end before the widget does.
CKtCaretEdit::~CKtCaretEdit() { KillWidgetTimer(this, kCaretTimer); }

int CKtCaretEdit::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsVisible() || (GetLayer() != nullptr && !GetLayer()->IsVisible())) return 0;
    POINT origin;
    GetScreenPos(&origin);
    // Rectangles here include their right and bottom edges: a box 100 wide at x 10 ends at 109.
    const RECT box{origin.x, origin.y, origin.x + GetWidth() - 1, origin.y + GetHeight() - 1};
    RECT saved;
    canvas->BeginPaint(&box, &saved);
    if (CSurface* picture = CurrentPicture())
        canvas->DrawBitmap(box.left, box.top, GetWidth(), GetHeight(), picture, 0, 0, m_colorKey, m_alpha, 1);
    else  // No picture for this state: a plain white box with a black frame.
        canvas->FillRect(box.left, box.top, GetWidth() - 1, GetHeight() - 1, 0xFFFFFF, 0x000000, m_alpha);

    // The scroll position has to be settled before the text is drawn from it.
    AdjustFirstVisible();
    const RECT area = TextArea(origin);
    if (m_selectionStart == m_caret) {
        DrawPlainText(canvas, area);
        DrawLastCharMark(canvas);
    } else {
        // During a drag the caret may lie left of the selection start, so the two are put in order
        // for drawing.
        DrawSelection(canvas, area, std::min(m_selectionStart, m_caret), std::max(m_selectionStart, m_caret));
    }
    DrawCaret(canvas);
    canvas->EndPaint(&saved);
    return 1;
}

LRESULT CKtCaretEdit::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // With a local stand-by the branches below can set the result without testing for null each
    // time.
    if (handled == nullptr) handled = &local;
    if (*handled) return 0;
    // Focus changes still reach a disabled box, so that losing the focus stops its caret and
    // timer.
    if (IsDisabled() && message != KTM_SETFOCUS && message != KTM_KILLFOCUS) return 0;

    if (IsPenDown(message)) {
        m_penDown = 1;
        SetCapture(this);
        KillWidgetTimer(this, kCaretTimer);
        m_caretPhase = 1;
        // Only the fixed end of the selection is set here; m_caret follows on the first move or on
        // release.
        m_selectionStart = HitIndex(lParam);
        if (CKtCanvas* canvas = GetAppCanvas()) DrawCaret(canvas);
        *handled = 1;
    } else if (message == WM_MOUSEMOVE) {
        *handled = 1;
        // Bit 0 of wParam is the left button in WM_MOUSEMOVE; a drag also has to have begun in
        // this box.
        if (m_penDown && (wParam & 1)) {
            m_caret = HitIndex(lParam);
            // A selection that begins at the left edge brings up to five earlier elements into
            // view, so that it can be extended to the left.
            if (m_selectionStart == m_firstVisible) ScrollBack();
            m_caretPhase = 0;
            Redraw();
        }
    } else if (IsPenUp(message)) {
        *handled = 1;
        if (m_penDown) {
            m_penDown = 0;
            ReleaseCapture();
            m_caret = HitIndex(lParam);
            // After release the start is the smaller index: pressing at 7 and lifting at 3 leaves
            // start 3 and caret 7.
            if (m_caret < m_selectionStart) std::swap(m_caret, m_selectionStart);
            if (m_selectionStart == m_firstVisible) ScrollBack();
            Redraw();
            // The press stopped the blinking; it resumes only for a plain caret, not for a
            // selection.
            if (m_selectionStart == m_caret) SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
            Notify(KTN_CLICKED);
        }
    } else if (message == WM_KEYDOWN && wParam == VK_LEFT) {
        // A selection collapses to the caret first, so with start 3 and caret 7 the key leads to
        // 6.
        m_selectionStart = m_caret;
        *handled = 1;
        if (m_caret != 0) {
            m_selectionStart = --m_caret;
            if (m_selectionStart == m_firstVisible) ScrollBack();
        }
    } else if (message == WM_KEYDOWN && wParam == VK_RIGHT) {
        MoveRight();
        *handled = 1;
    } else if (message == WM_KEYUP && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
        m_showLastChar = 0;
        *handled = 1;
    } else if (message == KTM_CHAR) {
        *handled = 1;
        OnCharacter(static_cast<WCHAR>(wParam));
        Redraw();
    } else if (message == KTM_EDITFLAG) {
        m_showLastChar = wParam == 0 ? 1 : 0;
        Redraw();
        *handled = 1;
    } else if (message == KTM_TIMER && wParam == kCaretTimer) {
        // Blinking ends when another window comes to the front; StartCaret, a tap or typing sets
        // the timer again.
        if (app == nullptr || GetForegroundWindow() != app->GetWindow()) {
            KillWidgetTimer(this, kCaretTimer);
            return 0;
        }
        if (m_editing) {
            // One phase lasts one timer period, so a full blink of 400 ms on and 400 ms off takes
            // 800 ms.
            m_caretPhase = m_caretPhase ? 0 : 1;
            Redraw();
        } else {
            KillWidgetTimer(this, kCaretTimer);
        }
        *handled = 1;
    } else if (message == KTM_SETFOCUS) {
        StartCaret();
        Redraw();
        *handled = 1;
    } else if (message == KTM_KILLFOCUS) {
        StopCaret();
        Redraw();
        *handled = 1;
    }
    return 0;
}

void CKtCaretEdit::DrawCaret(CKtCanvas* canvas)
{
    if (canvas == nullptr) return;
    AdjustFirstVisible();
    if (!m_editing || !m_caretPhase) return;
    POINT origin;
    GetScreenPos(&origin);
    const RECT area = TextArea(origin);
    // The caret stands at the left edge of its element: with first visible 2 and caret 5, the
    // widths of elements 2, 3 and 4 are added.
    const int x = area.left + ShownWidth(m_firstVisible, m_caret);
    canvas->DrawLine(x, area.top + m_caretInsetTop, x, area.bottom - m_caretInsetBottom, 1, m_textColor);
}

void CKtCaretEdit::SetImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_normalImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtCaretEdit::SetDisabledImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_disabledImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtCaretEdit::StartCaret()
{
    SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
    m_editing = 1;
}

// Leaving the box also drops the selection, by moving the caret to its start.
void CKtCaretEdit::StopCaret()
{
    m_editing = 0;
    m_caret = m_selectionStart;
    KillWidgetTimer(this, kCaretTimer);
}

void CKtCaretEdit::SetEditingImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_editingImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

// Equals right minus left of TextArea: a box 100 wide with margins of 1 gives 97.
int CKtCaretEdit::TextAreaWidth() const { return GetWidth() - 1 - m_marginRight - m_marginLeft; }

RECT CKtCaretEdit::TextArea(const POINT& origin) const
{
    return RECT{origin.x + m_marginLeft, origin.y + m_marginTop, origin.x + GetWidth() - 1 - m_marginRight,
                origin.y + GetHeight() - 1 - m_marginBottom};
}

void CKtCaretEdit::AdjustFirstVisible()
{
    // One call moves by one element at most, so a caret far outside the area needs several calls
    // to come into view.
    if (ShownWidth(m_firstVisible, m_caret) > TextAreaWidth()) ++m_firstVisible;
}

void CKtCaretEdit::DeleteSelection()
{
    // The selection runs between the two indices whichever way it was made.
    const int count = ElementCount();
    // Clamping keeps the range inside the content: start 7 and caret 3 with 5 elements remove
    // elements 3 and 4. With nothing selected the count is 0.
    const int from = std::clamp(std::min(m_selectionStart, m_caret), 0, count);
    const int to = std::clamp(std::max(m_selectionStart, m_caret), 0, count);
    RemoveElements(from, to - from);
    m_selectionStart = m_caret = from;
}

void CKtCaretEdit::DrawMarkBefore(CKtCanvas* canvas, int index)
{
    if (canvas == nullptr || !m_showLastChar) return;
    AdjustFirstVisible();
    // The line spans just the element before index: with elements 8 wide and none scrolled off,
    // index 3 gives 16 to 24.
    const int from = ShownWidth(m_firstVisible, index - 1);
    const int to = ShownWidth(m_firstVisible, index);
    if (!m_editing) return;
    POINT origin;
    GetScreenPos(&origin);
    const RECT area = TextArea(origin);
    const int y = area.bottom - m_markOffset;
    canvas->DrawLine(area.left + from, y, area.left + to, y, 1, m_textColor);
}

int CKtCaretEdit::HitIndex(LPARAM lParam) const
{
    const int x = GET_X_LPARAM(lParam);
    const int left = GetRect()->left + m_marginLeft;
    const int count = ElementCount();
    int n = 0;
    // Stops at the first element boundary at or right of x, so a tap inside an element lands after
    // it. With left 5 and elements 10 wide, x 18 passes 5 and 15, stops at 25 and gives two past
    // the first visible.
    while (m_firstVisible + n < count && left + ShownWidth(m_firstVisible, m_firstVisible + n) < x)
        ++n;
    return std::min(m_firstVisible + n, count);
}

void CKtCaretEdit::MoveRight()
{
    m_selectionStart = m_caret;
    if (m_caret < ElementCount()) m_selectionStart = ++m_caret;
    // Scrolling goes on by five elements at once, so that not every further step has to scroll.
    if (StepWidth(m_firstVisible, m_caret) > TextAreaWidth())
        m_firstVisible = std::min(m_firstVisible + 5, ElementCount());
}

void CKtCaretEdit::OnCharacter(WCHAR character)
{
    // Codes 30 and 31 act as right and left, 8 and 127 as backspace and delete; 13, 27 and 0 are
    // dropped.
    if (character == 30) {
        MoveRight();
    } else if (character == 31) {
        m_selectionStart = m_caret;
        if (m_selectionStart != 0) {
            // Tested before the step, hence the + 1: with first visible 6 and caret 7, the step to
            // 6 would reach the left edge, so the view goes back to 1.
            if (m_selectionStart <= m_firstVisible + 1) ScrollBack();
            m_selectionStart = --m_caret;
        }
    } else if (character == 8) {
        m_showLastChar = 0;
        if (m_selectionStart <= m_firstVisible + 1) ScrollBack();
        if (m_selectionStart == m_caret) {
            if (m_selectionStart > 0 && m_selectionStart <= ElementCount()) {
                // Backspace at caret 4 removes element 3 and leaves both indices at 3.
                RemoveElements(m_selectionStart - 1, 1);
                m_selectionStart = --m_caret;
            }
        } else {
            DeleteSelection();
            // Making the selection with the stylus stopped the timer, so the caret has to be set
            // blinking again.
            SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
        }
        if (m_selectionStart == 0 && m_caret == 0) m_firstVisible = 0;
        Notify(KTN_CHANGED);
    } else if (character == 127) {
        m_showLastChar = 0;
        if (m_selectionStart == m_caret) {
            if (m_selectionStart >= 0 && m_selectionStart < ElementCount()) RemoveElements(m_selectionStart, 1);
        } else {
            DeleteSelection();
        }
        if (m_selectionStart == 0 && m_caret == 0) m_firstVisible = 0;
        Notify(KTN_CHANGED);
    } else if (character != 13 && character != 27 && character != 0) {
        // A character 0 would end the text where it is read back as a zero-terminated string.
        if (TypeCharacter(character)) {
            SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
            Notify(KTN_CHANGED);
        }
    }
}

void CKtCaretEdit::Redraw()
{
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

void CKtCaretEdit::Notify(int code)
{
    int notified = 0;
    NotifyParent(this, code, &notified);
}

// Disabled wins over editing. A missing editing picture falls back to the normal one, while a null
// result makes Draw paint the plain box.
CSurface* CKtCaretEdit::CurrentPicture() const
{
    if (IsDisabled()) return m_disabledImage;
    if (m_editing && m_editingImage != nullptr) return m_editingImage;
    return m_normalImage;
}
