#include "framework/edit/edit.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/pen_buttons.h"
#include "framework/fonts/measure_text_gdi.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "framework/widgets/rect_region.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <algorithm>
#include <utility>

namespace {

// Transparent text is drawn over a background colour given alpha 0, and the renderer tells glyph
// pixels from background pixels by that colour: white text needs another background colour.
COLORREF TransparentBackgroundFor(COLORREF textColour)
{
    return (textColour & 0xFFFFFF) == 0xFFFFFF ? 0x000000 : 0xFFFFFF;
}

}  // namespace

CKtEdit::CKtEdit(int id, int x, int y, int width, int height, UINT style, CKtObject* parent)
    : CKtControl(id, RECT{x, y, x + width - 1, y + height - 1}, nullptr, parent)
{
    const CKtRectRegion region(*GetRect());
    SetRegion(&region);
    Init(style);
}

CKtEdit::~CKtEdit() { KillWidgetTimer(this, kCaretTimer); }

void CKtEdit::Init(UINT style)
{
    m_style = style;
    SetFocusable(true);
}

void CKtEdit::SetImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_normalImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtEdit::SetActiveImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_activeImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtEdit::SetDisabledImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_disabledImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtEdit::SetMargins(int left, int right)
{
    m_marginLeft = left;
    m_marginRight = right;
}

int CKtEdit::Width(const std::u16string& text, int from, int to)
{
    const int length = static_cast<int>(text.size());
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    if (to <= from) return 0;
    int width = 0;
    MeasureTextGdi(nullptr, text.data() + from, to - from, &width, nullptr);
    return width;
}

int CKtEdit::TextAreaWidth() const { return GetWidth() - 1 - m_marginRight - m_marginLeft; }

RECT CKtEdit::TextArea(const POINT& origin) const
{
    return RECT{origin.x + m_marginLeft, origin.y + m_marginTop, origin.x + GetWidth() - 1 - m_marginRight,
                origin.y + GetHeight() - 1 - m_marginBottom};
}

void CKtEdit::SetText(const WCHAR* text)
{
    m_text = text != nullptr ? std::u16string(text) : std::u16string();
    if (m_text.size() > m_maxLength) m_text.resize(m_maxLength);
    if (m_text.empty()) {
        m_selectionStart = m_caret = m_firstVisible = 0;
        return;
    }
    m_selectionStart = m_caret = Length();
    m_firstVisible = 0;
    while (m_firstVisible < Length() && Width(m_text, m_firstVisible, Length()) > TextAreaWidth())
        ++m_firstVisible;
}

std::u16string CKtEdit::GetDisplayText() const
{
    if ((m_style & STYLE_PASSWORD) == 0) return m_text;
    std::u16string shown(m_text.size(), u'*');
    const int clear = m_selectionStart - 1;
    if (m_showLastChar && clear >= 0 && clear < Length()) shown[static_cast<std::size_t>(clear)] = m_text[static_cast<std::size_t>(clear)];
    return shown;
}

void CKtEdit::StartCaret()
{
    SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
    m_editing = 1;
}

void CKtEdit::StopCaret()
{
    m_editing = 0;
    m_caret = m_selectionStart;
    KillWidgetTimer(this, kCaretTimer);
}

int CKtEdit::HitIndex(LPARAM lParam) const
{
    const int x = GET_X_LPARAM(lParam);
    const std::u16string shown = GetDisplayText();
    const int left = GetRect()->left + m_marginLeft;
    int n = 0;
    while (m_firstVisible + n < Length() && left + Width(shown, m_firstVisible, m_firstVisible + n) < x)
        ++n;
    return std::min(m_firstVisible + n, Length());
}

void CKtEdit::AdjustFirstVisible(const std::u16string& shown)
{
    if (Width(shown, m_firstVisible, m_caret) > TextAreaWidth()) ++m_firstVisible;
}

void CKtEdit::MoveRight()
{
    m_selectionStart = m_caret;
    if (m_caret < Length()) m_selectionStart = ++m_caret;
    if (Width(m_text, m_firstVisible, m_caret) > TextAreaWidth()) m_firstVisible = std::min(m_firstVisible + 5, Length());
}

