// CKtRichEdit: the one-line chat input. Its content is a rich text, so smileys show as pictures
// among the characters: whenever text is set or a character typed, the whole text is parsed again
// and every smiley code becomes its picture; reading the text back writes every picture as its
// code. Caret, selection, scrolling, focus and messages follow the edit box, counted in elements.
#pragma once

#include "framework/edit/caret_edit.h"
#include "framework/fonts/font_desc.h"
#include "framework/text/rich_text.h"
#include "framework/text/smiley_codes.h"

#include <map>
#include <string>

class CKtCanvas;
class CKtSkinData;
class CSurface;

class CKtRichEdit : public CKtCaretEdit {
public:
    // Alignment bits of the style.
    enum : UINT { STYLE_CENTER = 1, STYLE_RIGHT = 2, STYLE_VCENTER = 4 };

    // The skin container holds the smiley pictures and is borrowed.
    CKtRichEdit(int id, int x, int y, int width, int height, CKtSkinData* skin, UINT style, CKtObject* parent);
    ~CKtRichEdit() override;

    void DrawLastCharMark(CKtCanvas* canvas) override;

    void SetFocusImage(CKtSkinData* skin, const char* item) { SetEditingImage(skin, item); }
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

    const CKtRichText& Content() const { return m_content; }
    UINT GetDrawFlags() const { return m_drawFlags; }

protected:
    int ElementCount() const override { return Count(); }
    int ShownWidth(int from, int to) const override { return Width(from, to - from); }
    void RemoveElements(int from, int count) override { m_content.Remove(from, count); }
    // Typing may reach one element more than the maximum (the check comes before the character),
    // as the chat screens' limits expect.
    bool TypeCharacter(WCHAR character) override;
    void DrawPlainText(CKtCanvas* canvas, const RECT& area) override;
    void DrawSelection(CKtCanvas* canvas, const RECT& area, int start, int end) override;

private:
    void Init(UINT style);
    int Count() const { return m_content.GetCount(); }
    // The width of count elements from `from` (none for count <= 0).
    int Width(int from, int count) const;
    // Units of the text read back (GetText) that the first `elements` elements give.
    std::size_t TextLengthBefore(int elements) const;
    // The element that gives the text unit at that place when read back.
    int ElementHoldingUnit(std::size_t unit) const;
    std::size_t UnitsOf(CKtRichText::Position position) const;
    void ParseText(const WCHAR* text, CKtRichText* target, COLORREF colour) const;

    CKtRichText m_content;
    UINT m_style = 0;
    UINT m_drawFlags = 0;
    CKtFontDesc m_font{u"Arial", 12, 0, 400, 0, 0};
    CKtSkinData* m_skin = nullptr;  // Not owned.
    KtSmileyTable m_codes;                               // Code -> skin item name.
    std::map<const CSurface*, std::u16string> m_pictures;  // Picture -> code.
    int m_maxLength = 256;
};
