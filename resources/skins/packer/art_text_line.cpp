#include "resources/skins/packer/art_text_line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

namespace skinpack {

namespace {

// A glyph's column counts as inked where it covers at least two fifths as much as its strongest
// pixel: at the sizes the skins use, a stem that falls between two columns covers each of them
// less than half. A column between two letters counts as clear where their coverage together stays
// below this, well under the opacity at which a keyed picture's pixel shows.
constexpr int kClearBelow = 80;
constexpr int kWordGapMinimum = 3;

// One glyph's coverage, rendered alone at a whole-pixel pen position.
struct SGlyphInk {
    unsigned long index = 0;
    double advance = 0;
    int left = 0;  // column of the coverage's first column, from the pen
    int top = 0;   // row of the coverage's first row, from the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
    int inkFirst = 1;  // inked columns from the pen; none when inkFirst > inkLast
    int inkLast = 0;

    bool Inked() const { return inkFirst <= inkLast; }
    int At(int column, int row) const
    {
        column -= left;
        row -= top;
        if (column < 0 || column >= width || row < 0 || row >= rows)
            return 0;
        return coverage[static_cast<std::size_t>(row * width + column)];
    }
};

// With a shadow, a glyph's footprint is the glyph and its shadow one pixel down and right together:
// on a keyed picture the shadow's pixels show as solidly as the letter's.
SGlyphInk RenderGlyph(cairo_scaled_font_t* font, unsigned long index, bool shadow)
{
    SGlyphInk ink;
    ink.index = index;
    cairo_glyph_t glyph{index, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &extents);
    ink.advance = extents.x_advance;
    ink.left = static_cast<int>(std::floor(extents.x_bearing)) - 2;
    ink.top = static_cast<int>(std::floor(extents.y_bearing)) - 2;
    ink.width = static_cast<int>(std::ceil(extents.width)) + 5;
    ink.rows = static_cast<int>(std::ceil(extents.height)) + 5;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, ink.width, ink.rows);
    cairo_t* cr = cairo_create(surface);
    cairo_set_scaled_font(cr, font);
    glyph.x = -ink.left;
    glyph.y = -ink.top;
    cairo_show_glyphs(cr, &glyph, 1);
    if (shadow) {
        glyph.x += 1;
        glyph.y += 1;
        cairo_show_glyphs(cr, &glyph, 1);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    ink.coverage.resize(static_cast<std::size_t>(ink.width) * ink.rows);
    int strongest = 0;
    for (int y = 0; y < ink.rows; ++y)
        for (int x = 0; x < ink.width; ++x) {
            const uint8_t value = data[y * stride + x];
            ink.coverage[static_cast<std::size_t>(y * ink.width + x)] = value;
            strongest = std::max<int>(strongest, value);
        }
    cairo_surface_destroy(surface);
    int first = ink.width, last = -1;
    for (int y = 0; strongest > 0 && y < ink.rows; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (5 * ink.coverage[static_cast<std::size_t>(y * ink.width + x)] >= 2 * strongest) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    if (last >= first) {
        ink.inkFirst = ink.left + first;
        ink.inkLast = ink.left + last;
    }
    return ink;
}

struct SPlaced {
    const SGlyphInk* ink;
    int at;
};

class CLineSetter {
public:
    CLineSetter(const std::vector<SGlyphInk>& glyphs, int wordGap) : m_glyphs(glyphs), m_wordGap(wordGap) {}

    STextLine Set()
    {
        STextLine line;
        for (const SGlyphInk& glyph : m_glyphs) {
            const int at = Place(glyph);
            line.glyphs.push_back({glyph.index, static_cast<double>(at), 0});
        }
        line.advance = m_pen;
        if (!m_placed.empty()) {
            line.inkFirst = m_placed.front().at + m_placed.front().ink->inkFirst;
            line.inkLast = m_lastInk;
        }
        return line;
    }
    // The widest run of clear columns between two letters of one word.
    int WidestLetterGap() const { return m_widestLetterGap; }

private:
    int Place(const SGlyphInk& glyph)
    {
        if (!glyph.Inked()) {
            if (!m_placed.empty() && !m_blankSince)
                m_pen = m_lastInk + 1;
            m_blankSince = true;
            const int at = static_cast<int>(std::lround(m_pen));
            m_pen += glyph.advance;
            return at;
        }
        int at = static_cast<int>(std::lround(m_pen));
        if (!m_placed.empty()) {
            at = std::max(at, m_lastInk + 1 + (m_blankSince ? m_wordGap : 1) - glyph.inkFirst);
            while (!ClearColumnBefore(glyph, at))
                ++at;
            if (!m_blankSince)
                m_widestLetterGap = std::max(m_widestLetterGap, at + glyph.inkFirst - m_lastInk - 1);
        }
        m_pen = at + glyph.advance;
        m_placed.push_back({&glyph, at});
        m_lastInk = at + glyph.inkLast;
        m_blankSince = false;
        return at;
    }

    // Whether a column between the last ink so far and this glyph's ink stays clear with the glyph
    // set at the given pen.
    bool ClearColumnBefore(const SGlyphInk& glyph, int at) const
    {
        int top = glyph.top, bottom = glyph.top + glyph.rows;
        for (std::size_t i = FirstNeighbour(); i < m_placed.size(); ++i) {
            top = std::min(top, m_placed[i].ink->top);
            bottom = std::max(bottom, m_placed[i].ink->top + m_placed[i].ink->rows);
        }
        for (int column = m_lastInk + 1; column < at + glyph.inkFirst; ++column) {
            bool clear = true;
            for (int row = top; clear && row < bottom; ++row)
                clear = Coverage(glyph, at, column, row) < kClearBelow;
            if (clear)
                return true;
        }
        return false;
    }

    // Only the last two glyphs set reach the columns before a new one.
    std::size_t FirstNeighbour() const { return m_placed.size() >= 2 ? m_placed.size() - 2 : 0; }

    // What the glyphs set so far and the new one together cover at a pixel, as Cairo lays one
    // over the other.
    int Coverage(const SGlyphInk& glyph, int at, int column, int row) const
    {
        double clear = 1.0 - glyph.At(column - at, row) / 255.0;
        for (std::size_t i = FirstNeighbour(); i < m_placed.size(); ++i)
            clear *= 1.0 - m_placed[i].ink->At(column - m_placed[i].at, row) / 255.0;
        return static_cast<int>(std::lround((1.0 - clear) * 255.0));
    }

    const std::vector<SGlyphInk>& m_glyphs;
    int m_wordGap;
    std::vector<SPlaced> m_placed;
    double m_pen = 0;
    int m_lastInk = 0;
    bool m_blankSince = false;
    int m_widestLetterGap = 0;
};

}  // namespace

STextLine LayOutTextLine(cairo_t* cr, const std::string& text, bool shadow)
{
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.c_str(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return {};
    std::map<unsigned long, SGlyphInk> rendered;
    std::vector<SGlyphInk> inks;
    for (int i = 0; i < count; ++i) {
        auto found = rendered.find(glyphs[i].index);
        if (found == rendered.end())
            found = rendered.emplace(glyphs[i].index, RenderGlyph(font, glyphs[i].index, shadow)).first;
        inks.push_back(found->second);
    }
    cairo_glyph_free(glyphs);
    // The word gap depends on the widest letter gap, which the letters alone decide, and grows with
    // the face's blank, so a large title keeps its words as far apart as a small caption's look.
    CLineSetter letters(inks, kWordGapMinimum);
    letters.Set();
    int wordGap = std::max(kWordGapMinimum, 2 * letters.WidestLetterGap() + 1);
    for (const SGlyphInk& glyph : inks)
        if (!glyph.Inked())
            wordGap = std::max(wordGap, static_cast<int>(std::lround(glyph.advance)) + 1);
    return CLineSetter(inks, wordGap).Set();
}

}  // namespace skinpack