void CKtEdit::DeleteSelection()
{
    // The selection runs between the two indices whichever way it was made.
    const int from = std::clamp(std::min(m_selectionStart, m_caret), 0, Length());
    const int to = std::clamp(std::max(m_selectionStart, m_caret), 0, Length());
    m_text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    m_selectionStart = m_caret = from;
}

void CKtEdit::Redraw()
{
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

void CKtEdit::Notify(int code)
{
    int notified = 0;
    NotifyParent(this, code, &notified);
}

LRESULT CKtEdit::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    if (*handled) return 0;
    if (IsDisabled() && message != KTM_SETFOCUS && message != KTM_KILLFOCUS) return 0;

    if (IsPenDown(message)) {
        m_penDown = 1;
        SetCapture(this);
        KillWidgetTimer(this, kCaretTimer);
        m_caretPhase = 1;
        m_selectionStart = HitIndex(lParam);
        if (CKtCanvas* canvas = GetAppCanvas()) DrawCaret(canvas);
        *handled = 1;
    } else if (message == WM_MOUSEMOVE) {
        *handled = 1;
        if (m_penDown && (wParam & 1)) {
            m_caret = HitIndex(lParam);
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
            if (m_caret < m_selectionStart) std::swap(m_caret, m_selectionStart);
            if (m_selectionStart == m_firstVisible) ScrollBack();
            Redraw();
            if (m_selectionStart == m_caret) SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
            Notify(KTN_CLICKED);
        }
    } else if (message == WM_KEYDOWN && wParam == VK_LEFT) {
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
        const WCHAR character = static_cast<WCHAR>(wParam);
        if (character == 30) {
            MoveRight();
        } else if (character == 31) {
            m_selectionStart = m_caret;
            if (m_selectionStart != 0) {
                if (m_selectionStart <= m_firstVisible + 1) ScrollBack();
                m_selectionStart = --m_caret;
            }
        } else if (character == 8) {
            m_showLastChar = 0;
            if (m_selectionStart <= m_firstVisible + 1) ScrollBack();
            if (m_selectionStart == m_caret) {
                if (m_selectionStart > 0 && m_selectionStart <= Length()) {
                    m_text.erase(static_cast<std::size_t>(m_selectionStart - 1), 1);
                    m_selectionStart = --m_caret;
                }
            } else {
                DeleteSelection();
                SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
            }
            if (m_selectionStart == 0 && m_caret == 0) m_firstVisible = 0;
            Notify(KTN_CHANGED);
        } else if (character == 127) {
            m_showLastChar = 0;
            if (m_selectionStart == m_caret) {
                if (m_selectionStart >= 0 && m_selectionStart < Length()) m_text.erase(static_cast<std::size_t>(m_selectionStart), 1);
            } else {
                DeleteSelection();
            }
            if (m_selectionStart == 0 && m_caret == 0) m_firstVisible = 0;
            Notify(KTN_CHANGED);
        } else if (character != 13 && character != 27) {
            if (m_text.size() < m_maxLength) {
                DeleteSelection();
                if (m_selectionStart == 0) m_firstVisible = 0;
                m_text.insert(m_text.begin() + m_selectionStart, character);
                m_selectionStart = ++m_caret;
                SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
                Notify(KTN_CHANGED);
            }
        }
        Redraw();
    } else if (message == KTM_EDITFLAG) {
        m_showLastChar = wParam == 0 ? 1 : 0;
        Redraw();
        *handled = 1;
    } else if (message == KTM_TIMER && wParam == kCaretTimer) {
        if (app == nullptr || GetForegroundWindow() != app->GetWindow()) {
            KillWidgetTimer(this, kCaretTimer);
            return 0;
        }
        if (m_editing) {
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

CSurface* CKtEdit::CurrentPicture() const
{
    if (IsDisabled()) return m_disabledImage;
    if (m_editing && m_activeImage != nullptr) return m_activeImage;
    return m_normalImage;
}

int CKtEdit::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsVisible() || (GetLayer() != nullptr && !GetLayer()->IsVisible())) return 0;
    POINT origin;
    GetScreenPos(&origin);
    const RECT box{origin.x, origin.y, origin.x + GetWidth() - 1, origin.y + GetHeight() - 1};
    RECT saved;
    canvas->BeginPaint(&box, &saved);
    if (CSurface* picture = CurrentPicture())
        canvas->DrawBitmap(box.left, box.top, GetWidth(), GetHeight(), picture, 0, 0, m_colorKey, m_alpha, 1);
    else  // No picture for this state: a plain white box with a black frame.
        canvas->FillRect(box.left, box.top, GetWidth() - 1, GetHeight() - 1, 0xFFFFFF, 0x000000, m_alpha);

    const std::u16string shown = GetDisplayText();
    AdjustFirstVisible(shown);
    const RECT area = TextArea(origin);
    const int first = std::min(m_firstVisible, static_cast<int>(shown.size()));
    const std::u16string visible = shown.substr(static_cast<std::size_t>(first));
    const COLORREF transparent = TransparentBackgroundFor(m_textColor);
    if (m_selectionStart == m_caret) {
        canvas->DrawTextDefaultFont(visible.c_str(), &area, m_textFormat, m_textColor, 100, transparent, 0);
        DrawLastCharMark(canvas);
    } else {
        const int start = std::min(m_selectionStart, m_caret);
        const int end = std::max(m_selectionStart, m_caret);
        const int before = Width(shown, first, start);
        const int selected = Width(shown, start, end);
        if (before > 0) {
            const RECT head{area.left, area.top, area.left + before - 1, area.bottom};
            canvas->DrawTextDefaultFont(visible.c_str(), &head, m_textFormat, m_textColor, 100, transparent, 0);
        }
        const std::u16string fromStart = shown.substr(static_cast<std::size_t>(std::clamp(start, 0, static_cast<int>(shown.size()))));
        const RECT middle{area.left + before, area.top + 2, std::min<LONG>(area.left + before + selected - 1, area.right),
                          area.bottom - 3};
        if (middle.right >= middle.left)
            canvas->DrawTextDefaultFont(fromStart.c_str(), &middle, m_textFormat, m_selectedTextColor, 100,
                                        m_selectionColor, 100);
        const std::u16string fromEnd = shown.substr(static_cast<std::size_t>(std::clamp(end, 0, static_cast<int>(shown.size()))));
        const RECT tail{area.left + before + selected, area.top, area.right, area.bottom};
        if (tail.right >= tail.left)
            canvas->DrawTextDefaultFont(fromEnd.c_str(), &tail, m_textFormat, m_textColor, 100, transparent, 0);
    }
    DrawCaret(canvas);
    canvas->EndPaint(&saved);
    return 1;
}

void CKtEdit::DrawCaret(CKtCanvas* canvas)
{
    if (canvas == nullptr) return;
    const std::u16string shown = GetDisplayText();
    AdjustFirstVisible(shown);
    if (!m_editing || !m_caretPhase) return;
    POINT origin;
    GetScreenPos(&origin);
    const RECT area = TextArea(origin);
    const int x = area.left + Width(shown, m_firstVisible, m_caret);
    canvas->DrawLine(x, area.top + m_caretInsetTop, x, area.bottom - m_caretInsetBottom, 1, m_textColor);
}

void CKtEdit::DrawLastCharMark(CKtCanvas* canvas)
{
    if (canvas == nullptr || !m_showLastChar) return;
    const std::u16string shown = GetDisplayText();
    AdjustFirstVisible(shown);
    const int from = Width(shown, m_firstVisible, m_selectionStart - 1);
    const int to = Width(shown, m_firstVisible, m_selectionStart);
    if (!m_editing) return;
    POINT origin;
    GetScreenPos(&origin);
    const RECT area = TextArea(origin);
    const int y = area.bottom - m_markOffset;
    canvas->DrawLine(area.left + from, y, area.left + to, y, 1, m_textColor);
}
