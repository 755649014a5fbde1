// Pictures that only have to be recognisable: avatars, smileys, logos, animation frames and the
// connection spinner.
#include "resources/skins/packer/art_canvas.h"
#include "resources/skins/packer/skin_artwork.h"

#include <cmath>

namespace skinpack {

namespace {

using namespace palette;

// Twelve players of the hall, each with its own face, hair and backdrop.
struct SAvatarLook {
    // DrawAvatar turns these colours into SRgb with Hex. Two of them serve twice: hair also
    // colours the beard and a bald head's side tufts, and shirt also gives the cap its colour.
    uint32_t backdrop, skin, hair, shirt;
    // DrawAvatar reads this in two places: styles 1 and 4 get an extra mass of hair behind the
    // face, and then the switch draws what lies on top. A new style needs a case there, since an
    // unknown value draws nothing on top.
    int hairStyle;  // 0 short, 1 long, 2 bald, 3 cap, 4 bun
    bool glasses, beard;
};
// The position in this table is the item's "index" parameter, so reordering rows changes which
// face an index shows. The length 12 is repeated in DrawAvatar's range check and in its error
// text; all three have to change together.
const SAvatarLook kAvatars[12] = {
    {0x2B6E8F, 0xF1C7A0, 0x3A2414, 0xB8322A, 0, false, false}, {0x7A3E8F, 0xD9A070, 0xE0B040, 0x1F7A3A, 1, false, false},
    {0x8F6A2B, 0x8D5A3A, 0x141010, 0x2B4E8F, 2, true, true},   {0x2B8F5E, 0xF6D2B4, 0xA0401C, 0x5A3419, 3, false, false},
    {0x8F2B3E, 0xC68A5E, 0x222222, 0xE0B040, 4, true, false},   {0x3E4A8F, 0xF1C7A0, 0x888888, 0x333A44, 0, true, true},
    {0x5E8F2B, 0x6E4A30, 0x101010, 0xF2F2F2, 1, false, false},  {0x8F5E2B, 0xF6D2B4, 0xD8C060, 0x7A3E8F, 3, true, false},
    {0x2B8F8F, 0xD9A070, 0x5A2A10, 0xB8322A, 2, false, true},  {0x6A2B8F, 0xF1C7A0, 0xC04020, 0x1F7A3A, 4, false, false},
    {0x8F8F2B, 0xA06A48, 0x301810, 0x2B6E8F, 0, false, false}, {0x1F3A5A, 0xF6D2B4, 0x101820, 0xC9A23E, 1, true, false},
};

// The one-pixel brass line round a player's picture.
void StrokeBrassFrame(CArtCanvas& c)
{
    cairo_t* cr = c.Cr();
    // The half-pixel inset centres the one-pixel line on the outermost pixels, so it stays sharp.
    // On a 68 x 50 item the path runs from 0.5 to 67.5 and the stroke covers exactly columns 0 and
    // 67. Sizes here are in pixels, so callers must have undone any scaling first.
    cairo_rectangle(cr, 0.5, 0.5, c.Width() - 1, c.Height() - 1);
    c.SetColor(kBrass);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Paints from back to front: backdrop, shoulders, hair behind, neck, face, hair on top, then the
// features. Each layer hides the rough edges of the one before; the neck, for example, reaches
// from 30 to 38 and the face, which ends at 34, covers its upper half.
bool DrawAvatar(const SManifestItem& item, CArtCanvas& c, std::string& error)
{
    int index = item.IntParam("index", 0);
    // The check comes before the table access and before any drawing, so a bad index leaves the
    // canvas untouched.
    if (index < 0 || index >= 12) {
        error = "avatars are numbered 0 to 11";
        return false;
    }
    const SAvatarLook& look = kAvatars[index];
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    // The outer radius reaches past the corners, so the whole item lies within the gradient: at 68
    // x 50 it is 47.6, while a corner is about 42.2 from the centre.
    cairo_pattern_t* bg = cairo_pattern_create_radial(w / 2, h * 0.35, 2, w / 2, h / 2, w * 0.7);
    SRgb back = Hex(look.backdrop);
    SRgb backDark = Mix(back, Hex(0x000000), 0.6);
    cairo_pattern_add_color_stop_rgb(bg, 0, back.r, back.g, back.b);
    cairo_pattern_add_color_stop_rgb(bg, 1, backDark.r, backDark.g, backDark.b);
    cairo_set_source(cr, bg);
    cairo_paint(cr);
    // The context holds its own reference to the pattern once it is the source, so this only gives
    // up the local one.
    cairo_pattern_destroy(bg);
    // everything below is drawn on a 68 x 50 grid and scaled to the item
    cairo_save(cr);
    // Width and height scale separately, so an item of another shape stretches the figure. Line
    // widths set below are in grid units and scale too.
    cairo_scale(cr, w / 68.0, h / 50.0);
    SRgb skin = Hex(look.skin), hair = Hex(look.hair), shirt = Hex(look.shirt);
    // shoulders
    cairo_move_to(cr, 12, 50);
    cairo_curve_to(cr, 14, 38, 24, 36, 34, 36);
    cairo_curve_to(cr, 44, 36, 54, 38, 56, 50);
    cairo_close_path(cr);
    c.SetColor(shirt);
    cairo_fill(cr);
    if (look.hairStyle == 1 || look.hairStyle == 4) {  // long hair falls behind the face
        // This ellipse spans x 21 to 47 and the face drawn over it 24 to 44, which leaves about
        // three units of hair showing on each side.
        c.Ellipse(34, 24, 13, 15);
        c.SetColor(hair);
        cairo_fill(cr);
    }
    // neck and face
    cairo_rectangle(cr, 30, 30, 8, 8);
    c.SetColor(Mix(skin, Hex(0x000000), 0.15));
    cairo_fill(cr);
    c.Ellipse(34, 22, 10, 12);
    c.SetColor(skin);
    cairo_fill(cr);
    // hair on top
    switch (look.hairStyle) {
    case 0:
    case 1:
        cairo_move_to(cr, 23.5, 21);
        cairo_curve_to(cr, 23, 8, 45, 8, 44.5, 21);
        cairo_curve_to(cr, 40, 14, 30, 13, 23.5, 21);
        c.SetColor(hair);
        cairo_fill(cr);
        break;
    case 2:
        // The second arc is joined to the first by a straight line along y = 24. That line
        // encloses no area, so a fill shows only the two tufts beside the face; a stroke would
        // show the line as well.
        cairo_arc(cr, 24.5, 24, 2.5, 0, 2 * M_PI);
        cairo_arc(cr, 43.5, 24, 2.5, 0, 2 * M_PI);
        c.SetColor(hair);
        cairo_fill(cr);
        break;
    case 3:  // a cap in the shirt colour
        cairo_move_to(cr, 23, 18);
        cairo_curve_to(cr, 23, 6, 45, 6, 45, 18);
        cairo_close_path(cr);
        c.SetColor(Mix(shirt, Hex(0x000000), 0.2));
        cairo_fill(cr);
        // The peak keeps the darkened shirt colour, because a fill clears the path but not the
        // source. It runs from x 34 to 50, six units past the right edge of the face.
        cairo_rectangle(cr, 34, 16, 16, 3);
        cairo_fill(cr);
        break;
    case 4:
        c.Circle(34, 8, 5);
        c.SetColor(hair);
        cairo_fill(cr);
        cairo_move_to(cr, 23.5, 20);
        cairo_curve_to(cr, 24, 9, 44, 9, 44.5, 20);
        cairo_curve_to(cr, 38, 14, 30, 14, 23.5, 20);
        cairo_fill(cr);
        break;
    default:
        break;
    }
    // eyes, mouth
    c.SetColor(Hex(0x1A1410));
    c.Circle(30, 22, 1.3);
    c.Circle(38, 22, 1.3);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.2);
    // Cairo's y axis points down here, so angles from 0.2 to 0.8 pi pass through the lowest point
    // of the circle and give a smile.
    cairo_arc(cr, 34, 26.5, 3.5, 0.2 * M_PI, 0.8 * M_PI);
    c.SetColor(Hex(0x7A2A20));
    cairo_stroke(cr);
    // The rings of radius 3 round the eyes end at x 33 and begin again at x 35; the short line
    // bridges exactly that gap.
    if (look.glasses) {
        cairo_set_line_width(cr, 1);
        c.SetColor(Hex(0x101010));
        c.Circle(30, 22, 3);
        cairo_stroke(cr);
        c.Circle(38, 22, 3);
        cairo_stroke(cr);
        cairo_move_to(cr, 33, 22);
        cairo_line_to(cr, 35, 22);
        cairo_stroke(cr);
    }
    // Drawn after the mouth, so the beard's upper edge, at about y 29.5 in the middle, overlaps
    // the lowest part of the smile at y 30.
    if (look.beard) {
        cairo_move_to(cr, 25, 25);
        cairo_curve_to(cr, 26, 36, 42, 36, 43, 25);
        cairo_curve_to(cr, 40, 31, 28, 31, 25, 25);
        c.SetColor(hair);
        cairo_fill(cr);
    }
    // Back to pixels before the frame is drawn; under the grid's scale its size and line width
    // would be wrong.
    cairo_restore(cr);
    StrokeBrassFrame(c);
    return true;
}

// A computer opponent's picture: a robot face, its eyes coloured by level.
bool DrawBot(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    std::string level = item.Param("level", "simple");
    // Any level other than "advanced" and "online" gets green eyes, a misspelt one included; no
    // error is reported.
    SRgb eye = level == "advanced" ? Hex(0xE03A2A) : (level == "online" ? Hex(0x3AB0F0) : Hex(0x5AE05A));
    c.VerticalGradient(0, h, Hex(0x2A323A), Hex(0x0E1216));
    cairo_paint(cr);
    cairo_save(cr);
    // The same 68 x 50 grid as DrawAvatar, so bots and players keep matching proportions at any
    // item size.
    cairo_scale(cr, w / 68.0, h / 50.0);
    c.RoundedRect(18, 8, 32, 30, 6);
    c.VerticalGradient(8, 38, Hex(0xC8CED4), Hex(0x707880));
    cairo_fill(cr);
    cairo_move_to(cr, 34, 8);
    cairo_line_to(cr, 34, 3);
    c.SetColor(Hex(0xA0A8B0));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    c.Circle(34, 3, 2);
    c.SetColor(eye);
    cairo_fill(cr);
    c.Circle(27, 20, 4);
    c.Circle(41, 20, 4);
    c.SetColor(Hex(0x101418));
    cairo_fill(cr);
    c.Circle(27, 20, 2.5);
    c.Circle(41, 20, 2.5);
    c.SetColor(eye);
    cairo_fill(cr);
    cairo_rectangle(cr, 26, 29, 16, 4);
    c.SetColor(Hex(0x303840));
    cairo_fill(cr);
    // Four lights, 2 wide and 4 apart, at x 27, 31, 35 and 39; the last ends at 41, inside the
    // mouth that spans 26 to 42. The loop only gathers the path, and one fill below paints them
    // all.
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, 27 + i * 4, 30, 2, 2);
    }
    c.SetColor(eye);
    cairo_fill(cr);
    // The name plate under the face; the name on it keeps two clear rows above the frame.
    cairo_rectangle(cr, 12, 38, 44, 9);
    c.SetColor(Hex(0x48525C));
    cairo_fill(cr);
    cairo_restore(cr);
    // The name is placed in pixels after the scale is undone, so its size stays 8 whatever the
    // item's size. At a height of 50 it is set at y 42, within the plate's 38 to 47. The plate
    // shrinks with the item, so below a height of 40 the name is left out.
    std::string text = item.Param("text");
    if (!text.empty() && h >= 40)
        c.Text(text, w / 2, h - 8, 8, kText);
    StrokeBrassFrame(c);
    return true;
}

