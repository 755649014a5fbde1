/*
 * A grid list of chat lines in which smiley codes appear as pictures. Each item's data is the
 * address of a KtChatLine that this class allocates and deletes. AddLine parses the text into
 * glyphs and pictures, DrawItem paints them, and GetLineText goes the other way, finding a
 * picture's code in m_codes. Parsing happens once, when the line is added, so a smiley registered
 * later leaves the existing lines as they are.
 */
#include "framework/lists/chat_list.h"

#include "framework/canvas/canvas.h"
#include "framework/skins/skin_data.h"

#include <algorithm>

// The cell width passed here holds until SetMargins works it out from the frame and the margins.
CKtChatList::CKtChatList(int id, int x, int y, int width, int height, int selectionMode, int lineHeight,
                         CKtSkinData* smileys, CKtObject* parent)
    : CKtGridList(id, x, y, width, height, selectionMode, width - 8, lineHeight + 3, parent),
      m_lineHeight(lineHeight),
      m_smileySkin(smileys)
{
}

CKtChatList::~CKtChatList() { FreeLines(); }

// Leaves the items with dead addresses, so the caller must empty the list straight afterwards or
// be the destructor.
void CKtChatList::FreeLines()
{
    for (const KtGridItem& item : Items())
        delete Line(item.data);
}

void CKtChatList::SetMargins(int top, int bottom, int left, int right)
{
    CKtGridList::SetMargins(top, bottom, left, right);
    // A width of 200 with a frame of 1 and side margins of 4 and 6 leaves 200 - 2 - 10 = 188 for
    // the cell.
    SetCellWidth(GetWidth() - 2 * FrameWidth() - left - right);
}

void CKtChatList::RemoveAt(int index)
{
    KtGridData data = 0;
    if (!GetAt(index, &data)) return;
    // The address was read first and the line is deleted last, so no item refers to a deleted line
    // while the base class removes it.
    CKtGridList::RemoveAt(index);
    delete Line(data);
}

void CKtChatList::Remove(const WCHAR* key) { RemoveAt(FindIndex(key)); }

void CKtChatList::RemoveAll()
{
    // The lines can only be reached through the items, so they go first.
    FreeLines();
    CKtGridList::RemoveAll();
}

bool CKtChatList::AddSmiley(const WCHAR* code, const char* itemName)
{
    // Empty codes are refused because ParseLine moves on by the length of the code it found; a
    // code of length 0 would keep it from advancing.
    if (code == nullptr || code[0] == 0 || itemName == nullptr) return false;
    if (!m_smileys.emplace(std::u16string(code), std::string(itemName)).second) return false;
    if (m_smileySkin != nullptr) {
        // If two codes lead to the same picture, the one added last is read back. A code without a
        // picture is still registered, and ParseLine then writes it as text.
        if (CSurface* picture = m_smileySkin->GetBitmap(itemName)) m_codes[picture] = code;
    }
    return true;
}

void CKtChatList::ParseLine(const WCHAR* text, KtChatLine* line) const
{
    std::u16string_view rest = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    // With ":)" known, "hi :) x" gives the text "hi ", then the picture; 3 + 2 units are dropped
    // and " x" goes through the loop again, where no code is found and it ends as text.
    while (!rest.empty()) {
        const KtSmileyMatch match = FindFirstSmiley(rest, m_smileys);
        const std::u16string before(rest.substr(0, match.position));
        if (!before.empty()) line->text.AppendText(before.c_str(), line->colour, m_font);
        if (match.code == m_smileys.end()) break;
        CSurface* picture = m_smileySkin != nullptr ? m_smileySkin->GetBitmap(match.code->second) : nullptr;
        if (picture != nullptr) {
            COLORREF key = 0xFFFFFFFF;
            int alpha = 100;
            m_smileySkin->GetColorKey(match.code->second, &key);
            m_smileySkin->GetAlpha(match.code->second, &alpha);
            line->text.AppendPicture(picture, key, alpha, 0, 0, 0, 0);
        } else {
            // A code whose picture the skin lacks stays readable as text.
            line->text.AppendText(match.code->first.c_str(), line->colour, m_font);
        }
        rest.remove_prefix(match.position + match.code->first.size());
    }
}

void CKtChatList::AddLine(const WCHAR* text, COLORREF colour, KtGridData value)
{
    auto* line = new KtChatLine;
    line->colour = colour;
    line->value = value;
    ParseLine(text, line);
    // From here on the item carries the line's address, and the line lives until the item is
    // removed or the list destroyed.
    AddItemAutoKey(reinterpret_cast<KtGridData>(line));
}

const CKtChatList::KtChatLine* CKtChatList::FindLine(const WCHAR* key) const
{
    KtGridData data = 0;
    return FindData(key, &data) ? Line(data) : nullptr;
}

const CKtRichText* CKtChatList::GetLine(const WCHAR* key) const
{
    const KtChatLine* line = FindLine(key);
    return line != nullptr ? &line->text : nullptr;
}

int CKtChatList::GetLineText(const WCHAR* key, WCHAR* buffer, int size) const
{
    if (buffer == nullptr || size <= 0) return 0;
    // Emptied before the lookup, so an unknown key leaves a valid empty string.
    buffer[0] = 0;
    const KtChatLine* line = FindLine(key);
    if (line == nullptr) return 0;
    std::u16string text;
    for (auto position = line->text.GetHeadPosition(); position != nullptr; position = line->text.GetNext(position)) {
        if (line->text.GetKind(position) == CKtRichText::KIND_GLYPH) {
            text.push_back(line->text.GetChar(position));
        } else {
            const auto code = m_codes.find(line->text.GetPicture(position));
            // A picture without a known code adds nothing to the text.
            if (code != m_codes.end()) text += code->second;
        }
    }
    // The size includes the terminator: "hello" with size 4 gives "hel" and the answer 3. The cut
    // may fall inside a smiley code.
    const int written = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.begin(), written, buffer);
    buffer[written] = 0;
    return written;
}

KtGridData CKtChatList::GetLineData(const WCHAR* key) const
{
    const KtChatLine* line = FindLine(key);
    // An unknown key answers 0, just like a line stored with the value 0.
    return line != nullptr ? line->value : 0;
}

void CKtChatList::SetFont(const WCHAR* face, int height, int width, int weight, BYTE italic, BYTE underline)
{
    const CKtFontDesc font(face, height, width, weight, italic, underline);
    if (font == m_font) return;
    m_font = font;
    // Glyphs keep the font they were added with, so the existing lines are restyled one by one,
    // each in its own colour.
    for (const KtGridItem& item : Items()) {
        KtChatLine* line = Line(item.data);
        for (auto position = line->text.GetHeadPosition(); position != nullptr; position = line->text.GetNext(position))
            line->text.SetGlyphStyle(position, line->colour, m_font);
    }
}

void CKtChatList::DrawItem(CKtCanvas* canvas, const RECT* cell, const WCHAR*, KtGridData data, bool selected, bool)
{
    const KtChatLine* line = Line(data);
    if (canvas == nullptr || cell == nullptr || line == nullptr) return;
    line->text.Draw(canvas, 0, line->text.GetCount(), cell, 9);
    // Painted after the text, so the selection colour lies over the line and its pictures.
    if (selected)
        canvas->FillRect(cell->left, cell->top, cell->right - cell->left, cell->bottom - cell->top, m_selectionColor,
                         m_selectionColor, 40);
}
