// CKtChatList: a one-column grid list of chat lines, each a rich text in which smiley codes have
// become their pictures (the chat screen, the phrase picker and the phrase editor). Each item's
// data is a line object the list owns.
#pragma once

#include "framework/fonts/font_desc.h"
#include "framework/lists/grid_list.h"
#include "framework/text/rich_text.h"
#include "framework/text/smiley_codes.h"

#include <map>

class CKtSkinData;
class CSurface;

class CKtChatList : public CKtGridList {
public:
    // One column: cells of (width - 8) x (line height + 3). The smiley container is borrowed.
    CKtChatList(int id, int x, int y, int width, int height, int selectionMode, int lineHeight,
                CKtSkinData* smileys, CKtObject* parent);
    ~CKtChatList() override;

    // Also makes the cell as wide as the space between the frame and the margins.
    void SetMargins(int top, int bottom, int left, int right) override;
    void RemoveAt(int index) override;
    void Remove(const WCHAR* key) override;
    void RemoveAll() override;

    // A code and the skin item of its picture; an empty code, or one already known, is refused.
    bool AddSmiley(const WCHAR* code, const char* itemName);
    // Parses the text into a new line (smiley codes become pictures) under a generated key.
    void AddLine(const WCHAR* text, COLORREF colour, KtGridData value);
    // The line as text, smileys as their codes: at most size - 1 characters and a terminating zero.
    // Answers the number of characters written.
    int GetLineText(const WCHAR* key, WCHAR* buffer, int size) const;
    KtGridData GetLineData(const WCHAR* key) const;
    // The line's rich text, or none for a missing key.
    const CKtRichText* GetLine(const WCHAR* key) const;
    // Restyles every line's text when the font differs from the current one.
    void SetFont(const WCHAR* face, int height, int width, int weight, BYTE italic, BYTE underline);
    void SetSelectionColor(COLORREF colour) { m_selectionColor = colour; }
    int GetLineHeight() const { return m_lineHeight; }
    int GetMargin() const { return m_margin; }

protected:
    void DrawItem(CKtCanvas* canvas, const RECT* cell, const WCHAR* key, KtGridData data, bool selected,
                  bool focused) override;

private:
    struct KtChatLine {
        CKtRichText text;
        COLORREF colour = 0;
        KtGridData value = 0;
    };

    static KtChatLine* Line(KtGridData data) { return reinterpret_cast<KtChatLine*>(data); }
    const KtChatLine* FindLine(const WCHAR* key) const;
    void ParseLine(const WCHAR* text, KtChatLine* line) const;
    void FreeLines();

    CKtFontDesc m_font;
    KtSmileyTable m_smileys;                    // Code -> skin item name.
    std::map<const CSurface*, std::u16string> m_codes;  // Picture -> code.
    int m_lineHeight = 0;
    int m_margin = 3;
    COLORREF m_selectionColor = 0xFF0000;
    CKtSkinData* m_smileySkin = nullptr;  // Not owned.
};
