// CKtRichEdit: the one-line chat input. Its content is a rich text, so smileys show as pictures
// among the characters: whenever text is set or a character typed, the whole text is parsed again
// and every smiley code becomes its picture; reading the text back writes every picture as its
// code. Caret, selection, scrolling, focus and messages follow the edit box, counted in elements.
#pragma once

#include "framework/fonts/font_desc.h"
#include "framework/text/rich_text.h"
#include "framework/text/smiley_codes.h"
#include "framework/widgets/control.h"

#include <map>
#include <string>

class CKtCanvas;
class CKtSkinData;
class CSurface;

class CKtRichEdit : public CKtControl {
public:
    // Alignment bits of the style.
    enum : UINT { STYLE_CENTER = 1, STYLE_RIGHT = 2, STYLE_VCENTER = 4 };
    static constexpr UINT kCaretTimer = 1;
    static constexpr UINT kCaretPeriodMs = 400;

    // The skin container holds the smiley pictures and is borrowed.
    CKtRichEdit(int id, int x, int y, int width, int height, CKtSkinData* skin, UINT style, CKtObject* parent);
    ~CKtRichEdit() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    virtual void DrawCaret(CKtCanvas* canvas);
    virtual void DrawLastCharMark(CKtCanvas* canvas);

    void SetImage(CKtSkinData* skin, const char* item);
    void SetFocusImage(CKtSkinData* skin, const char* item);
    void SetDisabledImage(CKtSkinData* skin, const char* item);
    void SetSelectionColor(COLORREF colour) { m_selectionColor = colour; }
    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    void SetSelectedTextColor(COLORREF colour) { m_selectedTextColor = colour; }
    void SetFont(const WCHAR* face, int height, int width, int weight, BYTE italic, BYTE underline);
    void SetAlignment(UINT style);
    void SetMarginsH(int left, int right);
    void SetMarginsV(int top, int bottom);

    // False when the code is empty or already known; the picture is the skin item's.
    bool AddSmiley(const WCHAR* code, const char* itemName);
    // Parses the text into the content (no length limit) and puts the caret at the end.
    void SetText(const WCHAR* text);
    // The content as text, every picture written as its code.
    std::u16string GetText() const;
    // Cuts the content to its first count elements when it is longer.
    void SetMaxLength(int count);

    bool IsEditing() const { return m_editing != 0; }
    void StartCaret();
    void StopCaret();

    const CKtRichText& Content() const { return m_content; }
    int GetCaret() const { return m_caret; }
    int GetSelectionStart() const { return m_selectionStart; }
    int GetFirstVisible() const { return m_firstVisible; }
    UINT GetDrawFlags() const { return m_drawFlags; }

private:
    void Init(UINT style);
    int Count() const { return m_content.GetCount(); }
    // The width of count elements from `from` (none for count <= 0).
    int Width(int from, int count) const;
    int TextAreaWidth() const;
    RECT TextArea(const POINT& origin) const;
    int HitIndex(LPARAM lParam) const;
    void AdjustFirstVisible();
    void ScrollBack() { m_firstVisible = m_firstVisible - 5 > 0 ? m_firstVisible - 5 : 0; }
    void MoveRight();
    void DeleteSelection();
    void TypeCharacter(WCHAR character);
    void ParseText(const WCHAR* text, CKtRichText* target, COLORREF colour) const;
    void DrawSelection(CKtCanvas* canvas, const RECT& area, int start, int end);
    void Redraw();
    void Notify(int code);
    CSurface* CurrentPicture() const;

    CKtRichText m_content;
    UINT m_style = 0;
    UINT m_drawFlags = 0;
    CKtFontDesc m_font{u"Arial", 12, 0, 400, 0, 0};
    COLORREF m_selectedTextColor = 0xFFFFFF;
    COLORREF m_textColor = 0;
    CKtSkinData* m_skin = nullptr;  // Not owned.
    KtSmileyTable m_codes;                               // Code -> skin item name.
    std::map<const CSurface*, std::u16string> m_pictures;  // Picture -> code.
    CSurface* m_normalImage = nullptr;  // Borrowed from skin containers.
    CSurface* m_focusImage = nullptr;
    CSurface* m_disabledImage = nullptr;
    COLORREF m_colorKey = 0xFFFFFFFF;
    int m_alpha = 100;
    COLORREF m_selectionColor = 0xFFFFFFFF;
    int m_maxLength = 256;
    int m_firstVisible = 0;
    BYTE m_editing = 0;
    BYTE m_penDown = 0;
    BYTE m_caretPhase = 0;
    BYTE m_showLastElement = 0;
    int m_selectionStart = 0;
    int m_caret = 0;
    int m_marginLeft = 1;
    int m_marginRight = 1;
    int m_marginTop = 2;
    int m_marginBottom = 2;
    int m_caretInsetTop = 2;
    int m_caretInsetBottom = 2;
    int m_markOffset = 2;
};
