#include "framework/edit/rich_edit.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/pen_buttons.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "framework/text/text_element.h"
#include "framework/text/text_style.h"
#include "framework/widgets/layer.h"
#include "framework/widgets/rect_region.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <algorithm>
#include <utility>

CKtRichEdit::CKtRichEdit(int id, int x, int y, int width, int height, CKtSkinData* skin, UINT style,
                         CKtObject* parent)
    : CKtControl(id, RECT{x, y, x + width - 1, y + height - 1}, nullptr, parent), m_skin(skin)
{
    const CKtRectRegion region(*GetRect());
    SetRegion(&region);
    Init(style);
}

CKtRichEdit::~CKtRichEdit()
{
    m_codes.clear();
    m_pictures.clear();
    KillWidgetTimer(this, kCaretTimer);
}

void CKtRichEdit::Init(UINT style)
{
    SetAlignment(style);
    SetFocusable(true);
}

void CKtRichEdit::SetAlignment(UINT style)
{
    m_style = style;
    m_drawFlags = 0;
    if (style & STYLE_RIGHT) m_drawFlags |= CKtRichText::DRAW_RIGHT;
    if (style & STYLE_CENTER) m_drawFlags |= CKtRichText::DRAW_CENTER;
    if (style & STYLE_VCENTER) m_drawFlags |= CKtRichText::DRAW_VCENTER;
}

void CKtRichEdit::SetImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_normalImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtRichEdit::SetFocusImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_focusImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtRichEdit::SetDisabledImage(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr) return;
    m_disabledImage = skin->GetBitmap(item);
    skin->GetColorKey(item, &m_colorKey);
}

void CKtRichEdit::SetFont(const WCHAR* face, int height, int width, int weight, BYTE italic, BYTE underline)
{
    m_font = CKtFontDesc(face, height, width, weight, italic, underline);
}

void CKtRichEdit::SetMarginsH(int left, int right)
{
    m_marginLeft = left;
    m_marginRight = right;
}

void CKtRichEdit::SetMarginsV(int top, int bottom)
{
    m_marginTop = top;
    m_marginBottom = bottom;
}

bool CKtRichEdit::AddSmiley(const WCHAR* code, const char* itemName)
{
    if (code == nullptr || code[0] == 0 || itemName == nullptr) return false;
    if (!m_codes.emplace(std::u16string(code), std::string(itemName)).second) return false;
    if (m_skin != nullptr) {
        if (CSurface* picture = m_skin->GetBitmap(itemName)) m_pictures[picture] = code;
    }
    return true;
}

void CKtRichEdit::ParseText(const WCHAR* text, CKtRichText* target, COLORREF colour) const
{
    std::u16string_view rest = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    while (!rest.empty()) {
        const KtSmileyMatch match = FindFirstSmiley(rest, m_codes);
        const std::u16string before(rest.substr(0, match.position));
        if (!before.empty()) target->AppendText(before.c_str(), colour, m_font);
        if (match.code == m_codes.end()) break;
        CSurface* picture = m_skin != nullptr ? m_skin->GetBitmap(match.code->second) : nullptr;
        if (picture != nullptr) {
            COLORREF key = 0xFFFFFFFF;
            int alpha = 100;
            m_skin->GetColorKey(match.code->second, &key);
            m_skin->GetAlpha(match.code->second, &alpha);
            target->AppendPicture(picture, key, alpha, 0, 0, 0, 0);
        } else {
            // Without its picture a code stays as typed, so GetText still gives it back.
            target->AppendText(match.code->first.c_str(), colour, m_font);
        }
        rest.remove_prefix(match.position + match.code->first.size());
    }
}

void CKtRichEdit::SetText(const WCHAR* text)
{
    m_content.RemoveAll();
    ParseText(text, &m_content, m_textColor);
    if (Count() == 0) {
        m_selectionStart = m_caret = m_firstVisible = 0;
        return;
    }
    m_selectionStart = m_caret = Count();
    m_firstVisible = 0;
    while (m_firstVisible < Count() && Width(m_firstVisible, Count() - m_firstVisible) > TextAreaWidth())
        ++m_firstVisible;
}

std::u16string CKtRichEdit::GetText() const
{
    std::u16string text;
    for (auto position = m_content.GetHeadPosition(); position != nullptr; position = m_content.GetNext(position)) {
        if (m_content.GetKind(position) == CKtRichText::KIND_GLYPH) {
            text.push_back(m_content.GetChar(position));
        } else {
            const auto code = m_pictures.find(m_content.GetPicture(position));
            if (code != m_pictures.end()) text += code->second;
        }
    }
    return text;
}