// The fifteen smileys, 12 x 12 on the key colour.
bool DrawSmiley(const SManifestItem& item, CArtCanvas& c, std::string& error)
{
    cairo_t* cr = c.Cr();
    std::string kind = item.Param("kind");
    double w = c.Width(), h = c.Height();
    // This scale is never undone, so all coordinates and line widths in the branches below are in
    // twelfths of the item.
    cairo_scale(cr, w / 12.0, h / 12.0);
    // Two discs make the outlined face: the dark one of radius 5.5 shows as a rim 0.9 wide round
    // the coloured one of 4.6. It covers whatever lies beneath, so it has to come before the eyes
    // and mouth.
    auto face = [&](SRgb color) {
        c.Circle(6, 6, 5.5);
        c.SetColor(Hex(0x5A3A00));
        cairo_fill(cr);
        c.Circle(6, 6, 4.6);
        c.SetColor(color);
        cairo_fill(cr);
    };
    auto eyes = [&](SRgb color) {
        cairo_rectangle(cr, 3.5, 3.5, 1.5, 2);
        cairo_rectangle(cr, 7, 3.5, 1.5, 2);
        c.SetColor(color);
        cairo_fill(cr);
    };
    auto arc = [&](double cx, double cy, double r, double a0, double a1) {
        // cairo_arc draws a line from the current point to the start of the arc if there is one,
        // so the path is emptied first to keep a stray line out of the stroke.
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, r, a0, a1);
        cairo_set_line_width(cr, 1.1);
        c.SetColor(Hex(0x3A1A00));
        cairo_stroke(cr);
    };
    SRgb yellow = Hex(0xFFD23A);
    if (kind == "smile") {
        face(yellow), eyes(Hex(0x3A1A00)), arc(6, 6, 3.2, 0.15 * M_PI, 0.85 * M_PI);
    } else if (kind == "surprised") {
        face(yellow), eyes(Hex(0x3A1A00));
        c.Circle(6, 8.5, 1.4);
        c.SetColor(Hex(0x3A1A00));
        cairo_fill(cr);
    } else if (kind == "thumbsup" || kind == "thumbsdown") {
        cairo_save(cr);
        if (kind == "thumbsdown") {
            // Together these map (x, y) to (12 - x, 12 - y), a half turn within the grid. The
            // thumb, at y 0.8 to 6.8 when up, lands at y 5.2 to 11.2. The save and restore around
            // the branch keep the turn local.
            cairo_translate(cr, 12, 12);
            cairo_rotate(cr, M_PI);
        }
        cairo_rectangle(cr, 1.5, 6, 3, 5.5);
        c.SetColor(Hex(0x2B4E8F));
        cairo_fill(cr);
        c.RoundedRect(4.5, 5.5, 6, 6, 1.5);
        c.SetColor(Hex(0xF1C7A0));
        cairo_fill_preserve(cr);
        c.SetColor(Hex(0x7A4A20));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        c.RoundedRect(5, 0.8, 2.8, 6, 1.3);
        c.SetColor(Hex(0xF1C7A0));
        cairo_fill_preserve(cr);
        c.SetColor(Hex(0x7A4A20));
        cairo_stroke(cr);
        cairo_restore(cr);
    } else if (kind == "rose") {
        cairo_move_to(cr, 6, 6);
        cairo_line_to(cr, 6, 11.5);
        c.SetColor(Hex(0x1F7A3A));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        // The leaf is an open curve; the fill closes it with a straight line from (10, 9) back to
        // (6, 9), and it takes the stem's green, still the source.
        cairo_move_to(cr, 6, 9);
        cairo_curve_to(cr, 8, 7, 10, 8, 10, 9);
        cairo_fill(cr);
        c.Circle(6, 4.5, 3.8);
        c.SetColor(Hex(0xD81E2A));
        cairo_fill(cr);
        arc(6, 4.5, 1.8, 0, 1.5 * M_PI);
    } else if (kind == "openmouth") {
        face(yellow), eyes(Hex(0x3A1A00));
        cairo_move_to(cr, 2.8, 6.8);
        cairo_line_to(cr, 9.2, 6.8);
        cairo_arc_negative(cr, 6, 6.8, 3.2, 0, M_PI);
        c.SetColor(Hex(0x7A1A10));
        cairo_fill(cr);
    } else if (kind == "tongue") {
        face(yellow), eyes(Hex(0x3A1A00));
        cairo_move_to(cr, 3.5, 7.5);
        cairo_line_to(cr, 8.5, 7.5);
        c.SetColor(Hex(0x3A1A00));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        c.RoundedRect(5, 7.5, 3, 3.5, 1.4);
        c.SetColor(Hex(0xE0505A));
        cairo_fill(cr);
    } else if (kind == "sad") {
        // The arc's centre is low, at y 10.5, and the angles pass through the top of its circle,
        // so the mouth curves downwards with its highest point at y 7.5. The other frowning kinds
        // work the same way.
        face(yellow), eyes(Hex(0x3A1A00)), arc(6, 10.5, 3, 1.2 * M_PI, 1.8 * M_PI);
    } else if (kind == "disappointed") {
        face(yellow), eyes(Hex(0x3A1A00));
        cairo_move_to(cr, 3.8, 8.8);
        cairo_line_to(cr, 8.2, 8.2);
        cairo_set_line_width(cr, 1.1);
        c.SetColor(Hex(0x3A1A00));
        cairo_stroke(cr);
    } else if (kind == "embarrassed") {
        face(yellow), eyes(Hex(0x3A1A00));
        c.Circle(3, 7, 1.3);
        c.Circle(9, 7, 1.3);
        c.SetColor(Hex(0xF06A6A));
        cairo_fill(cr);
        arc(6, 9.5, 1.5, 1.1 * M_PI, 1.9 * M_PI);
    } else if (kind == "angry") {
        face(Hex(0xF05A2A));
        cairo_move_to(cr, 2.8, 2.8);
        cairo_line_to(cr, 5.2, 4.2);
        cairo_move_to(cr, 9.2, 2.8);
        cairo_line_to(cr, 6.8, 4.2);
        cairo_set_line_width(cr, 1.1);
        c.SetColor(Hex(0x3A1A00));
        cairo_stroke(cr);
        eyes(Hex(0x3A1A00));
        arc(6, 10.5, 2.6, 1.25 * M_PI, 1.75 * M_PI);
    } else if (kind == "devil") {
        // The horns come before the face so that its disc hides their bases: the inner corners lie
        // within its radius of 5.5, while the tips, about 7.1 from the centre, stick out.
        cairo_move_to(cr, 1.5, 0.5);
        cairo_line_to(cr, 4.5, 3);
        cairo_line_to(cr, 2.5, 4);
        cairo_close_path(cr);
        cairo_move_to(cr, 10.5, 0.5);
        cairo_line_to(cr, 7.5, 3);
        cairo_line_to(cr, 9.5, 4);
        cairo_close_path(cr);
        c.SetColor(Hex(0xB01818));
        cairo_fill(cr);
        face(Hex(0xD83030));
        eyes(Hex(0xFFE040));
        arc(6, 6, 3.2, 0.15 * M_PI, 0.85 * M_PI);
    } else if (kind == "teeth") {
        face(yellow), eyes(Hex(0x3A1A00));
        cairo_rectangle(cr, 3, 7, 6, 2.6);
        c.SetColor(Hex(0xFFFFFF));
        cairo_fill_preserve(cr);
        c.SetColor(Hex(0x3A1A00));
        cairo_set_line_width(cr, 0.7);
        cairo_stroke(cr);
        cairo_move_to(cr, 3, 8.3);
        cairo_line_to(cr, 9, 8.3);
        // Bars stand at x 4.5, 6 and 7.5, cutting the mouth into four columns; 9 is excluded
        // because the outline already runs there. Steps of 1.5 are exact in binary, so rounding
        // cannot add a bar.
        for (double x = 4.5; x < 9; x += 1.5) {
            cairo_move_to(cr, x, 7);
            cairo_line_to(cr, x, 9.6);
        }
        cairo_stroke(cr);
    } else if (kind == "sick") {
        face(Hex(0x9AD84A)), eyes(Hex(0x2A3A10));
        arc(6, 10, 2.2, 1.2 * M_PI, 1.8 * M_PI);
        c.Circle(9.5, 4, 1);
        c.SetColor(Hex(0x6AB0F0));
        cairo_fill(cr);
    } else if (kind == "bulb") {
        c.Circle(6, 4.8, 4.2);
        c.SetColor(Hex(0xFFF07A));
        cairo_fill_preserve(cr);
        c.SetColor(Hex(0x8A6A00));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        cairo_rectangle(cr, 4, 8.5, 4, 3);
        c.SetColor(Hex(0x8A8A8A));
        cairo_fill(cr);
        cairo_move_to(cr, 4, 9.7);
        cairo_line_to(cr, 8, 9.7);
        c.SetColor(Hex(0x404040));
        cairo_stroke(cr);
    } else {
        // No drawing has been done at this point, but the canvas keeps the scale set above.
        error = "unknown smiley " + kind;
        return false;
    }
    return true;
}

