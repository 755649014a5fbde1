// The table, the balls' textures and lighting, the cue stick and the small table icons.
#include "resources/skins/packer/art_canvas.h"
#include "resources/skins/packer/skin_artwork.h"
#include "resources/skins/packer/table_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace skinpack {

namespace {

using namespace palette;

void Pixel(CArtCanvas& c, int x, int y, SRgb color)
{
    cairo_rectangle(c.Cr(), x, y, 1, 1);
    c.SetColor(color);
    cairo_fill(c.Cr());
}

void OutlinePath(cairo_t* cr)
{
    cairo_new_path(cr);
    for (const CTableVertex& p : kTableOutline)
        cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
}

void Diamond(CArtCanvas& c, double cx, double cy)
{
    cairo_t* cr = c.Cr();
    cairo_move_to(cr, cx, cy - 2);
    cairo_line_to(cr, cx + 1.5, cy);
    cairo_line_to(cr, cx, cy + 2);
    cairo_line_to(cr, cx - 1.5, cy);
    cairo_close_path(cr);
    c.SetColor(Hex(0xEDE3C8));
    cairo_fill(cr);
}

// Wood grain running along each rail: streaks parallel to the nearest outer edge, so the four
// rails read as mitred boards.
void RailGrain(CArtCanvas& c, int width, int height)
{
    cairo_surface_t* surface = cairo_get_target(c.Cr());
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            int across = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            bool horizontal = std::min(y, height - 1 - y) <= std::min(x, width - 1 - x);
            double along = horizontal ? x : y;
            double streak = std::sin(across * 1.9 + std::sin(along * 0.07 + across * 0.5) * 1.6) * 0.5 +
                            std::sin(along * 0.21 + across * 3.1) * 0.15;
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            if (a == 0)
                continue;
            auto shade = [&](int channel) {
                int v = static_cast<int>((p >> channel) & 0xFF);
                v = static_cast<int>(v * (1.0 + streak * 0.16));
                return static_cast<uint32_t>(std::clamp(v, 0, static_cast<int>(a))) << channel;
            };
            row[x] = (a << 24) | shade(16) | shade(8) | shade(0);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void DrawTableBed(CArtCanvas& c)
{
    cairo_t* cr = c.Cr();
    // the wooden frame around the bed
    c.RoundedRect(0, 0, 320, 174, 10);
    c.VerticalGradient(0, 174, kWoodLight, kWood);
    cairo_fill(cr);
    RailGrain(c, 320, 174);
    c.RoundedRect(1.5, 1.5, 317, 171, 9);
    c.SetColor(kBrassDark);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // cushion rubber: the band between the rail and the cloth
    cairo_rectangle(cr, 14, 14, 292, 146);
    c.SetColor(Hex(0x0C3A1A));  // clearly darker than the bed, so the cushion line reads
    cairo_fill(cr);
    // the cloth inside the cushion outline
    OutlinePath(cr);
    cairo_pattern_t* light = cairo_pattern_create_radial(160, 86, 20, 160, 86, 170);
    cairo_pattern_add_color_stop_rgb(light, 0, 0.16, 0.56, 0.27);
    cairo_pattern_add_color_stop_rgb(light, 1, 0.10, 0.40, 0.19);
    cairo_set_source(cr, light);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(light);
    // the cushion noses: a lighter edge exactly on the outline
    c.SetColor(Hex(0x3FA05A), 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // sights on the rails: three between each pair of pockets
    for (int i = 1; i <= 3; ++i) {
        Diamond(c, 22 + (159 - 22) * i / 4.0, 6);
        Diamond(c, 159 + (299 - 159) * i / 4.0, 6);
        Diamond(c, 22 + (159 - 22) * i / 4.0, 170);
        Diamond(c, 159 + (299 - 159) * i / 4.0, 170);
    }
    for (int i = 1; i <= 3; ++i) {
        Diamond(c, 6, 21 + (155 - 21) * i / 4.0);
        Diamond(c, 314, 21 + (155 - 21) * i / 4.0);
    }
    // the pockets: holes of the capture radius with a leather lip
    for (const ShotPocket& pocket : kTablePockets) {
        c.Circle(pocket.x, pocket.y, table::kPocketRadius + 2.5);
        c.SetColor(Hex(0x20140A));
        cairo_fill(cr);
        c.Circle(pocket.x, pocket.y, table::kPocketRadius);
        cairo_pattern_t* hole = cairo_pattern_create_radial(pocket.x, pocket.y, 1, pocket.x, pocket.y, table::kPocketRadius);
        cairo_pattern_add_color_stop_rgb(hole, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgb(hole, 1, 0.10, 0.08, 0.06);
        cairo_set_source(cr, hole);
        cairo_fill(cr);
        cairo_pattern_destroy(hole);
    }
    // head string and the two spots
    cairo_move_to(cr, table::kHeadSpot.x + 0.5, 26);
    cairo_line_to(cr, table::kHeadSpot.x + 0.5, 147);
    c.SetColor(Hex(0xFFFFFF), 0.12);
    cairo_stroke(cr);
    for (table::SPoint spot : {table::kHeadSpot, table::kFootSpot}) {
        c.Circle(spot.x + 0.5, spot.y + 0.5, 1.5);
        c.SetColor(Hex(0xD8E8D0), 0.8);
        cairo_fill(cr);
    }
}

void DrawControlDeck(CArtCanvas& c)
{
    cairo_t* cr = c.Cr();
    cairo_rectangle(cr, 0, 174, 320, 66);
    c.VerticalGradient(174, 240, kPanelLight, kPanel);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 174.5);
    cairo_line_to(cr, 320, 174.5);
    c.SetColor(kBrass);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // the ball-return rail: a groove from where balls enter to where the first one stops
    int left = table::kRailStartX - table::kBallRadius - 2;
    int right = table::kRailFirstStopX + table::kBallRadius + 1;
    int top = table::kRailY - table::kBallRadius - 1;
    c.RoundedRect(left + 0.5, top + 0.5, right - left, 2 * table::kBallRadius + 2, 6);
    c.VerticalGradient(top, top + 14, Hex(0x05080A), Hex(0x27313A));
    cairo_fill_preserve(cr);
    c.SetColor(kBrassDark);
    cairo_stroke(cr);
    // the two players' corners: recessed avatar wells
    for (table::SPoint avatar : {table::kLeftAvatar, table::kRightAvatar}) {
        c.RoundedRect(avatar.x - 1.5, avatar.y - 1.5, table::kAvatarWidth + 3, table::kAvatarHeight + 3, 2);
        c.SetColor(Hex(0x0B0E11));
        cairo_fill_preserve(cr);
        c.SetColor(kBrass);
        cairo_stroke(cr);
    }
    // the spin pad: a cue ball seen from behind, with cross hairs
    double padX = table::kSpinPad.x + table::kSpinPadSize / 2.0;
    double padY = table::kSpinPad.y + table::kSpinPadSize / 2.0;
    c.RoundedRect(table::kSpinPad.x + 0.5, table::kSpinPad.y + 0.5, table::kSpinPadSize - 1, table::kSpinPadSize - 1, 3);
    c.SetColor(Hex(0x0B0E11));
    cairo_fill_preserve(cr);
    c.SetColor(kBrassDark);
    cairo_stroke(cr);
    c.Circle(padX, padY, table::kSpinPadSize / 2.0 - 2);
    cairo_pattern_t* ball = cairo_pattern_create_radial(padX - 3, padY - 3, 1, padX, padY, 11);
    cairo_pattern_add_color_stop_rgb(ball, 0, 1, 1, 0.97);
    cairo_pattern_add_color_stop_rgb(ball, 1, 0.72, 0.70, 0.64);
    cairo_set_source(cr, ball);
    cairo_fill(cr);
    cairo_pattern_destroy(ball);
    cairo_move_to(cr, padX - 8, padY);
    cairo_line_to(cr, padX + 8, padY);
    cairo_move_to(cr, padX, padY - 8);
    cairo_line_to(cr, padX, padY + 8);
    c.SetColor(Hex(0x8A8070), 0.8);
    cairo_stroke(cr);
    // the empty power bar that the power picture fills from the left
    c.RoundedRect(table::kPowerBar.x - 1.5, table::kPowerBar.y - 1.5, table::kPowerBarWidth + 3, table::kPowerBarHeight + 3, 2);
    c.SetColor(kBrass);
    cairo_stroke(cr);
    cairo_rectangle(cr, table::kPowerBar.x, table::kPowerBar.y, table::kPowerBarWidth, table::kPowerBarHeight);
    c.VerticalGradient(table::kPowerBar.y, table::kPowerBar.y + table::kPowerBarHeight, Hex(0x050607), Hex(0x1B2024));
    cairo_fill(cr);
    c.Text("POWER", table::kPowerBar.x + table::kPowerBarWidth / 2.0, table::kPowerBar.y + table::kPowerBarHeight + 5, 7,
           kDisabledText);
}

bool DrawBoard(const SManifestItem&, CArtCanvas& c, std::string& error)
{
    if (c.Width() != 320 || c.Height() != 240) {
        error = "the table picture covers the whole 320 x 240 screen";
        return false;
    }
    c.SetColor(kPanel);
    cairo_paint(c.Cr());
    DrawTableBed(c);
    DrawControlDeck(c);
    return true;
}

// Help illustrations: the table (without the deck) shrunk into the item, with a rack, an aimed
// cue or a called pocket drawn on it in table coordinates.
void TableBall(CArtCanvas& c, double x, double y, uint32_t colour, bool striped)
{
    cairo_t* cr = c.Cr();
    c.Circle(x, y, table::kBallRadius);
    c.SetColor(striped ? Hex(0xF4F0E6) : Hex(colour));
    cairo_fill_preserve(cr);
    if (striped) {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_rectangle(cr, x - 6, y - 3, 12, 6);
        c.SetColor(Hex(colour));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_new_path(cr);
    cairo_pattern_t* shade = cairo_pattern_create_radial(x - 2, y - 2, 0.5, x, y, 6);
    cairo_pattern_add_color_stop_rgba(shade, 0, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(shade, 0.4, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.4);
    c.Circle(x, y, table::kBallRadius);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
}

bool DrawMiniTable(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    CArtCanvas full(320, 174);
    DrawTableBed(full);
    cairo_t* cr = full.Cr();
    // the racks as the match lays them out (colours as the ball textures)
    struct SRackBall {
        int x, y;
        uint32_t colour;
        bool striped;
    };
    static const SRackBall kEight[] = {
        {229, 82, 0x3CE08C, true},  {241, 88, 0xD8281E, true},  {241, 76, 0xF2C81E, false}, {253, 94, 0x3CE08C, false},
        {253, 82, 0x141414, false}, {253, 70, 0xF07818, true},  {265, 64, 0x6A2A9A, true},  {265, 76, 0x1E4FC8, false},
        {265, 88, 0x8A1A1A, false}, {265, 100, 0xF2C81E, true}, {277, 58, 0x8A1A1A, true},  {277, 70, 0xF07818, false},
        {277, 82, 0x1E4FC8, true},  {277, 94, 0x6A2A9A, false}, {277, 106, 0xD8281E, false}};
    static const SRackBall kNine[] = {
        {229, 82, 0xF2C81E, false}, {241, 88, 0x1E4FC8, false}, {241, 76, 0xD8281E, false}, {253, 94, 0x6A2A9A, false},
        {277, 82, 0xF07818, false}, {253, 70, 0x3CE08C, false}, {265, 76, 0x8A1A1A, false}, {265, 88, 0x141414, false},
        {253, 82, 0xF2C81E, true}};
    std::string rack = item.Param("rack");
    if (rack == "8")
        for (const SRackBall& b : kEight)
            TableBall(full, b.x, b.y, b.colour, b.striped);
    if (rack == "9")
        for (const SRackBall& b : kNine)
            TableBall(full, b.x, b.y, b.colour, b.striped);
    int called = item.IntParam("called", -1);
    if (called >= 0 && called < 6) {
        const ShotPocket& pocket = kTablePockets[static_cast<size_t>(called)];
        full.Circle(pocket.x, pocket.y, 7);
        full.SetColor(Hex(0xF6E27A));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        TableBall(full, pocket.x + (160 - pocket.x) * 0.3, pocket.y + (86 - pocket.y) * 0.3, 0x141414, false);
    }
    if (item.Param("aim") == "1") {
        // a dotted guide from the cue ball to a ghost ball at the object ball, the cue behind
        const double cx = 110, cy = 100, tx = 200, ty = 70;
        TableBall(full, 212, 66, 0xD8281E, false);
        cairo_set_dash(cr, std::array<double, 2>{3, 4}.data(), 2, 0);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, tx, ty);
        full.SetColor(Hex(0xFFFFFF), 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        full.Circle(tx, ty, table::kBallRadius);
        full.SetColor(Hex(0xFFFFFF), 0.35);
        cairo_fill(cr);
        TableBall(full, cx, cy, 0xF4F0E6, false);
        double dx = cx - tx, dy = cy - ty, len = std::sqrt(dx * dx + dy * dy);
        cairo_move_to(cr, cx + dx / len * 9, cy + dy / len * 9);
        cairo_line_to(cr, cx + dx / len * 120, cy + dy / len * 120);
        full.SetColor(Hex(0xDCC08A));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    cairo_t* out = c.Cr();
    cairo_save(out);
    cairo_scale(out, c.Width() / 320.0, c.Height() / 174.0);
    cairo_set_source_surface(out, cairo_get_target(cr), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(out), CAIRO_FILTER_GOOD);
    cairo_paint(out);
    cairo_restore(out);
    return true;
}

// A ball texture is a vertical colour strip: the renderer reads the first pixel of each row, and
// row y stands for the point at height t = (y + 0.5) / h * 2 - 1 (from -1 to 1) along the ball's
// axis. A striped ball is coloured about its equator, white on either side, and coloured again in
// a spot round each pole. A real ball's single band fails at this size: a ball of six pixels shows
// its white caps as a sliver of a dozen pixels when seen from the side, and a plain white disc
// (a second cue ball) when seen end-on. With the pole spots every drawn frame shows both a good
// third of white and more than half of colour.
bool DrawBallTexture(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    constexpr double kBandHalfWidth = 0.375;  // |t| below this: the band.
    constexpr double kPoleSpot = 0.72;        // |t| beyond this: the spot round the pole.
    SRgb color = ParseColor(item.Param("color"), Hex(0xFFFFFF));
    bool striped = item.Param("striped") == "1";
    SRgb white = Hex(0xF4F0E6);
    int h = c.Height();
    for (int y = 0; y < h; ++y) {
        const double t = std::fabs((y + 0.5) / h * 2 - 1);
        const bool coloured = !striped || t < kBandHalfWidth || t > kPoleSpot;
        cairo_rectangle(c.Cr(), 0, y, c.Width(), 1);
        c.SetColor(coloured ? color : white);
        cairo_fill(c.Cr());
    }
    return true;
}

// The sphere's lighting: the blue byte of each pixel is the brightness (0-255) of a ball of
// radius 6 lit from the upper left; the renderer writes its rim alpha into the red byte itself.
bool DrawLighting(const SManifestItem&, CArtCanvas& c, std::string&)
{
    double r = c.Width() / 2.0;
    const double lx = -0.45, ly = -0.55, lz = 0.70;  // normalised below
    double norm = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            double dx = (x - r + 0.5) / r, dy = (y - r + 0.5) / r;
            double d2 = dx * dx + dy * dy;
            double nz = d2 < 1 ? std::sqrt(1 - d2) : 0;
            double diffuse = std::max(0.0, (dx * lx + dy * ly + nz * lz) / norm);
            double level = 0.38 + 0.62 * diffuse;
            double highlight = std::pow(diffuse, 12) * 0.5;
            int value = static_cast<int>(std::min(1.0, level + highlight) * 255);
            Pixel(c, x, y, Hex(static_cast<uint32_t>(value * 0x010101)));
        }
    }
    return true;
}

// The cue stick lies horizontally with its tip at the right; the drawing code turns it about
// (width - 2, height / 2) and draws every pixel of the rectangle, so the stick fills it.
bool DrawCue(const SManifestItem&, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(body, 0.0, 0.10, 0.05, 0.02);
    cairo_pattern_add_color_stop_rgb(body, 0.30, 0.30, 0.14, 0.05);
    cairo_pattern_add_color_stop_rgb(body, 0.31, 0.79, 0.64, 0.25);  // brass joint
    cairo_pattern_add_color_stop_rgb(body, 0.33, 0.79, 0.64, 0.25);
    cairo_pattern_add_color_stop_rgb(body, 0.34, 0.86, 0.74, 0.52);  // maple shaft
    cairo_pattern_add_color_stop_rgb(body, 0.94, 0.93, 0.84, 0.66);
    cairo_pattern_add_color_stop_rgb(body, 0.95, 0.98, 0.97, 0.94);  // ferrule
    cairo_pattern_add_color_stop_rgb(body, 0.98, 0.98, 0.97, 0.94);
    cairo_pattern_add_color_stop_rgb(body, 0.985, 0.25, 0.45, 0.80);  // chalked tip
    cairo_pattern_add_color_stop_rgb(body, 1.0, 0.25, 0.45, 0.80);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // roundness: darker top and bottom rows, a sheen along the middle
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    c.SetColor(Hex(0x000000), 0.35);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, std::floor(h / 2) - 1, w, 1);
    c.SetColor(Hex(0xFFFFFF), 0.25);
    cairo_fill(cr);
    return true;
}

// A small ball icon (group and target indicators), keyed around the ball.
bool DrawBallIcon(const SManifestItem& item, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1;
    SRgb color = ParseColor(item.Param("color"), Hex(0xF4F0E6));
    bool striped = item.Param("striped") == "1";
    c.Circle(cx, cy, r);
    c.SetColor(striped ? Hex(0xF4F0E6) : color);
    cairo_fill_preserve(cr);
    if (striped) {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_rectangle(cr, 0, cy - r * 0.5, w, r);
        c.SetColor(color);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_new_path(cr);
    cairo_pattern_t* shade = cairo_pattern_create_radial(cx - r * 0.4, cy - r * 0.4, 0.5, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(shade, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(shade, 0.35, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.45);
    c.Circle(cx, cy, r);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    std::string number = item.Param("number");
    if (!number.empty() && r >= 6) {
        c.Circle(cx, cy, r * 0.45);
        c.SetColor(Hex(0xF4F0E6));
        cairo_fill(cr);
        c.Text(number, cx, cy, r * 0.75, Hex(0x101010));
    }
    return true;
}

// The spin marker on the spin pad: a red dot with a dark ring.
bool DrawSpinMarker(const SManifestItem&, CArtCanvas& c, std::string&)
{
    double w = c.Width(), h = c.Height();
    c.Circle(w / 2, h / 2, std::min(w, h) / 2);
    c.SetColor(Hex(0x3A0804));
    cairo_fill(c.Cr());
    c.Circle(w / 2, h / 2, std::min(w, h) / 2 - 1);
    c.SetColor(Hex(0xE0301E));
    cairo_fill(c.Cr());
    return true;
}

// The called-pocket arrow: a brass arrow pointing into the pocket ("dir": the corner or side).
bool DrawPocketArrow(const SManifestItem&, CArtCanvas& c, std::string&)
{
    cairo_t* cr = c.Cr();
    double w = c.Width(), h = c.Height();
    c.Circle(w / 2, h / 2, std::min(w, h) / 2 - 0.5);
    c.SetColor(Hex(0xF6E27A));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    c.Circle(w / 2, h / 2, std::min(w, h) / 5);
    cairo_fill(cr);
    cairo_move_to(cr, w / 2, 0);
    cairo_line_to(cr, w / 2, h);
    cairo_move_to(cr, 0, h / 2);
    cairo_line_to(cr, w, h / 2);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return true;
}

}  // namespace

const std::vector<SRecipe>& TableRecipes()
{
    static const std::vector<SRecipe> recipes = {
        {"board", DrawBoard},         {"balltexture", DrawBallTexture}, {"lighting", DrawLighting},
        {"cue", DrawCue},             {"ballicon", DrawBallIcon},       {"spinmarker", DrawSpinMarker},
        {"pocketarrow", DrawPocketArrow}, {"minitable", DrawMiniTable},
    };
    return recipes;
}

}  // namespace skinpack
