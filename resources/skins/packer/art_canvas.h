// Drawing helpers shared by every recipe: a Cairo surface with the item's size, the house palette
// and a few shapes the whole skin reuses, so every picture has the same look.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace skinpack {

struct SRgb {
    double r = 0, g = 0, b = 0;
};

SRgb Hex(uint32_t rgb);  // 0xRRGGBB
SRgb Mix(SRgb a, SRgb b, double t);
SRgb ParseColor(const std::string& text, SRgb fallback);  // "#rrggbb" or "0xRRGGBB"

// The house palette: a pool hall at night.
namespace palette {
const SRgb kCloth = Hex(0x1F7A3A);
const SRgb kClothDark = Hex(0x125428);
const SRgb kWood = Hex(0x5A3419);
const SRgb kWoodDark = Hex(0x2E1A0C);
const SRgb kWoodLight = Hex(0x8A5A2E);
const SRgb kBrass = Hex(0xC9A23E);
const SRgb kBrassLight = Hex(0xF2D98A);
const SRgb kBrassDark = Hex(0x7A5E1C);
const SRgb kPanel = Hex(0x1D2329);
const SRgb kPanelLight = Hex(0x323C46);
const SRgb kText = Hex(0xF4ECD6);
const SRgb kTextDark = Hex(0x22160A);
const SRgb kDisabled = Hex(0x5E6266);
const SRgb kDisabledText = Hex(0x9A9EA2);
const SRgb kAccentRed = Hex(0xB8322A);
}  // namespace palette

// A button's look in one of its pictures.
enum class EState { Normal, Active, Disabled };
EState ParseState(const std::string& text);

class CArtCanvas {
public:
    CArtCanvas(int width, int height);
    ~CArtCanvas();
    CArtCanvas(const CArtCanvas&) = delete;
    CArtCanvas& operator=(const CArtCanvas&) = delete;

    cairo_t* Cr() const { return m_cr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void SetColor(SRgb c, double alpha = 1.0);
    void RoundedRect(double x, double y, double w, double h, double radius);
    void VerticalGradient(double y0, double y1, SRgb top, SRgb bottom);
    // Text in Liberation Sans, centred on (cx, cy) when align is 0, left-aligned from cx when 1,
    // right-aligned to cx when 2, its letters kept apart as LayOutTextLine sets them. A text that
    // would then leave the picture's two-pixel margin is set a quarter point smaller at a time, down
    // to three quarters of its size.
    void Text(const std::string& text, double cx, double cy, double size, SRgb color, bool bold = true,
              int align = 0);
    // The same text over a one-pixel shadow down and to the right, both set as one line.
    void ShadowedText(const std::string& text, double cx, double cy, double size, SRgb color, SRgb shadow,
                      bool bold = true, int align = 0);
    // How far the pen moves over the text as Text (or ShadowedText, with shadow) sets it.
    double TextWidth(const std::string& text, double size, bool bold = true, bool shadow = false);
    void Clear();
    // Deterministic fine noise (a felt or wood grain), drawn over the current clip.
    void Grain(double strength, uint32_t seed);
    void Circle(double cx, double cy, double r);
    // An axis-aligned ellipse path, added to the current path like a plain arc.
    void Ellipse(double cx, double cy, double rx, double ry);
    void Star(double cx, double cy, double r, int points);

    // The finished picture: straight (not premultiplied) 0xAARRGGBB per pixel, top row first.
    std::vector<uint32_t> Pixels() const;

private:
    void DrawTextLine(const std::string& text, double cx, double cy, double size, SRgb color, const SRgb* shadow,
                      bool bold, int align);

    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

}  // namespace skinpack