// The game's name plate: "Kuvo" in brass on a wooden oval, with an eight ball for the o.
bool DrawLogo(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    std::string text = item.Param("text", "Kuvo");
    std::string sub = item.Param("sub");
    // Keeps the item's real height, as h is cut by 14 below when there is a second line. At a
    // height of 60 the plate gets 46 rows and the line is set at y 53, the middle of the strip
    // left over.
    double full = h;
    if (!sub.empty())
        h -= 14;  // the line under the plate
    // The default size follows the shortened h, so this has to come after the cut.
    double size = item.NumberParam("size", h * 0.62);
    if (item.Param("plate", "1") == "1") {
        c.Ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1);
        c.VerticalGradient(0, h, kWoodLight, kWoodDark);
        cairo_fill_preserve(cr);
        c.SetColor(kBrass);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    double textWidth = c.TextWidth(text, size, true, true);
    double ball = size * 0.7;
    // Centres the word, a gap of 2 and the ball as one group. With w = 200, a text width of 90 and
    // size 40, the ball is 28 wide, so the word starts at 40 and the ball ends at 160, leaving 40
    // on either side.
    double x = (w - textWidth - ball - 2) / 2;
    c.ShadowedText(text, x, h / 2, size, kBrassLight, Hex(0x100800), true, 1);
    double bx = x + textWidth + 2 + ball / 2, by = h / 2 + size * 0.12;
    c.Circle(bx, by, ball / 2);
    c.SetColor(Hex(0x101010));
    cairo_fill(cr);
    c.Circle(bx, by, ball / 4.5);
    c.SetColor(Hex(0xF4F0E6));
    cairo_fill(cr);
    // A ball under 10 pixels, which means a text size below about 14.3, keeps its pale disc but
    // gets no figure.
    if (ball >= 10)
        c.Text("8", bx, by, ball * 0.32, Hex(0x101010));
    if (!sub.empty()) {
        c.ShadowedText(sub, w / 2, full - 7, 10, kBrassLight, Hex(0x000000), true);
    }
    return true;
}

