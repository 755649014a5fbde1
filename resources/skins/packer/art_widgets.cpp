// Panels, buttons, arrows, check boxes, captions and frames: the controls of every screen.
#include "resources/skins/packer/art_canvas.h"
#include "resources/skins/packer/skin_artwork.h"

#include <cmath>
#include <cstdio>

namespace skinpack {

namespace {

using namespace palette;

// Without a "size" parameter the caption takes 62 % of the item's height, held between 7 and 12:
// height 10 gives 6.2 and so 7, height 16 gives 9.92, height 24 gives 14.88 and so 12. The limits
// apply to this fallback alone, not to a size the item names.
double DefaultTextSize(const SManifestItem& item)
{
    return item.NumberParam("size", std::min(12.0, std::max(7.0, item.height * 0.62)));
}

// The face of a control in one state: wood with a brass rim, polished brass when pressed, grey
// slate when it cannot be used.
void ControlFace(CArtCanvas& c, double x, double y, double w, double h, double radius, EState state)
{
    cairo_t* cr = c.Cr();
    // The half-pixel inset puts the one-pixel rim stroked below exactly on the outermost pixels:
    // with x = 0 and w = 20 the edges run at 0.5 and 19.5, so the line fills columns 0 and 19
    // instead of smearing over two columns each.
    c.RoundedRect(x + 0.5, y + 0.5, w - 1, h - 1, radius);
    switch (state) {
    case EState::Normal:
        c.VerticalGradient(y, y + h, kWoodLight, kWoodDark);
        break;
    case EState::Active:
        c.VerticalGradient(y, y + h, kBrassLight, kBrassDark);
        break;
    case EState::Disabled:
        c.VerticalGradient(y, y + h, Hex(0x6A6E72), Hex(0x3A3E42));
        break;
    }
    // Filling must keep the path, because the rim is stroked along the same outline; a plain
    // cairo_fill would clear it and leave nothing to stroke.
    cairo_fill_preserve(cr);
    c.SetColor(state == EState::Disabled ? Hex(0x7E8286) : (state == EState::Active ? kBrassLight : kBrass));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The highlight reaches down to the middle of the face: for h = 20 it starts at 1.5 and is 8.5
    // high, ending at 10. Faces lower than 12 and disabled ones go without it.
    if (h >= 12 && state != EState::Disabled) {
        // a thin highlight along the top edge gives the face some depth
        c.RoundedRect(x + 1.5, y + 1.5, w - 3, std::max(1.0, h / 2 - 1.5), std::max(0.0, radius - 1));
        c.SetColor(Hex(0xFFFFFF), state == EState::Active ? 0.25 : 0.10);
        cairo_fill(cr);
    }
}

// Colour for whatever lies on a ControlFace of the same state, so that caption and icon contrast
// with the fill chosen there: dark on brass, light on wood.
SRgb FaceText(EState state)
{
    switch (state) {
    case EState::Active:
        return kTextDark;
    case EState::Disabled:
        return kDisabledText;
    default:
        return kText;
    }
}

// Fills an arrowhead in the colour currently set on the context, so callers set it first, and
// after ControlFace, which leaves its own colour behind. The tip lies size / 2 from the centre and
// the base 0.8 times that on the other side: size 10 pointing left runs from cx - 5 to cx + 4 and
// is 10 high. Any dir other than left, right or up points down.
void Triangle(CArtCanvas& c, double cx, double cy, double size, const std::string& dir)
{
    cairo_t* cr = c.Cr();
    double s = size / 2;
    if (dir == "left") {
        cairo_move_to(cr, cx - s, cy);
        cairo_line_to(cr, cx + s * 0.8, cy - s);
        cairo_line_to(cr, cx + s * 0.8, cy + s);
    } else if (dir == "right") {
        cairo_move_to(cr, cx + s, cy);
        cairo_line_to(cr, cx - s * 0.8, cy - s);
        cairo_line_to(cr, cx - s * 0.8, cy + s);
    } else if (dir == "up") {
        cairo_move_to(cr, cx, cy - s);
        cairo_line_to(cr, cx - s, cy + s * 0.8);
        cairo_line_to(cr, cx + s, cy + s * 0.8);
    } else {
        cairo_move_to(cr, cx, cy + s);
        cairo_line_to(cr, cx - s, cy - s * 0.8);
        cairo_line_to(cr, cx + s, cy - s * 0.8);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

bool DrawFill(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    // A missing colour falls back to the panel colour. The paint ignores shapes and covers the
    // whole canvas, so a fill has neither rim nor rounded corners.
    c.SetColor(ParseColor(item.Param("color"), kPanel));
    cairo_paint(c.Cr());
    return true;
}

// Full-screen backgrounds: felt for the menus, a darker hall for the online screens.
bool DrawBackground(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    std::string style = item.Param("style", "felt");
    // Only "hall" selects the dark pair; any other style value gets the felt colours.
    SRgb inner = style == "hall" ? Hex(0x203A2C) : kCloth;
    SRgb outer = style == "hall" ? Hex(0x0C1610) : Hex(0x0A2A14);
    // The light centre sits a little above the middle, at 42 % of the height, while the outer
    // circle is centred. On an 800 by 600 canvas that circle has radius 560, more than the 500
    // from centre to corner, so the shading is still running when it reaches the corners.
    cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h * 0.42, 10, w / 2, h / 2, w * 0.7);
    cairo_pattern_add_color_stop_rgb(glow, 0, inner.r, inner.g, inner.b);
    cairo_pattern_add_color_stop_rgb(glow, 1, outer.r, outer.g, outer.b);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    // The context holds its own reference to the pattern as its source, so this only gives up the
    // one taken at creation.
    cairo_pattern_destroy(glow);
    // Called between the backdrop and the frame, so the wood and brass are laid over its result.
    c.Grain(style == "hall" ? 0.035 : 0.05, 7);
    // wooden frame with a brass inlay
    double frame = item.NumberParam("frame", 6);
    if (frame > 0) {
        // Two nested rectangles in one path under the even-odd rule fill only the ring between
        // them. With the winding rule both would count in the same direction and the wood would
        // cover the whole background.
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_rectangle(cr, frame, frame, w - 2 * frame, h - 2 * frame);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        c.VerticalGradient(0, h, kWoodLight, kWoodDark);
        cairo_fill(cr);
        // The fill rule stays on the context until changed, so it goes back to Cairo's default for
        // later fills.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        // The inlay lies just inside the wood: with a frame of 6 its left line is centred on 6.5
        // and fills column 6, the first one the wood leaves free.
        cairo_rectangle(cr, frame + 0.5, frame + 0.5, w - 2 * frame - 1, h - 2 * frame - 1);
        c.SetColor(kBrass);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    return true;
}

// A dark panel with a brass rim and an optional title; style "wood" and "felt" change the fill,
// "frame" leaves the inside clear (for keyed overlays).
bool DrawPanel(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    // Small panels get tighter corners: a quarter of the shorter side, up to 6, so one 16 pixels
    // high gets 4.
    double radius = item.NumberParam("radius", std::min(6.0, std::min(w, h) / 4));
    std::string style = item.Param("style", "dark");
    c.RoundedRect(0.5, 0.5, w - 1, h - 1, radius);
    if (style == "wood")
        c.VerticalGradient(0, h, kWoodLight, kWoodDark);
    else if (style == "felt")
        c.VerticalGradient(0, h, kCloth, kClothDark);
    else if (style == "paper")
        c.VerticalGradient(0, h, Hex(0xF3E9CC), Hex(0xD9C9A0));
    else if (style == "frame")
        c.SetColor(kPanel, 0);
    else
        c.VerticalGradient(0, h, kPanelLight, kPanel);
    // A frame skips the fill, so its inside stays as it was and the outline is still there for the
    // stroke. The transparent colour set above is replaced before anything is drawn with it.
    if (style != "frame")
        cairo_fill_preserve(cr);
    // The line is centred half a pixel inside the canvas edge, so a wider border grows visibly
    // inwards only: a border of 3 spans -1 to 2, of which two pixels show.
    cairo_set_line_width(cr, item.NumberParam("border", 1));
    c.SetColor(kBrass);
    cairo_stroke(cr);
    // A thick frame gets a dark inner line centred on 2.5, covering the third pixel from the edge,
    // which is right beside a brass border of 3.
    if (style == "frame" && item.NumberParam("border", 1) >= 2) {
        c.RoundedRect(2.5, 2.5, w - 5, h - 5, std::max(0.0, radius - 2));
        c.SetColor(kWoodDark);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    std::string well = item.Param("well");
    if (!well.empty()) {
        // a recess for a picture the screen draws there ("well=x,y,w,h")
        double wx = 0, wy = 0, ww = 0, wh = 0;
        // All four numbers must parse or no recess is drawn; "10,10,40" yields three and is
        // skipped.
        if (std::sscanf(well.c_str(), "%lf,%lf,%lf,%lf", &wx, &wy, &ww, &wh) == 4) {
            // The numbers give the picture's own rectangle, and the recess extends 1.5 beyond it.
            // For x = 10 and w = 40 the rim falls on columns 8 and 51, leaving one dark column, 9
            // and 50, between it and the picture.
            cairo_rectangle(cr, wx - 1.5, wy - 1.5, ww + 3, wh + 3);
            c.SetColor(Hex(0x0B0E11));
            cairo_fill_preserve(cr);
            c.SetColor(kBrassDark);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    }
    std::string title = item.Param("title");
    if (!title.empty()) {
        double size = item.NumberParam("size", 11);
        // The bar grows with the title's size: 11 gives a bar of 17, from 3 to 20, with the text
        // centred at 11.5.
        double bar = size + 6;
        c.RoundedRect(3, 3, w - 6, bar, std::max(0.0, radius - 2));
        c.VerticalGradient(3, 3 + bar, kBrassLight, kBrassDark);
        cairo_fill(cr);
        c.Text(title, w / 2, 3 + bar / 2, size, kTextDark);
    }
    std::string text = item.Param("text");
    // The body text has its own "textsize", since "size" belongs to the title, and it is centred
    // on the whole panel, title bar included, unless "texty" moves it.
    if (!text.empty()) {
        SRgb color = ParseColor(item.Param("color"), style == "paper" ? kTextDark : kText);
        c.Text(text, w / 2, item.NumberParam("texty", h / 2), item.NumberParam("textsize", 11), color, true);
    }
    return true;
}

// A push button with a caption; shape "pill" rounds the ends, "square" keeps small corners.
bool DrawButton(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    double w = c.Width(), h = c.Height();
    EState state = ParseState(item.Param("state"));
    std::string shape = item.Param("shape", "round");
    // A pill's radius of half the height turns the ends into half circles. Unknown shapes count as
    // "round": h = 12 gives 4, and from h = 15 on it stays at 5.
    double radius = shape == "pill" ? h / 2 : (shape == "square" ? 1.5 : std::min(5.0, h / 3));
    ControlFace(c, 0, 0, w, h, radius, state);
    std::string icon = item.Param("icon");
    double textX = w / 2;
    if (!icon.empty()) {
        c.SetColor(FaceText(state));
        double size = std::min(h * 0.5, 9.0);
        std::string text = item.Param("text");
        // An icon alone is centred; beside a caption it keeps 5 pixels from the left edge. The
        // caption is then centred in the space to its right: with w = 100 and h = 20 the icon ends
        // at 14, so textX becomes 57.
        double iconX = text.empty() ? w / 2 : size / 2 + 5;
        Triangle(c, iconX, h / 2, size, icon);
        if (!text.empty())
            textX = (iconX + size / 2 + w) / 2;
    }
    std::string ball = item.Param("ball");
    if (!ball.empty()) {
        // a ball of the group the button stands for, left of the caption
        double r = h * 0.32;
        // With h = 20 the radius is 6.4 and the ball spans 6 to 18.8, so on a button 100 wide the
        // caption is centred at 59.4. This replaces the position worked out for an icon.
        double bx = r + 6, by = h / 2;
        c.Circle(bx, by, r);
        // A striped ball starts out off-white and gets its own colour as a band below; a solid one
        // takes the colour at once.
        c.SetColor(item.Param("striped") == "1" ? Hex(0xF4F0E6) : ParseColor(ball, kText));
        cairo_fill_preserve(c.Cr());
        if (item.Param("striped") == "1") {
            // The band is drawn across the full button width and the clip cuts it to the ball.
            // Without the save and restore the clip would stay in force and cut off the outline's
            // outer half and the caption.
            cairo_save(c.Cr());
            cairo_clip(c.Cr());
            cairo_rectangle(c.Cr(), 0, by - r * 0.5, w, r);
            c.SetColor(ParseColor(ball, kText));
            cairo_fill(c.Cr());
            cairo_restore(c.Cr());
        }
        // After a solid ball the preserved circle is still the current path; dropping it keeps the
        // outline from being added to it. For a striped ball the clip and the band's fill have
        // already emptied the path.
        cairo_new_path(c.Cr());
        c.Circle(bx, by, r);
        c.SetColor(Hex(0x000000), 0.6);
        cairo_set_line_width(c.Cr(), 1);
        cairo_stroke(c.Cr());
        textX = (bx + r + w) / 2;
    }
    std::string text = item.Param("text");
    if (!text.empty())
        c.Text(text, textX, h / 2, DefaultTextSize(item), FaceText(state));
    return true;
}

// An arrow button: a triangle on a round or square face, or bare ("plain=1").
bool DrawArrow(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    double w = c.Width(), h = c.Height();
    EState state = ParseState(item.Param("state"));
    std::string dir = item.Param("dir", "right");
    double size = item.NumberParam("arrow", std::min(w, h) * 0.55);
    // A bare arrow shows its state by colour alone. The dark copy, shifted 0.8 right and down, has
    // to come first so that the coloured one covers it except for a shadow edge. This branch
    // returns before "double" is read.
    if (item.Param("plain") == "1") {
        SRgb color = state == EState::Active ? kBrassLight : (state == EState::Disabled ? kDisabled : kBrass);
        c.SetColor(kWoodDark);
        Triangle(c, w / 2 + 0.8, h / 2 + 0.8, size, dir);
        c.SetColor(color);
        Triangle(c, w / 2, h / 2, size, dir);
        return true;
    }
    ControlFace(c, 0, 0, w, h, item.Param("shape") == "square" ? 2 : std::min(w, h) / 2, state);
    c.SetColor(FaceText(state));
    if (item.Param("double") == "1") {
        // first and last page: two arrows against a bar
        double offset = size * 0.3;
        // The pair is shifted sideways whatever the direction. For size 10 pointing right, the
        // arrows are 7 in size, centred 3 to either side, and span -5.8 to 0.5 and 0.2 to 6.5
        // around the middle, so they just meet.
        Triangle(c, w / 2 - offset, h / 2, size * 0.7, dir);
        Triangle(c, w / 2 + offset, h / 2, size * 0.7, dir);
        return true;
    }
    Triangle(c, w / 2, h / 2, size, dir);
    return true;
}

// A check box: the square with its tick (checked=1) and an optional caption to its right.
bool DrawCheck(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    EState state = ParseState(item.Param("state"));
    bool checked = item.Param("checked") == "1";
    double left = 0;
    if (item.Param("bg") == "1") {
        // a plate behind box and caption, for check boxes that lie over other pictures
        c.RoundedRect(0.5, 0.5, w - 1, h - 1, 3);
        c.VerticalGradient(0, h, kPanelLight, kPanel);
        cairo_fill_preserve(cr);
        c.SetColor(checked ? kBrassLight : kBrassDark);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        left = 3;
    }
    // The plate's inset counts at top and bottom, and one pixel goes to the outline. With h = 16
    // and no "box" parameter the square is 15 wide, or 9 on a plate.
    double box = std::min(h - 2 * left, item.NumberParam("box", h)) - 1;
    double top = (h - box) / 2;
    // From here on, box, tick and caption share coordinates that start at the inset. The plate has
    // to be drawn before this, or it would shift too.
    cairo_translate(cr, left, 0);
    c.RoundedRect(0.5, top + 0.5, box, box, 2);
    c.VerticalGradient(top, top + box, state == EState::Disabled ? Hex(0x55595D) : Hex(0x0E1216),
                       state == EState::Disabled ? Hex(0x45494D) : kPanelLight);
    cairo_fill_preserve(cr);
    c.SetColor(state == EState::Disabled ? kDisabledText : kBrass);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (checked) {
        c.SetColor(state == EState::Disabled ? kDisabledText : Hex(0x7FE07A));
        // The tick's weight follows the box, 2.5 for a box of 15, but never drops below 1.5. Its
        // corner points are fractions of the box, so it keeps its shape at any size.
        cairo_set_line_width(cr, std::max(1.5, box / 6));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, box * 0.22 + 0.5, top + box * 0.52);
        cairo_line_to(cr, box * 0.44 + 0.5, top + box * 0.76);
        cairo_line_to(cr, box * 0.82 + 0.5, top + box * 0.22);
        cairo_stroke(cr);
    }
    std::string text = item.Param("text");
    if (!text.empty()) {
        SRgb color = state == EState::Disabled ? kDisabledText : (checked ? kBrassLight : kText);
        // The final 1 aligns the text left, as in DrawCaption, so it starts 4 pixels past the
        // box's width. The size falls back to 72 % of the height, up to 11: h = 12 gives 8.64.
        c.Text(text, box + 4, h / 2, item.NumberParam("size", std::min(11.0, h * 0.72)), color, true, 1);
    }
    (void)w;
    return true;
}

// A caption drawn as a picture: light text on a clear (keyed) or plain background.
bool DrawCaption(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    double w = c.Width(), h = c.Height();
    std::string bg = item.Param("bg");
    // Without "bg" nothing is painted behind the text, which leaves the canvas clear for keyed
    // use.
    if (!bg.empty()) {
        c.SetColor(ParseColor(bg, kPanel));
        cairo_paint(c.Cr());
    }
    // The codes passed on to the text calls are 0 for centred, 1 for left and 2 for right; an
    // unknown word is centred. The anchor x must match the code: on a canvas 160 wide it is 80, 2
    // or 158.
    int align = item.Param("align") == "left" ? 1 : (item.Param("align") == "right" ? 2 : 0);
    double x = align == 0 ? w / 2 : (align == 1 ? 2 : w - 2);
    SRgb color = ParseColor(item.Param("color"), kText);
    double size = item.NumberParam("size", std::min(12.0, h * 0.8));
    std::string text = item.Param("text");
    // a one-pixel dark shadow keeps light text legible on felt and wood alike
    const bool bold = item.Param("bold", "1") == "1";
    // Shadow and bold are on unless the item says otherwise, and any value but "1" turns them off.
    if (item.Param("shadow", "1") == "1")
        c.ShadowedText(text, x, h / 2, size, color, kWoodDark, bold, align);
    else
        c.Text(text, x, h / 2, size, color, bold, align);
    return true;
}

// A title plate: a brass-rimmed wooden plaque with the text engraved in brass.
bool DrawTitle(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    c.RoundedRect(0.5, 0.5, w - 1, h - 1, std::min(4.0, h / 3));
    c.VerticalGradient(0, h, kWood, kWoodDark);
    cairo_fill_preserve(cr);
    c.SetColor(kBrass);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The text fills at most 70 % of the plate's height, up to size 13: h = 16 gives 11.2, h = 20
    // gives 13.
    c.ShadowedText(item.Param("text"), w / 2, h / 2, item.NumberParam("size", std::min(13.0, h * 0.7)), kBrassLight,
                   Hex(0x000000));
    return true;
}

// A text field or list area: sunken, light for editing ("style=light") or dark for lists.
bool DrawField(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    // Light is the default, and any other style value gives the dark list look. Both gradients run
    // from a darker top to a lighter bottom, the reverse of the raised faces, which is what makes
    // the field look sunken.
    bool light = item.Param("style", "light") == "light";
    c.RoundedRect(0.5, 0.5, w - 1, h - 1, item.NumberParam("radius", 3));
    if (light)
        c.VerticalGradient(0, h, Hex(0xE4DCC4), Hex(0xFBF6E8));
    else
        c.VerticalGradient(0, h, Hex(0x0E1317), Hex(0x1A2127));
    cairo_fill_preserve(cr);
    c.SetColor(ParseColor(item.Param("border"), kBrass));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    std::string text = item.Param("text");
    if (!text.empty())
        c.Text(text, 4, h / 2, item.NumberParam("size", 9), light ? Hex(0x6A604A) : kDisabledText, false, 1);
    // Rows are parted by rows - 1 lines, so 0 or 1 draws none. For h = 100 and 3 rows they lie at
    // 33.5 and 66.5; rounding down and adding a half keeps each on a single pixel row.
    int rows = item.IntParam("rows", 0);
    for (int i = 1; i < rows; ++i) {
        double y = std::floor(h * i / rows) + 0.5;
        cairo_move_to(cr, 3, y);
        cairo_line_to(cr, w - 3, y);
    }
    // All separators are gathered into one path and stroked together, still with the border's line
    // width of 1. The test matches the loop, which adds lines only from two rows up.
    if (rows > 1) {
        c.SetColor(light ? Hex(0xCFC4A4) : Hex(0x2A343C));
        cairo_stroke(cr);
    }
    return true;
}

// A progress bar's fill (left to right brightening) or its empty frame ("frame=1").
bool DrawBar(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    // The empty frame is a separate picture: it returns before the fill, and its caption is drawn
    // only in this branch.
    if (item.Param("frame") == "1") {
        c.RoundedRect(0.5, 0.5, w - 1, h - 1, std::min(3.0, h / 2));
        c.VerticalGradient(0, h, Hex(0x0B0F12), Hex(0x222A30));
        cairo_fill_preserve(cr);
        c.SetColor(kBrass);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        std::string text = item.Param("text");
        if (!text.empty())
            c.Text(text, w / 2, h / 2, item.NumberParam("size", std::min(9.0, h * 0.7)), kDisabledText);
        return true;
    }
    SRgb from = ParseColor(item.Param("from"), Hex(0x2E9E44));
    SRgb to = ParseColor(item.Param("to"), Hex(0xE8C23A));
    // The gradient spans the full canvas width, so the colour at a given column depends on the
    // item's width alone.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 0, from.r, from.g, from.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, to.r, to.g, to.b);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    // White at a quarter opacity over the upper half gives the bar a gloss; the marks are drawn
    // later and lower down, from 65 % of the height.
    cairo_rectangle(cr, 0, 0, w, h / 2);
    c.SetColor(Hex(0xFFFFFF), 0.25);
    cairo_fill(cr);
    // ticks every 10 % help to read the level
    int ticks = item.IntParam("ticks", 0);
    // The parameter counts sections, not marks: 10 on a bar 200 wide draws nine, at 20.5, 40.5 and
    // so on up to 180.5.
    for (int i = 1; i < ticks; ++i) {
        double x = std::floor(w * i / ticks) + 0.5;
        cairo_move_to(cr, x, h * 0.65);
        cairo_line_to(cr, x, h);
    }
    if (ticks > 1) {
        c.SetColor(Hex(0x000000), 0.35);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    return true;
}

}  // namespace

// Pairs each recipe name with its drawing function. Those functions are local to this file, so a
// new control needs a row here to be reachable, and it must share their signature. The list is
// built on the first call and lives until the program ends, so the returned reference stays valid.
const std::vector<SRecipe>& WidgetRecipes()
{
    static const std::vector<SRecipe> recipes = {
        {"fill", DrawFill},       {"background", DrawBackground}, {"panel", DrawPanel},
        {"button", DrawButton},   {"arrow", DrawArrow},           {"check", DrawCheck},
        {"caption", DrawCaption}, {"title", DrawTitle},           {"field", DrawField},
        {"bar", DrawBar},
    };
    return recipes;
}

}  // namespace skinpack
