// CKtEdit: the one-line text box: a skinned background per state, a text that scrolls sideways
// under a blinking caret, a selection made with the stylus, an optional password style (one
// asterisk per character) and a length limit. Characters arrive only as KTM_CHAR (from the
// on-screen keyboard or a screen that forwards the device's characters), plus the cursor keys.
// It tells its parent KTN_CLICKED when tapped and KTN_CHANGED after a typed change; changes made
// by the program (SetText) send nothing.
#pragma once

#include "framework/edit/caret_edit.h"

#include <string>

class CKtCanvas;
class CKtSkinData;

class CKtEdit : public CKtCaretEdit {
public:
    enum : UINT { STYLE_PASSWORD = 32 };

    CKtEdit(int id, int x, int y, int width, int height, UINT style, CKtObject* parent);

    void DrawLastCharMark(CKtCanvas* canvas) override;
    // The text as shown: in password style one asterisk per character, except the character
    // before the selection start while the last character is to be shown.
    virtual std::u16string GetDisplayText() const;

    void SetActiveImage(CKtSkinData* skin, const char* item) { SetEditingImage(skin, item); }
    void SetMaxLength(UINT count) { m_maxLength = count; }
    void SetMargins(int left, int right);

    const WCHAR* GetText() const { return m_text.c_str(); }
    const std::u16string& Text() const { return m_text; }
    // Keeps the first (maximum length) characters, puts the caret after them and scrolls the end
    // into view. Sends no notification.
    void SetText(const WCHAR* text);

protected:
    int ElementCount() const override { return Length(); }
    int ShownWidth(int from, int to) const override { return Width(GetDisplayText(), from, to); }
    // A step to the right measures the text itself, also in password style.
    int StepWidth(int from, int to) const override { return Width(m_text, from, to); }
    void RemoveElements(int from, int count) override;
    bool TypeCharacter(WCHAR character) override;
    void DrawPlainText(CKtCanvas* canvas, const RECT& area) override;
    void DrawSelection(CKtCanvas* canvas, const RECT& area, int start, int end) override;

private:
    void Init(UINT style);
    int Length() const { return static_cast<int>(m_text.size()); }
    // Width of the characters from .. to - 1 of a text in the default font (none when to <= from).
    static int Width(const std::u16string& text, int from, int to);

    UINT m_style = 0;
    std::u16string m_text;
    UINT m_maxLength = 256;
    // Vertically centred, no prefix, and one line: the canvas always adds word breaks, which
    // would otherwise wrap a scrolled text at its blanks and hide the rest.
    UINT m_textFormat = 0x824;
};