// The publisher's mark: a brass star over the name.
bool DrawMaker(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    std::string text = item.Param("text", "Velnor");
    // The star takes a square as wide as the item is high, at the left edge; the name is placed
    // from h + 2, just beyond it.
    c.Star(h / 2, h / 2, h / 2 - 1, 5);
    c.SetColor(kBrass);
    cairo_fill_preserve(cr);
    c.SetColor(kBrassDark);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    c.ShadowedText(text, h + 2, h / 2, item.NumberParam("size", h * 0.6), kText, Hex(0x000000), true, 1);
    (void)w;
    return true;
}

// Win and lose sequences: a plaque that grows in over the frames; the last frame is the
// play-again panel that the Yes and No buttons sit on.
bool DrawEndFrame(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    bool won = item.Param("kind", "win") == "win";
    int frame = item.IntParam("frame", 1);
    int frames = item.IntParam("frames", 11);
    // Frames count from 1, so t runs from 0 on the first to 1 on the last: with 11 frames, frame 6
    // gives 0.5. A sequence of one frame would divide by zero and is treated as finished instead.
    double t = frames > 1 ? (frame - 1.0) / (frames - 1.0) : 1.0;
    SRgb accent = won ? kBrassLight : Hex(0xB0B8C0);
    // the plaque grows over the first half, then the text and rays settle
    double grow = std::min(1.0, 0.35 + t * 1.3);
    // At frame 5 of 11, t is 0.4 and grow is 0.35 + 0.52 = 0.87; by frame 7 it is capped at 1. The
    // margin of 2 leaves room for the outline, and the plaque stays centred while it grows.
    double pw = (w - 2) * grow, ph = (h - 2) * grow;
    double px = (w - pw) / 2, py = (h - ph) / 2;
    c.RoundedRect(px + 0.5, py + 0.5, pw - 1, ph - 1, 8);
    c.VerticalGradient(py, py + ph, won ? kWood : Hex(0x2A3038), won ? kWoodDark : Hex(0x101418));
    cairo_fill_preserve(cr);
    c.SetColor(won ? kBrass : Hex(0x7E8690));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    bool last = frame == frames;
    // On the last frame the title moves up to make room for the question at 52% of the height.
    double titleY = last ? h * 0.28 : h / 2;
    if (grow >= 1.0 || last) {
        if (won) {
            int rays = 12;
            for (int i = 0; i < rays; ++i) {
                // The rays stand 30 degrees apart and the whole wheel turns by up to 0.6 radians
                // as t rises. They share one path and one stroke, so places where they overlap do
                // not become more opaque.
                double a = i * 2 * M_PI / rays + t * 0.6;
                cairo_move_to(cr, w / 2 + std::cos(a) * 10, titleY + std::sin(a) * 8);
                cairo_line_to(cr, w / 2 + std::cos(a) * (w * 0.45), titleY + std::sin(a) * (h * 0.4));
            }
            c.SetColor(kBrassLight, 0.18);
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
        }
        std::string title = won ? "You win!" : "You lose";
        // The title is at most 22 pixels and at most 22% of the height, and the last frame takes
        // nine tenths of that: a height of 80 gives 17.6, then 15.84.
        double size = std::min(22.0, h * 0.22) * (last ? 0.9 : std::min(1.0, 0.6 + t));
        c.ShadowedText(title, w / 2, titleY, size, accent, Hex(0x080400));
    } else {
        // an eight ball rolling in while the plaque opens
        double bx = px + pw * (0.2 + 0.6 * t), by = h / 2, r = ph * 0.25;
        // The ball's centre moves with t, from 20% of the plaque's width at t = 0 to 44% at t =
        // 0.4. Its radius is a quarter of the plaque's height, so it grows along with it.
        c.Circle(bx, by, r);
        c.SetColor(Hex(0x101010));
        cairo_fill(cr);
        c.Circle(bx, by, r * 0.45);
        c.SetColor(Hex(0xF4F0E6));
        cairo_fill(cr);
        // the number keeps the disc from reading as an empty hole in the plaque
        c.Text("8", bx, by, r * 0.7, Hex(0x101010));
    }
    if (grow >= 1.0 && !last) {
        // sparkles (won) or falling drops (lost) gather frame by frame
        int count = static_cast<int>(t * 14);
        // Positions depend on i alone, so each frame keeps the earlier marks across the width and
        // only adds new ones: 7 at t = 0.5, 12 at t = 0.9. Mark 1 stands at 0.12 + 0.76 * 0.618,
        // or 59% of the width. The fractions keep centres between 12% and 88%; lost drops also
        // sink by up to 6 pixels.
        for (int i = 0; i < count; ++i) {
            double sx = w * (0.12 + 0.76 * std::fmod(i * 0.618034, 1.0));
            double sy = h * (0.15 + 0.7 * std::fmod(i * 0.381966 + 0.2, 1.0));
            if (won) {
                c.Star(sx, sy, 3.5, 4);
                c.SetColor(kBrassLight, 0.9);
            } else {
                c.Circle(sx, sy + t * 6, 1.3);
                c.SetColor(Hex(0x8AA0B8), 0.7);
            }
            cairo_fill(cr);
        }
    }
    if (last)
        c.Text("Play again?", w / 2, h * 0.52, 12, kText);
    return true;
}

