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

// The strip font's face at its size, with whole-pixel advances as the face's hints give them.
void SelectStripFace(cairo_t* cr, double size)
{
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// Width of each cell: the glyph's own advance, so words set from the strip are spaced as the face
// spaces them (a cell of ink plus outline spread every word wide).
int CellWidth(CArtCanvas& c, char ch, double size)
{
    cairo_t* cr = c.Cr();
    SelectStripFace(cr, size);
    const std::string text(1, ch);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return std::max(2, static_cast<int>(std::lround(extents.x_advance)));
}

// The strip font: light glyphs with a dark outline on the item's key colour, each cell followed
// by one separator column. Each glyph stands at its pen position in its cell; the outline is kept
// to the cell. The last (spare) blank cell takes up whatever the item's width leaves, so font
// metrics that differ a little between machines never change the item's size.
bool DrawStripFont(const SManifestItem& item, CArtCanvas& c, std::string& error)
{
    cairo_t* cr = c.Cr();
    double size = item.NumberParam("size", 10);
    const std::string& cells = StripFontCells();
    std::vector<int> widths;
    int total = 0;
    for (char ch : cells) {
        widths.push_back(CellWidth(c, ch, size));
        total += widths.back() + 1;
    }
    if (total > c.Width()) {
        error = "the strip needs " + std::to_string(total) + " columns; widen the item";
        return false;
    }
    widths.back() += c.Width() - total;
    int x = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        char ch = cells[i];
        int width = widths[i];
        if (ch != ' ') {
            std::string text(1, ch);
            cairo_save(cr);
            cairo_rectangle(cr, x, 0, width, c.Height());
            cairo_clip(cr);
            double baseline = c.Height() - 3;
            SelectStripFace(cr, size);
            cairo_move_to(cr, x, baseline);
            cairo_text_path(cr, text.c_str());
            c.SetColor(Hex(0x101010));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke_preserve(cr);
            c.SetColor(ParseColor(item.Param("color"), kText));
            cairo_fill(cr);
            cairo_restore(cr);
            // The top row belongs to the cell scan: keep it clear of anything but the key.
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_rectangle(cr, x, 0, width, 1);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        x += width;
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
