/*
 * Draws shapes and text on a Cairo image surface and hands the result out as plain pixels. The
 * shape methods only add to the current path; the caller fills or strokes it through Cr() with the
 * source that SetColor or VerticalGradient left in place. Text is laid out by LayOutTextLine and
 * painted at once. Grain and Pixels bypass Cairo's drawing and work on the surface memory, where
 * colours are premultiplied by alpha.
 */
#include "resources/skins/packer/art_canvas.h"

#include "resources/skins/packer/art_text_line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace skinpack {

SRgb Hex(uint32_t rgb)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// t = 0 gives a and t = 1 gives b; t is not clamped, so values outside that range extrapolate.
SRgb Mix(SRgb a, SRgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

SRgb ParseColor(const std::string& text, SRgb fallback)
{
    if (text.empty())
        return fallback;
    std::string digits = text;
    if (digits[0] == '#')
        digits = digits.substr(1);
    else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    char* end = nullptr;
    unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    // Exactly six digits must remain after the prefix and all be consumed: "#1F7A3A" passes, while
    // the short form "#FFF" gives the fallback.
    if (!end || *end != '\0' || digits.size() != 6)
        return fallback;
    return Hex(static_cast<uint32_t>(value));
}

EState ParseState(const std::string& text)
{
    if (text == "active")
        return EState::Active;
    if (text == "disabled")
        return EState::Disabled;
    return EState::Normal;
}

CArtCanvas::CArtCanvas(int width, int height)
    : m_width(width), m_height(height), m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      m_cr(cairo_create(m_surface))
{
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_GOOD);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Unhinted metrics keep glyph advances from being rounded to whole pixels, which matters for
    // the quarter-point size steps in DrawTextLine.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
}

