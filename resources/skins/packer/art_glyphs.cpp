// Pictures whose pixels are read as data: the strip font and the keyboard with its key map.
#include "resources/skins/packer/art_canvas.h"
#include "resources/skins/packer/keyboard_layout.h"
#include "resources/skins/packer/skin_artwork.h"
#include "resources/skins/packer/strip_font_layout.h"

#include <algorithm>
#include <cmath>

namespace skinpack {

namespace {

using namespace palette;

SRgb FromColorRef(uint32_t colorRef)
{
    return {(colorRef & 0xFF) / 255.0, ((colorRef >> 8) & 0xFF) / 255.0, ((colorRef >> 16) & 0xFF) / 255.0};
}

// How the strip's glyphs are drawn: the face's size, how much narrower than the face's own width
// (a fraction), the fill colour, and the opacity a pixel needs to survive the item's colour key.
struct SStripFace {
    double size = 10;
    double narrow = 1;
    SRgb fill;
    int threshold = 0;
};

// The strip font's face at its size and width, with whole-pixel advances as the face's hints give
// them.
void SelectStripFace(cairo_t* cr, const SStripFace& face)
{
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, face.size * face.narrow, face.size);
    cairo_set_font_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// The face's whole-pixel advance of a character.
int Advance(CArtCanvas& c, char ch, const SStripFace& face)
{
    cairo_t* cr = c.Cr();
    SelectStripFace(cr, face);
    const std::string text(1, ch);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return std::max(2, static_cast<int>(std::lround(extents.x_advance)));
}

// One glyph with its pen at x on the baseline three rows above the bottom, in the fill colour
// alone: every screen sets the strip on a dark panel, where a dark outline would not show and
// would only widen each cell by the outline's width.
void DrawGlyph(CArtCanvas& c, char ch, double x, const SStripFace& face)
{
    cairo_t* cr = c.Cr();
    const std::string text(1, ch);
    cairo_save(cr);
    SelectStripFace(cr, face);
    cairo_move_to(cr, x, c.Height() - 3);
    cairo_text_path(cr, text.c_str());
    c.SetColor(face.fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The columns a glyph inks, relative to its pen: those holding a pixel opaque enough to survive
// the colour key (below the top row, which the cell scan owns). Empty (last < first) for a blank.
struct SInk {
    int first = 0;
    int last = -1;
};

SInk GlyphInk(char ch, int height, const SStripFace& face)
{
    const int margin = static_cast<int>(face.size);
    CArtCanvas scratch(4 * margin, height);
    DrawGlyph(scratch, ch, margin, face);
    const std::vector<uint32_t> pixels = scratch.Pixels();
    SInk ink{scratch.Width(), -1};
    for (int y = 1; y < height; ++y)
        for (int x = 0; x < scratch.Width(); ++x)
            if (static_cast<int>(pixels[static_cast<size_t>(y * scratch.Width() + x)] >> 24) >= face.threshold) {
                ink.first = std::min(ink.first, x - margin);
                ink.last = std::max(ink.last, x - margin);
            }
    return ink.last < ink.first ? SInk{} : ink;
}

// A cell of the strip: its width and where the glyph's pen stands in it.
struct SCell {
    int width = 0;
    int pen = 0;
};

// Each cell is the glyph's own advance, so words are spaced as the face spaces them, widened
// where the glyph's ink would reach the cell's last column: every cell ends in a clear column, and
// glyphs set side by side never touch ("rn" never reads as "m"). A glyph whose ink starts left of
// its pen moves right to the cell's first column. The blank gains a column, so a gap between words
// stays two columns wider than any between letters ("No game", never "Nogame"); a second one would
// wrap the message box's longer sentences onto a further line.
SCell LayOutCell(CArtCanvas& c, char ch, const SStripFace& face)
{
    constexpr int kBlankWidening = 1;
    SCell cell{Advance(c, ch, face), 0};
    const SInk ink = GlyphInk(ch, c.Height(), face);
    if (ink.last < ink.first) {
        cell.width += kBlankWidening;
        return cell;
    }
    cell.pen = std::max(0, -ink.first);
    cell.width = std::max(cell.width, cell.pen + ink.last + 2);
    return cell;
}

// The strip font: light glyphs on the item's key colour, each cell followed by one separator
// column. The clear column makes every line a little longer than the face sets it, so the face is
// drawn narrower ("narrow="), which keeps the message box's sentences on the lines they were
// written for. The last (spare) blank cell takes up whatever the item's width leaves, so font
// metrics that differ a little between machines never change the item's size.
bool DrawStripFont(const SManifestItem& item, CArtCanvas& c, std::string& error)
{
    cairo_t* cr = c.Cr();
    const SStripFace face{item.NumberParam("size", 10), item.NumberParam("narrow", 1), ParseColor(item.Param("color"), kText),
                          KeyThreshold(item)};
    const std::string& cells = StripFontCells();
    std::vector<SCell> layout;
    int total = 0;
    for (char ch : cells) {
        layout.push_back(LayOutCell(c, ch, face));
        total += layout.back().width + 1;
    }
    if (total > c.Width()) {
        error = "the strip needs " + std::to_string(total) + " columns; widen the item";
        return false;
    }
    layout.back().width += c.Width() - total;
    int x = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const SCell& cell = layout[i];
        if (cells[i] != ' ') {
            // The clip keeps stray antialiasing out of the cell's clear column and the separator.
            cairo_save(cr);
            cairo_rectangle(cr, x, 0, cell.width - 1, c.Height());
            cairo_clip(cr);
            DrawGlyph(c, cells[i], x + cell.pen, face);
            cairo_restore(cr);
            // The top row belongs to the cell scan: keep it clear of anything but the key.
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_rectangle(cr, x, 0, cell.width, 1);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        x += cell.width;
        cairo_rectangle(cr, x, 0, 1, c.Height());
        c.SetColor(FromColorRef(kStripSeparator));
        cairo_fill(cr);
        x += 1;
    }
    return true;
}

// A keyboard picture: plain or shifted key tops ("caps=1"), all keys up or all pressed
// ("pressed=1"); the keyboard shows pressed keys by copying them from the pressed picture.
bool DrawKeyboard(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    bool caps = item.Param("caps") == "1";
    bool pressed = item.Param("pressed") == "1";
    c.VerticalGradient(0, c.Height(), kWood, kWoodDark);
    cairo_paint(cr);
    cairo_rectangle(cr, 0.5, 0.5, c.Width() - 1, c.Height() - 1);
    c.SetColor(kBrass);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (const SKeyboardKey& key : KeyboardLayout(c.Width(), c.Height())) {
        double x = key.x, y = key.y, w = key.width, h = key.height;
        c.RoundedRect(x + 0.5, y + 0.5, w - 1, h - 1, 2);
        if (pressed)
            c.VerticalGradient(y, y + h, kBrassLight, kBrassDark);
        else
            c.VerticalGradient(y, y + h, Hex(0x3C4752), Hex(0x1A2026));
        cairo_fill_preserve(cr);
        c.SetColor(pressed ? kBrassLight : Hex(0x55616C));
        cairo_stroke(cr);
        std::string label = caps ? key.shifted : key.plain;
        // words (Shift, Caps, space) small and light; single characters and arrows bold
        bool word = label.size() > 1 && static_cast<unsigned char>(label[0]) < 0x80;
        c.Text(label, x + w / 2, y + h / 2, word ? 7 : 9, pressed ? kTextDark : kText, !word);
    }
    return true;
}

// The key map: every key filled with its identifying colour, everything else the item's key.
bool DrawKeyMask(const SManifestItem&, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (const SKeyboardKey& key : KeyboardLayout(c.Width(), c.Height())) {
        cairo_rectangle(cr, key.x, key.y, key.width, key.height);
        c.SetColor(FromColorRef(key.colorRef));
        cairo_fill(cr);
    }
    return true;
}

}  // namespace

const std::vector<SRecipe>& GlyphRecipes()
{
    static const std::vector<SRecipe> recipes = {
        {"stripfont", DrawStripFont},
        {"keyboard", DrawKeyboard},
        {"keymask", DrawKeyMask},
    };
    return recipes;
}

}  // namespace skinpack