// A short "joined" banner that blinks between three frames.
bool DrawJoinFrame(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    int frame = item.IntParam("frame", 1);
    double glow = frame == 2 ? 1.0 : (frame == 3 ? 0.55 : 0.25);
    c.RoundedRect(0.5, 0.5, w - 1, h - 1, h / 2);
    c.VerticalGradient(0, h, kPanelLight, kPanel);
    cairo_fill_preserve(cr);
    c.SetColor(Mix(kBrassDark, kBrassLight, glow));
    cairo_set_line_width(cr, 1 + glow * 1.5);
    cairo_stroke(cr);
    c.Text(item.Param("text", "Joined"), w / 2, h / 2, std::min(12.0, h * 0.55), Mix(kText, kBrassLight, glow));
    return true;
}

// The connection spinner: four lamps, one lit per frame, red while connecting, green when up.
bool DrawProgressFrame(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    // Counted from 1; a value outside 1 to 4 matches no lamp and leaves all four dark.
    int lit = item.IntParam("lit", 1);
    bool green = item.Param("color", "red") == "green";
    SRgb on = green ? Hex(0x4AE05A) : Hex(0xF0402A);
    SRgb off = green ? Hex(0x1A4A22) : Hex(0x4A1A14);
    double step = w / 4;
    // The smaller of a lamp's share of the width and the height sets the radius. For 48 x 10 the
    // share is 12, so r is 4: a dark disc of 4.5 under a lamp of 3.5, half a pixel clear of the
    // top and bottom.
    double r = std::min(step, h) / 2 - 1;
    for (int i = 0; i < 4; ++i) {
        double cx = step * i + step / 2, cy = h / 2;
        c.Circle(cx, cy, r + 0.5);
        c.SetColor(Hex(0x101010));
        cairo_fill(cr);
        c.Circle(cx, cy, r - 0.5);
        c.SetColor(i + 1 == lit ? on : off);
        cairo_fill(cr);
    }
    return true;
}

