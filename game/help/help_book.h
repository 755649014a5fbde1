// The help's pages built from the help text: walks the mark-up and acts on its elements ("page",
// "header", "body", "font", "img"), rendering every body once into a picture, so that browsing
// only swaps and scrolls pictures.
#pragma once

#include "game/help/help_page.h"
#include "game/help/markup_walk.h"
#include "platform/text.h"

#include <memory>
#include <string>
#include <vector>

class CKtSkinData;

// The help text's resource: TEXT 148, UTF-16LE with a byte-order mark.
inline constexpr UINT kHelpTextResourceId = 148;

class CHelpBook : public IMarkupVisitor {
public:
    // Fixed colours: the body background doubles as the colour key it is shown with.
    static constexpr COLORREF kBodyBackground = 0x006400;
    static constexpr COLORREF kBodyTextColor = 0x00FCFC;
    static constexpr COLORREF kHeaderTextColor = 0xFCFCFC;

    // skin: where "img" pictures come from (may be null: pictures are then left out).
    explicit CHelpBook(CKtSkinData* skin);
    ~CHelpBook() override;
    CHelpBook(const CHelpBook&) = delete;
    CHelpBook& operator=(const CHelpBook&) = delete;

    // Reads the program's help text resource; false when it is missing.
    bool LoadHelp();
    // Walks length characters of mark-up, adding its pages.
    void Parse(const char16_t* text, int length);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const CHelpPage* Page(int index) const;

    // Element actions (on the page being built, the last one).
    void SetHeaderRect(int x, int y, int width, int height);
    void SetBodyRect(int x, int y, int width, int height);
    void SelectFont(const std::u16string& face, const std::u16string& height, const std::u16string& width,
                    const std::u16string& weight, const std::u16string& italic, const std::u16string& underline,
                    const std::u16string& strikeOut);
    void AddText(const std::u16string& text);
    void AddImage(const std::u16string& name);
    // Height of the text laid out in the body width (words not expanded); the blank's height for
    // a text without words.
    int MeasureText(const char16_t* text, int length) const;

    // IMarkupVisitor
    void OnContainer(const CMarkupReader& element) override;
    void OnLeaf(const CMarkupReader& element) override;

    const LOGFONTW& FontDescription() const { return m_fontDesc; }

private:
    enum class EMode { Header, Body };

    CHelpPage* Building() { return m_pages.empty() ? nullptr : m_pages.back().get(); }
    void SetArea(const std::u16string& attributes, bool header);
    int BodyWidth() const;
    void MeasureWord(const std::u16string& word, int* width, int* height) const;
    // Grows the building page's picture by extra rows (the old rows copied to its top); answers
    // the height the picture had before.
    int GrowBody(CHelpPage* page, int extra);

    CKtSkinData* m_skin;
    std::vector<std::unique_ptr<CHelpPage>> m_pages;
    EMode m_mode = EMode::Header;
    LOGFONTW m_fontDesc;
    HFONT m_currentFont = nullptr;
    bool m_currentFontKept = false;  // A page header owns the current font.
};

// A number of the help text: decimal with an optional sign, read up to the first other character;
// false for an empty value (missing).
bool ReadHelpNumber(const std::u16string& value, int* number);
