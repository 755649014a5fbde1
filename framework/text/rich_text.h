// CKtRichText: one line of elements: glyphs, each with its own colour and system font, and inline
// pictures. It measures itself, places a slice of its elements in a rectangle with a choice of
// alignment, and draws it. The text owns its elements and its style table; glyphs of equal colour
// and font share one style (and one font handle). Pictures are borrowed from skin containers.
#pragma once

#include "framework/fonts/font_desc.h"
#include "framework/lists/list.h"
#include "platform/base/types.h"

class CKtCanvas;
class CKtGlyph;
class CKtTextElement;
class CKtTextStyle;
class CPictureItem;
class CSurface;

// One element of the line: kind 0 a glyph, 1 a picture; the element is owned by the rich text.
struct KtTextEntry {
    int kind = 0;
    CKtTextElement* element = nullptr;
};

// One style of the table: how many of the text's glyphs use it; the style is owned by the text.
struct KtStyleEntry {
    int useCount = 0;
    CKtTextStyle* style = nullptr;
};

class CKtRichText {
public:
    enum : int { KIND_GLYPH = 0, KIND_PICTURE = 1 };
    // Alignment flags of Draw; later ones override earlier ones.
    enum : UINT { DRAW_RIGHT = 2, DRAW_CENTER = 4, DRAW_VCENTER = 8, DRAW_BOTTOM = 32 };
    using Position = CKtList<KtTextEntry>::Position;

    CKtRichText() = default;
    // Builds new elements and styles from the other's values: two texts never share them.
    CKtRichText(const CKtRichText& other);
    CKtRichText& operator=(const CKtRichText& other);
    virtual ~CKtRichText();

    // Draws count elements after the first skip into the rectangle, aligned by the flags; an
    // element is drawn only when its right end stays left of rect.right - 1. Answers 1.
    virtual int Draw(CKtCanvas* canvas, int skip, int count, const RECT* rect, UINT flags) const;
    // The summed width and the largest height of count elements after the first skip.
    virtual void Measure(int skip, int count, int* width, int* height) const;
    virtual int GetCount() const { return m_elements.GetCount(); }
    virtual void AppendPicture(CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB, int vertA,
                               int vertB);
    virtual void AppendText(const WCHAR* text, COLORREF colour, const CKtFontDesc& font);
    virtual void AppendChar(WCHAR character, COLORREF colour, const CKtFontDesc& font);
    // A new picture element with the item's picture, key, alpha and margins.
    virtual void AppendPictureElement(const CPictureItem* item);
    // A new glyph with the glyph's character, colour and font.
    virtual void AppendGlyph(const CKtGlyph* glyph);
    // The Insert operations place the new elements after the element at index (so they start at
    // index + 1); an index at or past the end appends, and on an empty text they become the text.
    virtual void InsertPicture(int index, CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB,
                               int vertA, int vertB);
    virtual void InsertText(int index, const WCHAR* text, COLORREF colour, const CKtFontDesc& font);
    virtual void InsertChar(int index, WCHAR character, COLORREF colour, const CKtFontDesc& font);
    virtual void PrependPicture(CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB, int vertA,
                                int vertB);
    virtual void PrependText(const WCHAR* text, COLORREF colour, const CKtFontDesc& font);
    virtual void PrependChar(WCHAR character, COLORREF colour, const CKtFontDesc& font);
    // Removes up to count elements starting at index itself; an index past the end removes nothing.
    virtual void Remove(int index, int count);
    virtual void RemoveAll();
    virtual Position GetHeadPosition() const { return m_elements.GetHeadPosition(); }
    virtual Position GetNext(Position position) const { return m_elements.GetNext(position); }
    virtual Position GetPrev(Position position) const { return m_elements.GetPrev(position); }
    virtual Position GetTailPosition() const { return m_elements.GetTailPosition(); }

    int GetKind(Position position) const;
    // The glyph's character (0 for a picture).
    WCHAR GetChar(Position position) const;
    // The picture element's surface (none for a glyph).
    CSurface* GetPicture(Position position) const;
    CKtTextElement* GetElement(Position position) const;
    // Gives a glyph the style of (font, colour); a picture is left alone.
    void SetGlyphStyle(Position position, COLORREF colour, const CKtFontDesc& font);
    // Copies of the elements skip .. skip + count - 1 (those that exist), in order.
    CKtRichText Mid(int skip, int count) const;
    CKtRichText Left(int count) const { return Mid(0, count); }

    // The style table, for tests of its bookkeeping.
    int GetStyleCount() const { return m_styles.GetCount(); }
    int GetStyleUseCount(const CKtFontDesc& font, COLORREF colour) const;

private:
    using StylePosition = CKtList<KtStyleEntry>::Position;

    // The table entry equal to (font, colour), made with use count 0 when missing.
    StylePosition FindStyle(const CKtFontDesc& font, COLORREF colour);
    StylePosition FindEntryOf(const CKtTextStyle* style) const;
    // One use less; the entry and its style go when none is left.
    void ReleaseStyle(const CKtTextStyle* style);
    // The node after which Insert places new elements (none on an empty text).
    Position InsertPlace(int index) const;
    // Adds the glyphs of the text after `after` (at the head when none and the text is not empty).
    void InsertGlyphs(Position after, const WCHAR* text, COLORREF colour, const CKtFontDesc& font);
    static CPictureItem* MakePicture(CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB, int vertA,
                                     int vertB);
    void AppendCopyOf(const KtTextEntry& entry);
    void DeleteElement(const KtTextEntry& entry);

    CKtList<KtTextEntry> m_elements;
    CKtList<KtStyleEntry> m_styles;
};