// A speaker for the sound caption, crossed out when "off=1".
bool DrawSpeaker(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    // The speaker is drawn on a 20 x 16 grid, and line widths scale with it.
    cairo_scale(cr, w / 20.0, h / 16.0);
    cairo_move_to(cr, 2, 6);
    cairo_line_to(cr, 6, 6);
    cairo_line_to(cr, 11, 2);
    cairo_line_to(cr, 11, 14);
    cairo_line_to(cr, 6, 10);
    cairo_line_to(cr, 2, 10);
    cairo_close_path(cr);
    c.SetColor(kBrassLight);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.2);
    for (int i = 1; i <= 2; ++i) {
        cairo_new_path(cr);
        // Two sound waves of radius 2.5 and 5 round the cone's mouth, each spanning 0.3 pi above
        // and below the horizontal, so the outer one reaches x 16.
        cairo_arc(cr, 11, 8, 2.5 * i, -0.3 * M_PI, 0.3 * M_PI);
        cairo_stroke(cr);
    }
    if (item.Param("off") == "1") {
        cairo_move_to(cr, 2, 14);
        cairo_line_to(cr, 18, 2);
        c.SetColor(kAccentRed);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    return true;
}

}  // namespace

// Pairs each recipe name with its drawing function. The table is built on the first call and lives
// until the program ends, so callers may keep the reference. A new picture needs a function with
// the same signature and a row here.
const std::vector<SRecipe>& PictureRecipes()
{
    static const std::vector<SRecipe> recipes = {
        {"avatar", DrawAvatar},   {"bot", DrawBot},           {"smiley", DrawSmiley},
        {"logo", DrawLogo},       {"maker", DrawMaker},       {"endframe", DrawEndFrame},
        {"joinframe", DrawJoinFrame}, {"progress", DrawProgressFrame}, {"speaker", DrawSpeaker},
    };
    return recipes;
}

}  // namespace skinpack
