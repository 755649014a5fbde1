/*
 * Turns the flattened RGB565 pixels of drawn items back into cairo images and writes PNG files for
 * people to look at. The contact sheet is made in two passes, one that assigns items to cells and
 * pages and one that draws them, because a page's height must be known before its surface is
 * created. The screen layouts first group the items by screen name and then compose each group on
 * a black background. Both go through ToSurface, the sheet with alpha ignored and the layouts with
 * alpha applied, and both stop at the first picture that cannot be saved.
 */
#include "resources/skins/packer/review_sheets.h"

#include "resources/skins/packer/skin_container_writer.h"

#include <cairo.h>

#include <cstddef>

#include <algorithm>
#include <map>

namespace skinpack {

namespace {

// A cairo image of the stored pixels; keyed pixels come out clear and alpha is applied.
cairo_surface_t* ToSurface(const SDrawnItem& drawn, bool applyAlpha)
{
    // The pixel vector must hold width times height entries in row order. The returned surface
    // belongs to the caller, who has to destroy it.
    const SManifestItem& item = *drawn.item;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, item.width, item.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Item alpha is a percentage: 50 becomes 50 * 255 / 100 = 127.
    uint32_t alpha = applyAlpha ? static_cast<uint32_t>(item.alpha * 255 / 100) : 255;
    for (int y = 0; y < item.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < item.width; ++x) {
            uint32_t c = WidenRgb565(drawn.pixels[static_cast<size_t>(y) * item.width + x]);
            // A colorKey above 0xFFFFFF means the item has no key. The comparison is made on the
            // widened colour, the same form the manifest's key has to match in main.
            if (item.colorKey <= 0xFFFFFF && c == item.colorKey) {
                row[x] = 0;
                continue;
            }
            // Red sits in the low byte here but in bits 16 to 23 of a cairo pixel. Cairo also
            // expects colours already multiplied by alpha: red 248 at alpha 127 is stored as 248 *
            // 127 / 255 = 123.
            uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            row[x] = (alpha << 24) | ((r * alpha / 255) << 16) | ((g * alpha / 255) << 8) | (b * alpha / 255);
        }
    }
    // Cairo has to be told that the pixels were written directly, or it may go on using stale
    // contents.
    cairo_surface_mark_dirty(surface);
    return surface;
}

void Checkerboard(cairo_t* cr, double x, double y, double w, double h)
{
    // Squares are 4 pixels wide and cut off at the edge, so a width of 10 gives squares of 4, 4
    // and 2 and nothing spills over the picture's border.
    for (int cy = 0; cy < h; cy += 4) {
        for (int cx = 0; cx < w; cx += 4) {
            bool dark = ((cx + cy) / 4) % 2 == 0;
            cairo_set_source_rgb(cr, dark ? 0.55 : 0.75, dark ? 0.45 : 0.6, dark ? 0.55 : 0.75);
            cairo_rectangle(cr, x + cx, y + cy, std::min(4.0, w - cx), std::min(4.0, h - cy));
            cairo_fill(cr);
        }
    }
}

bool Save(cairo_surface_t* surface, const std::string& path, std::string& error)
{
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool WriteContactSheet(const SManifest& manifest, const std::vector<SDrawnItem>& items, const std::string& path,
                       std::string& error)
{
    // Small pictures (smileys, icons) are shown enlarged so their pixels can be judged.
    int zoom = 1;
    int largest = 0;
    for (const SDrawnItem& drawn : items)
        largest = std::max({largest, drawn.item->width, drawn.item->height});
    // One zoom serves the whole sheet and is set by the largest side found: 19 gives 80 / 19 = 4,
    // while 45 gives 1 and stays at its own size.
    if (largest > 0 && largest <= 80)
        zoom = std::max(1, 80 / largest);
    // Long containers go on several pages that a picture viewer shows at full size.
    const int sheetWidth = 1400, pageHeight = 900, gap = 8, label = 12, top = 30;
    struct SCell {
        const SDrawnItem* drawn;
        int x, y, width;
    };
    std::vector<std::vector<SCell>> pages(1);
    std::vector<int> pageHeights;
    int x = gap, y = top, rowHeight = 0;
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // Names are measured on a throwaway surface, as no page exists yet. Font and size must match
    // those used for the labels below, or the cells will not fit their text.
    cairo_t* measure = cairo_create(scratch);
    cairo_select_font_face(measure, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(measure, 10);
    for (const SDrawnItem& drawn : items) {
        cairo_text_extents_t extents;
        cairo_text_extents(measure, drawn.item->name.c_str(), &extents);
        int width = std::max(drawn.item->width * zoom, static_cast<int>(extents.x_advance) + 2);
        int height = drawn.item->height * zoom;
        // An item wider than the sheet is still placed when it is first in its row; without the x
        // > gap test it would leave an empty row above it.
        if (x + width + gap > sheetWidth && x > gap) {
            x = gap;
            y += rowHeight + label + gap;
            rowHeight = 0;
        }
        // The y > top test keeps an item taller than a page on a page's first row instead of
        // leaving an empty page before it. Such a page simply becomes higher than pageHeight.
        if (y + height + label > pageHeight && y > top) {
            pageHeights.push_back(y);
            pages.emplace_back();
            x = gap;
            y = top;
            rowHeight = 0;
        }
        pages.back().push_back({&drawn, x, y, width});
        x += width + gap;
        rowHeight = std::max(rowHeight, height);
    }
    // Closes the last page, so there is one height per page. With no items this gives 30 + 0 + 12
    // + 8 = 50, a sheet with just the title.
    pageHeights.push_back(y + rowHeight + label + gap);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);

    for (size_t page = 0; page < pages.size(); ++page) {
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetWidth, pageHeights[page]);
        cairo_t* cr = cairo_create(sheet);
        cairo_set_source_rgb(cr, 0.16, 0.16, 0.18);
        cairo_paint(cr);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 14);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, gap, 20);
        std::string title = "Skin container " + std::to_string(manifest.resourceId) + " " + manifest.title + ": " +
                            std::to_string(items.size()) + " items";
        if (pages.size() > 1)
            title += ", page " + std::to_string(page + 1) + " of " + std::to_string(pages.size());
        cairo_show_text(cr, title.c_str());
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10);
        for (const SCell& cell : pages[page]) {
            const SManifestItem& item = *cell.drawn->item;
            Checkerboard(cr, cell.x, cell.y, item.width * zoom, item.height * zoom);
            cairo_surface_t* picture = ToSurface(*cell.drawn, false);
            cairo_save(cr);
            cairo_translate(cr, cell.x, cell.y);
            cairo_scale(cr, zoom, zoom);
            cairo_set_source_surface(cr, picture, 0, 0);
            // The filter belongs to the current source, so it must be set after the source is.
            // Nearest keeps enlarged pixels as hard squares instead of blurring them.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            // Drops the shift and zoom, so that the label below is placed in sheet coordinates and
            // at its normal size.
            cairo_restore(cr);
            cairo_surface_destroy(picture);
            cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
            cairo_move_to(cr, cell.x, cell.y + item.height * zoom + 10);
            cairo_show_text(cr, item.name.c_str());
        }
        cairo_destroy(cr);
        std::string pagePath = path;
        if (pages.size() > 1) {
            size_t dot = path.rfind('.');
            std::string suffix = "-" + std::to_string(page + 1);
            pagePath = dot == std::string::npos ? path + suffix : path.substr(0, dot) + suffix + path.substr(dot);
        }
        // The result is held until the surface is destroyed, so a failed save does not leak it.
        bool ok = Save(sheet, pagePath, error);
        cairo_surface_destroy(sheet);
        if (!ok)
            return false;
    }
    return true;
}

