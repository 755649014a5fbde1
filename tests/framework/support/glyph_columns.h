// Where each character of a line of text inks, whatever draws it (a system font through a label, a
// strip font through the wrapping text drawing): the line's growing prefixes are drawn one after
// another, and the columns that change when a character is added are that character's. Meant for
// left-aligned single lines; a character that adds no pixel (a blank, or one cut off by the box)
// has no columns.
#pragma once

#include "framework/canvas/canvas.h"
#include "framework/controls/label.h"
#include "framework/render/surface.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

struct SGlyphColumns {
    char16_t character = 0;
    int first = 0;
    int last = -1;  // Below first: the character inks nothing.

    bool Inked() const { return last >= first; }
};

// Draws the given prefix of the line onto a canvas cleared to one colour.
using DrawTextPrefix = std::function<void(CKtCanvas& canvas, const std::u16string& prefix)>;

inline std::vector<SGlyphColumns> GlyphColumns(const std::u16string& text, int width, int height, const DrawTextPrefix& draw)
{
    auto picture = [&](std::size_t length) {
        CKtCanvas canvas(width, height);
        canvas.FillRect(0, 0, width, height, 0x203040, 0x203040, 100);
        draw(canvas, text.substr(0, length));
        std::vector<COLORREF> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(canvas.GetSurface()->GetPixel(x, y));
        return pixels;
    };
    std::vector<SGlyphColumns> glyphs;
    std::vector<COLORREF> before = picture(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::vector<COLORREF> after = picture(i + 1);
        SGlyphColumns glyph{text[i], width, -1};
        for (std::size_t p = 0; p < after.size(); ++p) {
            if (after[p] != before[p]) {
                const int x = static_cast<int>(p % static_cast<std::size_t>(width));
                glyph.first = std::min(glyph.first, x);
                glyph.last = std::max(glyph.last, x);
            }
        }
        glyphs.push_back(glyph.Inked() ? glyph : SGlyphColumns{text[i], 0, -1});
        before = std::move(after);
    }
    return glyphs;
}

// The glyph columns of a text as the label draws it on a 320 x 240 screen (the label keeps the
// text last drawn).
inline std::vector<SGlyphColumns> LabelGlyphColumns(CKtLabel& label, const std::u16string& text)
{
    return GlyphColumns(text, 320, 240, [&](CKtCanvas& canvas, const std::u16string& prefix) {
        label.SetText(prefix.c_str());
        label.Draw(&canvas);
    });
}

// The neighbouring inked characters with no clear column between their inks, as pairs ("rn").
inline std::vector<std::u16string> TouchingPairs(const std::vector<SGlyphColumns>& glyphs)
{
    std::vector<std::u16string> pairs;
    const SGlyphColumns* previous = nullptr;
    for (const SGlyphColumns& glyph : glyphs) {
        if (!glyph.Inked())
            continue;
        if (previous != nullptr && glyph.first <= previous->last + 1)
            pairs.push_back(std::u16string{previous->character, glyph.character});
        previous = &glyph;
    }
    return pairs;
}

// The narrowest run of clear columns between two words: between the last inked character before a
// blank and the first inked one after it. A line without blanks between inked words answers -1.
inline int NarrowestWordGap(const std::vector<SGlyphColumns>& glyphs)
{
    int narrowest = -1;
    const SGlyphColumns* previous = nullptr;
    bool blankSince = false;
    for (const SGlyphColumns& glyph : glyphs) {
        if (glyph.character == u' ') {
            blankSince = true;
            continue;
        }
        if (!glyph.Inked())
            continue;
        if (previous != nullptr && blankSince) {
            const int gap = glyph.first - previous->last - 1;
            narrowest = narrowest < 0 ? gap : std::min(narrowest, gap);
        }
        previous = &glyph;
        blankSince = false;
    }
    return narrowest;
}

// The widest run of clear columns between two neighbouring inked characters of one word; 0 when
// the line has no such pair.
inline int WidestLetterGap(const std::vector<SGlyphColumns>& glyphs)
{
    int widest = 0;
    const SGlyphColumns* previous = nullptr;
    for (const SGlyphColumns& glyph : glyphs) {
        if (glyph.character == u' ') {
            previous = nullptr;
            continue;
        }
        if (!glyph.Inked())
            continue;
        if (previous != nullptr)
            widest = std::max(widest, glyph.first - previous->last - 1);
        previous = &glyph;
    }
    return widest;
}