void CKtRichEdit::SetMaxLength(int count)
{
    m_maxLength = count;
    if (Count() > count) {
        m_content = m_content.Left(count);
        m_selectionStart = std::min(m_selectionStart, Count());
        m_caret = std::min(m_caret, Count());
        m_firstVisible = std::min(m_firstVisible, Count());
    }
}

void CKtRichEdit::StartCaret()
{
    SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
    m_editing = 1;
}

void CKtRichEdit::StopCaret()
{
    m_editing = 0;
    m_caret = m_selectionStart;
    KillWidgetTimer(this, kCaretTimer);
}

int CKtRichEdit::Width(int from, int count) const
{
    if (count <= 0) return 0;
    int width = 0;
    m_content.Measure(from, count, &width, nullptr);
    return width;
}

int CKtRichEdit::TextAreaWidth() const { return GetRect()->right - GetRect()->left - m_marginRight - m_marginLeft; }

RECT CKtRichEdit::TextArea(const POINT& origin) const
{
    return RECT{origin.x + m_marginLeft, origin.y + m_marginTop, origin.x + GetWidth() - 1 - m_marginRight,
                origin.y + GetHeight() - 1 - m_marginBottom};
}

int CKtRichEdit::HitIndex(LPARAM lParam) const
{
    const int x = GET_X_LPARAM(lParam);
    const int left = GetRect()->left + m_marginLeft;
    int n = 0;
    while (m_firstVisible + n < Count() && left + Width(m_firstVisible, n) < x)
        ++n;
    return std::min(m_firstVisible + n, Count());
}

void CKtRichEdit::AdjustFirstVisible()
{
    if (Width(m_firstVisible, m_caret - m_firstVisible) > TextAreaWidth()) ++m_firstVisible;
}

void CKtRichEdit::MoveRight()
{
    m_selectionStart = m_caret;
    if (m_caret < Count()) m_selectionStart = ++m_caret;
    if (Width(m_firstVisible, m_caret - m_firstVisible) > TextAreaWidth())
        m_firstVisible = std::min(m_firstVisible + 5, Count());
}

void CKtRichEdit::DeleteSelection()
{
    // The selection runs between the two indices whichever way it was made.
    const int from = std::clamp(std::min(m_selectionStart, m_caret), 0, Count());
    const int to = std::clamp(std::max(m_selectionStart, m_caret), 0, Count());
    m_content.Remove(from, to - from);
    m_selectionStart = m_caret = from;
}

void CKtRichEdit::TypeCharacter(WCHAR character)
{
    DeleteSelection();
    if (m_selectionStart == 0) m_firstVisible = 0;
    if (m_selectionStart == Count())
        m_content.AppendChar(character, m_textColor, m_font);
    else if (m_selectionStart == 0)
        m_content.PrependChar(character, m_textColor, m_font);
    else
        m_content.InsertChar(m_selectionStart - 1, character, m_textColor, m_font);
    m_selectionStart = ++m_caret;

    // Parse again so that a code just completed becomes its picture; both indices keep their
    // distance from the end of the content.
    const int before = Count();
    const int start = m_selectionStart;
    const int caret = m_caret;
    const std::u16string text = GetText();
    SetText(text.c_str());
    const int after = Count();
    m_selectionStart = std::clamp(start - before + after, 0, after);
    m_caret = std::clamp(caret - before + after, 0, after);
    // SetText scrolled to the end; the caret must not be left before the first visible element.
    m_firstVisible = std::min(m_firstVisible, m_caret);
}