bool WriteScreenLayouts(const std::vector<SDrawnItem>& items, const std::string& directory, std::string& error)
{
    std::map<std::string, const SDrawnItem*> byName;
    std::map<std::string, std::vector<const SDrawnItem*>> screens;
    for (const SDrawnItem& drawn : items) {
        // With duplicate names the later item replaces the earlier one as a possible parent; both
        // are still drawn.
        byName[drawn.item->name] = &drawn;
        std::string screen = drawn.item->Param("screen");
        if (screen.empty())
            continue;
        size_t start = 0;
        // an item may appear on several screens: "screen=options,login"
        while (start <= screen.size()) {
            // For "options,login" the comma is at 7, giving "options"; the search resumes at 8,
            // finds no further comma and takes "login" as the rest. Empty names, as after a
            // trailing comma, are skipped.
            size_t comma = screen.find(',', start);
            std::string name = screen.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!name.empty())
                screens[name].push_back(&drawn);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    for (auto& [screen, members] : screens) {
        // Whole-screen pictures are what everything else lies on.
        std::stable_partition(members.begin(), members.end(), [](const SDrawnItem* drawn) {
            return drawn->item->width >= 320 && drawn->item->height >= 240;
        });
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        // From here on coordinates are in the 320 x 240 units of the manifest, doubled on the 640
        // x 480 surface.
        cairo_scale(cr, 2, 2);
        for (const SDrawnItem* drawn : members) {
            const SManifestItem& item = *drawn->item;
            int x = item.x, y = item.y;
            std::string parent = item.Param("parent");
            // The count test comes first because byName[] would insert a null pointer for an
            // unknown name. An item at 10,5 whose parent sits at 100,40 lands at 110,45; with an
            // unknown parent it keeps its own position.
            if (!parent.empty() && byName.count(parent)) {
                x += byName[parent]->item->x;
                y += byName[parent]->item->y;
            }
            cairo_surface_t* picture = ToSurface(*drawn, true);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_matrix_t matrix;
            // A pattern matrix maps from the drawing to the picture, hence the minus signs: with x
            // = 100, drawing position 100 reads picture column 0.
            cairo_matrix_init_translate(&matrix, -x, -y);
            cairo_pattern_set_matrix(pattern, &matrix);
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, x, y, item.width, item.height);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, and the pattern to the surface,
            // so both can be released here.
            cairo_pattern_destroy(pattern);
            cairo_surface_destroy(picture);
        }
        cairo_destroy(cr);
        bool ok = Save(surface, directory + "/" + screen + ".png", error);
        cairo_surface_destroy(surface);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace skinpack
