// CKtEdit: the one-line text box: a skinned background per state, a text that scrolls sideways
// under a blinking caret, a selection made with the stylus, an optional password style (one
// asterisk per character) and a length limit. Characters arrive only as KTM_CHAR (from the
// on-screen keyboard or a screen that forwards the device's characters), plus the cursor keys.
// It tells its parent KTN_CLICKED when tapped and KTN_CHANGED after a typed change; changes made
// by the program (SetText) send nothing.
#pragma once

#include "framework/widgets/control.h"

#include <string>

class CKtCanvas;
class CKtSkinData;
class CSurface;

class CKtEdit : public CKtControl {
public:
    enum : UINT { STYLE_PASSWORD = 32 };
    static constexpr UINT kCaretTimer = 1;
    static constexpr UINT kCaretPeriodMs = 400;

    CKtEdit(int id, int x, int y, int width, int height, UINT style, CKtObject* parent);
    ~CKtEdit() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    virtual void DrawCaret(CKtCanvas* canvas);
    virtual void DrawLastCharMark(CKtCanvas* canvas);
    // The text as shown: in password style one asterisk per character, except the character
    // before the selection start while the last character is to be shown.
    virtual std::u16string GetDisplayText() const;

    // The picture of a state from a skin item; the colour key of the last one set serves all three.
    void SetImage(CKtSkinData* skin, const char* item);
    void SetActiveImage(CKtSkinData* skin, const char* item);
    void SetDisabledImage(CKtSkinData* skin, const char* item);
    void SetSelectionColor(COLORREF colour) { m_selectionColor = colour; }
    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    void SetSelectedTextColor(COLORREF colour) { m_selectedTextColor = colour; }
    void SetMaxLength(UINT count) { m_maxLength = count; }
    void SetMargins(int left, int right);

    const WCHAR* GetText() const { return m_text.c_str(); }
    const std::u16string& Text() const { return m_text; }
    // Keeps the first (maximum length) characters, puts the caret after them and scrolls the end
    // into view. Sends no notification.
    void SetText(const WCHAR* text);

    bool IsEditing() const { return m_editing != 0; }
    void StartCaret();
    void StopCaret();

    int GetCaret() const { return m_caret; }
    int GetSelectionStart() const { return m_selectionStart; }
    int GetFirstVisible() const { return m_firstVisible; }
    bool IsCaretOn() const { return m_caretPhase != 0; }
    bool IsShowingLastChar() const { return m_showLastChar != 0; }

private:
    void Init(UINT style);
    int Length() const { return static_cast<int>(m_text.size()); }
    // Width of the characters from .. to - 1 of a text in the default font (none when to <= from).
    static int Width(const std::u16string& text, int from, int to);
    int TextAreaWidth() const;
    RECT TextArea(const POINT& origin) const;
    int HitIndex(LPARAM lParam) const;
    // Scrolls one character on when the displayed text up to the caret is wider than the area.
    void AdjustFirstVisible(const std::u16string& shown);
    void ScrollBack() { m_firstVisible = m_firstVisible - 5 > 0 ? m_firstVisible - 5 : 0; }
    void MoveRight();
    void DeleteSelection();
    void Redraw();
    void Notify(int code);
    CSurface* CurrentPicture() const;

    UINT m_style = 0;
    int m_selectionStart = 0;
    int m_caret = 0;
    std::u16string m_text;
    UINT m_maxLength = 256;
    CSurface* m_normalImage = nullptr;    // Borrowed from the skin container.
    CSurface* m_activeImage = nullptr;
    CSurface* m_disabledImage = nullptr;
    COLORREF m_colorKey = 0xFFFFFFFF;
    COLORREF m_selectionColor = 0xFFFFFFFF;
    int m_alpha = 100;
    COLORREF m_textColor = 0;
    COLORREF m_selectedTextColor = 0xFFFFFF;
    // Vertically centred, no prefix, and one line: the canvas always adds word breaks, which
    // would otherwise wrap a scrolled text at its blanks and hide the rest.
    UINT m_textFormat = 0x824;
    int m_firstVisible = 0;
    BYTE m_editing = 0;
    BYTE m_penDown = 0;
    BYTE m_caretPhase = 0;
    BYTE m_showLastChar = 0;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    int m_marginTop = 2;
    int m_marginBottom = 2;
    int m_caretInsetTop = 0;
    int m_caretInsetBottom = 0;
    int m_markOffset = 2;
};