void CKtRichEdit::Redraw()
{
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

void CKtRichEdit::Notify(int code)
{
    int notified = 0;
    NotifyParent(this, code, &notified);
}

LRESULT CKtRichEdit::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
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
        m_showLastElement = 0;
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
            m_showLastElement = 0;
            if (m_selectionStart <= m_firstVisible + 1) ScrollBack();
            if (m_selectionStart == m_caret) {
                if (m_selectionStart > 0 && m_selectionStart <= Count()) {
                    m_content.Remove(m_selectionStart - 1, 1);
                    m_selectionStart = --m_caret;
                }
            } else {
                DeleteSelection();
                SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
            }
            if (m_selectionStart == 0 && m_caret == 0) m_firstVisible = 0;
            Notify(KTN_CHANGED);
        } else if (character == 127) {
            m_showLastElement = 0;
            if (m_selectionStart == m_caret) {
                if (m_selectionStart >= 0 && m_selectionStart < Count()) m_content.Remove(m_selectionStart, 1);
            } else {
                DeleteSelection();
            }
            if (m_selectionStart == 0 && m_caret == 0) m_firstVisible = 0;
            Notify(KTN_CHANGED);
        } else if (character != 13 && character != 27) {
            // Typing may reach one element more than the maximum (the check comes before the
            // character), as the chat screens' limits expect.
            if (Count() <= m_maxLength) {
                TypeCharacter(character);
                SetWidgetTimer(this, kCaretTimer, kCaretPeriodMs);
                Notify(KTN_CHANGED);
            }
        }
        Redraw();
    } else if (message == KTM_EDITFLAG) {
        m_showLastElement = wParam == 0 ? 1 : 0;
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

CSurface* CKtRichEdit::CurrentPicture() const
{
    if (IsDisabled()) return m_disabledImage;
    if (m_editing && m_focusImage != nullptr) return m_focusImage;
    return m_normalImage;
}

int CKtRichEdit::Draw(CKtCanvas* canvas)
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

    AdjustFirstVisible();
    const RECT area = TextArea(origin);
    if (m_selectionStart == m_caret) {
        m_content.Draw(canvas, m_firstVisible, Count() - m_firstVisible, &area, m_drawFlags);
        DrawLastCharMark(canvas);
    } else {
        DrawSelection(canvas, area, std::min(m_selectionStart, m_caret), std::max(m_selectionStart, m_caret));
    }
    DrawCaret(canvas);
    canvas->EndPaint(&saved);
    return 1;
}

void CKtRichEdit::DrawSelection(CKtCanvas* canvas, const RECT& area, int start, int end)
{
    const int before = start < m_firstVisible ? 0 : Width(m_firstVisible, start - m_firstVisible);
    m_content.Draw(canvas, m_firstVisible, start - m_firstVisible, &area, m_drawFlags);
    const int selected = Width(start, end - start);
    const int x = area.left + before;
    const int right = std::min<int>(x + selected, area.right);
    if (right >= x)
        canvas->FillRect(x, area.top + 2, right - x, (area.bottom - 3) - (area.top + 2), m_selectionColor,
                         m_selectionColor, 100);

    int elementX = x;
    int index = 0;
    for (auto position = m_content.GetHeadPosition(); position != nullptr && index < end;
         position = m_content.GetNext(position), ++index) {
        if (index < start) continue;
        CKtTextElement* element = m_content.GetElement(position);
        int width = 0;
        int height = 0;
        element->GetSize(&width, &height);
        if (m_content.GetKind(position) == CKtRichText::KIND_GLYPH) {
            // The glyph borrows a copy of its style in the selected text colour for this drawing.
            auto* glyph = static_cast<CKtGlyph*>(element);
            CKtTextStyle* own = glyph->GetStyle();
            CKtTextStyle selectedStyle(*own);
            selectedStyle.SetColor(m_selectedTextColor);
            glyph->SetStyle(&selectedStyle);
            glyph->Draw(canvas, elementX, area.bottom);
            glyph->SetStyle(own);
        } else {
            element->Draw(canvas, elementX, area.bottom);
            canvas->FillRect(elementX, area.bottom - height, width, height, m_selectionColor, m_selectionColor, 60);
        }
        elementX += width;
    }

    const RECT rest{area.left + before + selected, area.top, area.right, area.bottom};
    m_content.Draw(canvas, end, Count() - end, &rest, m_drawFlags);
}

void CKtRichEdit::DrawCaret(CKtCanvas* canvas)
{
    if (canvas == nullptr) return;
    AdjustFirstVisible();
    if (!m_editing || !m_caretPhase) return;
    POINT origin;
    GetScreenPos(&origin);
    const RECT area = TextArea(origin);
    const int x = area.left + Width(m_firstVisible, m_caret - m_firstVisible);
    canvas->DrawLine(x, area.top + m_caretInsetTop, x, area.bottom - m_caretInsetBottom, 1, m_textColor);
}

void CKtRichEdit::DrawLastCharMark(CKtCanvas* canvas)
{
    if (canvas == nullptr || !m_showLastElement) return;
    AdjustFirstVisible();
    const int from = Width(m_firstVisible, m_caret - 1 - m_firstVisible);
    const int to = Width(m_firstVisible, m_caret - m_firstVisible);
    if (!m_editing) return;
    POINT origin;
    GetScreenPos(&origin);
    const RECT area = TextArea(origin);
    const int y = area.bottom - m_markOffset;
    canvas->DrawLine(area.left + from, y, area.left + to, y, 1, m_textColor);
}