CArtCanvas::~CArtCanvas()
{
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void CArtCanvas::SetColor(SRgb c, double alpha)
{
    cairo_set_source_rgba(m_cr, c.r, c.g, c.b, alpha);
}

void CArtCanvas::RoundedRect(double x, double y, double w, double h, double radius)
{
    // Capped at half the shorter side, so a 100 by 20 box asked for radius 15 gets 10 and has
    // round ends. Cairo joins the four corner arcs with the straight sides.
    radius = std::min(radius, std::min(w, h) / 2);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(m_cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(m_cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(m_cr, x + radius, y + radius, radius, M_PI, 1.5 * M_PI);
    cairo_close_path(m_cr);
}

void CArtCanvas::VerticalGradient(double y0, double y1, SRgb top, SRgb bottom)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(pattern, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(m_cr, pattern);
    // The context holds its own reference to the pattern, so it stays the source after this.
    cairo_pattern_destroy(pattern);
}

static void SelectFont(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Measures at the size given, without the shrinking that DrawTextLine may apply, so a long text
// can be drawn narrower than this.
double CArtCanvas::TextWidth(const std::string& text, double size, bool bold, bool shadow)
{
    SelectFont(m_cr, size, bold);
    return LayOutTextLine(m_cr, text, shadow).advance;
}

void CArtCanvas::Text(const std::string& text, double cx, double cy, double size, SRgb color, bool bold, int align)
{
    DrawTextLine(text, cx, cy, size, color, nullptr, bold, align);
}

void CArtCanvas::ShadowedText(const std::string& text, double cx, double cy, double size, SRgb color, SRgb shadow,
                              bool bold, int align)
{
    DrawTextLine(text, cx, cy, size, color, &shadow, bold, align);
}

void CArtCanvas::DrawTextLine(const std::string& text, double cx, double cy, double size, SRgb color,
                              const SRgb* shadow, bool bold, int align)
{
    constexpr int kMargin = 2;
    STextLine line;
    int x = 0;
    // Size 12 is tried as 12, 11.75 and so on down to 9; if even that does not fit, the text is
    // drawn at 9 anyway.
    for (double at = size; at >= size * 0.75; at -= 0.25) {
        SelectFont(m_cr, at, bold);
        line = LayOutTextLine(m_cr, text, shadow != nullptr);
        x = static_cast<int>(std::lround(align == 1 ? cx : (align == 2 ? cx - line.advance : cx - line.advance / 2)));
        // The edge the text is aligned to is not tested, since a smaller size would not move it
        // away from there.
        const bool leftFits = align == 1 || x + line.inkFirst >= kMargin;
        const bool rightFits = align == 2 || x + line.inkLast < m_width - kMargin;
        // An ink range that ends before it begins means nothing visible, so there is nothing to
        // fit.
        if (line.inkLast < line.inkFirst || (leftFits && rightFits))
            break;
    }
    cairo_font_extents_t font;
    // Read after the loop, so the extents belong to the size finally chosen. With ascent 11,
    // descent 3 and cy = 20 the baseline lands on 24.
    cairo_font_extents(m_cr, &font);
    // Centre on the cap height so capitals sit in the middle of buttons.
    const double y = std::round(cy + (font.ascent - font.descent) / 2);
    auto show = [&](SRgb c, int dx) {
        std::vector<cairo_glyph_t> glyphs = line.glyphs;
        for (cairo_glyph_t& glyph : glyphs) {
            glyph.x += x + dx;
            // The one offset serves both directions, which puts the shadow down and to the right;
            // it is drawn first so that the text covers it.
            glyph.y = y + dx;
        }
        SetColor(c);
        cairo_show_glyphs(m_cr, glyphs.data(), static_cast<int>(glyphs.size()));
    };
    if (shadow != nullptr)
        show(*shadow, 1);
    show(color, 0);
    // Any path the caller had begun is dropped as well, so text should not be drawn halfway
    // through building a shape.
    cairo_new_path(m_cr);
}

void CArtCanvas::Clear()
{
    // The save and restore keep the CLEAR operator from leaking into later drawing.
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void CArtCanvas::Grain(double strength, uint32_t seed)
{
    // Works on the pixels directly: a per-pixel path would be slow on full-screen pictures.
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    // The sequence depends on the seed alone and advances for transparent pixels too, so what is
    // drawn does not shift the noise.
    uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < m_width; ++x) {
            state = state * 1664525u + 1013904223u;
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            if (a == 0)
                continue;
            // The top byte of the state is centred on zero and scaled by alpha, as the stored
            // colours are: byte 192 with strength 0.1 and alpha 255 gives 64 * 0.1 * 255 / 128,
            // cut to 12. One delta serves all three channels, so the noise changes brightness.
            int delta = static_cast<int>(((static_cast<int>((state >> 24) & 0xFF) - 128) * strength * a) / 128);
            auto shift = [&](int channel) {
                int v = static_cast<int>((p >> channel) & 0xFF) + delta;
                // A premultiplied channel may not exceed its alpha, hence the upper bound of a
                // rather than 255.
                return static_cast<uint32_t>(std::clamp(v, 0, static_cast<int>(a))) << channel;
            };
            row[x] = (a << 24) | shift(16) | shift(8) | shift(0);
        }
    }
    // Tells Cairo that the memory changed behind its back; it pairs with the flush above.
    cairo_surface_mark_dirty(m_surface);
}

void CArtCanvas::Circle(double cx, double cy, double r)
{
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(m_cr);
}

void CArtCanvas::Ellipse(double cx, double cy, double rx, double ry)
{
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    // The scale is undone before anything is stroked, so the pen keeps an even width. Both radii
    // must be non-zero, as Cairo rejects a scale of 0.
    cairo_restore(m_cr);
}

void CArtCanvas::Star(double cx, double cy, double r, int points)
{
    cairo_new_sub_path(m_cr);
    // Outer and inner corners alternate, starting at the top: 5 points make 10 corners, 36 degrees
    // apart.
    for (int i = 0; i < points * 2; ++i) {
        double radius = (i % 2 == 0) ? r : r * 0.45;
        double angle = -M_PI / 2 + i * M_PI / points;
        double px = cx + radius * std::cos(angle);
        double py = cy + radius * std::sin(angle);
        if (i == 0)
            cairo_move_to(m_cr, px, py);
        else
            cairo_line_to(m_cr, px, py);
    }
    cairo_close_path(m_cr);
}

std::vector<uint32_t> CArtCanvas::Pixels() const
{
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < m_width; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a != 0 && a != 255) {
                // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128
                // gives (16320 + 64) / 128 = 128. Alpha 0 is skipped to avoid dividing by zero,
                // and 255 needs no change.
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            pixels[static_cast<size_t>(y) * m_width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return pixels;
}

}  // namespace skinpack
