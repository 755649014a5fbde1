#include "platform/text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// The stock font's cell height, and the cell height used when a font asks for 0.
constexpr LONG kDefaultCellHeight = 13;

enum class EFamily { LiberationSans, DejaVuSans };

const char* const kStyleFiles[2][4] = {
    // Regular, bold, italic, bold italic.
    {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
     "LiberationSans-BoldItalic.ttf"},
    {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
};

const char* const kFixedFolders[2][2] = {
    {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation"},
    {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu"},
};

// Finds a font file: the Debian package's folder first, then a search of the usual font folders.
std::string FindFontFile(EFamily family, int style)
{
    const int index = family == EFamily::LiberationSans ? 0 : 1;
    const std::string name = kStyleFiles[index][style];
    std::error_code error;
    for (const char* folder : kFixedFolders[index]) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        if (std::filesystem::is_regular_file(path, error))
            return path.string();
    }
    std::vector<std::string> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"))
        roots.push_back(std::string(home) + "/.local/share/fonts");
    for (const std::string& root : roots) {
        std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().filename() == name)
                return it->path().string();
        }
        error.clear();
    }
    return {};
}

// A font file mapped read-only: the pages are the system's file cache, shared by every face made
// from the file and by every process that maps it, and never a copy on the heap.
class CFontFile {
public:
    explicit CFontFile(const std::string& path)
    {
        if (path.empty())
            return;
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return;
        struct stat status{};
        if (fstat(descriptor, &status) == 0 && status.st_size > 0) {
            void* mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (mapped != MAP_FAILED) {
                m_data = static_cast<const BYTE*>(mapped);
                m_size = static_cast<std::size_t>(status.st_size);
            }
        }
        close(descriptor);
    }
    ~CFontFile()
    {
        if (m_data != nullptr)
            munmap(const_cast<BYTE*>(m_data), m_size);
    }
    CFontFile(const CFontFile&) = delete;
    CFontFile& operator=(const CFontFile&) = delete;

    bool Empty() const { return m_data == nullptr; }
    const BYTE* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    const BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};

struct CGlyph {
    int width = 0;
    int rows = 0;
    int left = 0;  // Offset of the bitmap from the pen position.
    int top = 0;   // Rows from the bitmap's top to the baseline.
    int advance = 0;
    int inkLeft = 1;   // The first and last columns inked, relative to the pen position; none
    int inkRight = 0;  // when inkLeft > inkRight.
    int inkTop = 0;     // The first and last rows inked, as rows above the baseline.
    int inkBottom = 0;
    std::vector<BYTE> coverage;  // width * rows, 1 where the glyph is inked.

    bool Inked() const { return inkLeft <= inkRight; }
};

// The columns a glyph inks, relative to its pen position, and the rows (inkLeft > inkRight: none).
void FindInk(CGlyph& glyph)
{
    int first = glyph.width;
    int last = -1;
    int top = glyph.rows;
    int bottom = -1;
    for (int row = 0; row < glyph.rows; ++row)
        for (int column = 0; column < glyph.width; ++column)
            if (glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)] != 0) {
                first = std::min(first, column);
                last = std::max(last, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    glyph.inkLeft = last < 0 ? 1 : glyph.left + first;
    glyph.inkRight = last < 0 ? 0 : glyph.left + last;
    glyph.inkTop = last < 0 ? 0 : glyph.top - top;
    glyph.inkBottom = last < 0 ? 0 : glyph.top - bottom;
}

// Whether the glyph's ink reads the same mirrored left to right (an "o", a "v", an "H").
bool IsMirrorSymmetric(const CGlyph& glyph)
{
    if (!glyph.Inked())
        return true;
    const int first = glyph.inkLeft - glyph.left;
    const int last = glyph.inkRight - glyph.left;
    for (int row = 0; row < glyph.rows; ++row) {
        const BYTE* line = glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.width;
        for (int left = first, right = last; left < right; ++left, --right)
            if (line[left] != line[right])
                return false;
    }
    return true;
}

// One face at one size. Faces are made from font files held in memory once per process.
class CSizedFace {
public:
    CSizedFace(FT_Library library, const CFontFile& file, const LOGFONTW& logFont)
    {
        if (file.Empty() || FT_New_Memory_Face(library, file.Data(), static_cast<FT_Long>(file.Size()), 0, &m_face) != 0) {
            m_face = nullptr;
            return;
        }
        m_bold = logFont.lfWeight >= 600;
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        const double unitsPerEm = m_face->units_per_EM > 0 ? m_face->units_per_EM : 2048;
        double ascentUnits = m_face->ascender;
        double descentUnits = -m_face->descender;
        double averageUnits = unitsPerEm / 2;
        if (os2 != nullptr && os2->version != 0xFFFF) {
            ascentUnits = os2->usWinAscent;
            descentUnits = os2->usWinDescent;
            if (os2->xAvgCharWidth > 0)
                averageUnits = os2->xAvgCharWidth;
        }
        const double cellUnits = std::max(1.0, ascentUnits + descentUnits);
        double emPixels;
        if (logFont.lfHeight > 0) {
            m_cellHeight = logFont.lfHeight;
            emPixels = logFont.lfHeight * unitsPerEm / cellUnits;
        } else if (logFont.lfHeight < 0) {
            emPixels = -static_cast<double>(logFont.lfHeight);
            m_cellHeight = std::max<LONG>(1, static_cast<LONG>(std::lround(emPixels * cellUnits / unitsPerEm)));
        } else {
            m_cellHeight = kDefaultCellHeight;
            emPixels = kDefaultCellHeight * unitsPerEm / cellUnits;
        }
        m_ascent = static_cast<LONG>(std::lround(m_cellHeight * ascentUnits / cellUnits));
        // The horizontal size makes the face's average width equal the asked width.
        double emPixelsX = logFont.lfWidth > 0 ? logFont.lfWidth * unitsPerEm / averageUnits : emPixels;
        // Whole pixels per em: the faces' hinting is made for them, and fractional sizes give
        // monochrome glyphs of uneven stem widths within one line.
        emPixels = std::max(1.0, std::round(emPixels));
        emPixelsX = std::max(1.0, std::round(emPixelsX));
        // Rounding the em up can make the face taller than its cell, and the underscore and the
        // descenders then reach a row below it, where any box sized to the cell cuts them off. The
        // cell keeps the face's descent at the drawn size; the ascent gives way, since its top rows
        // hold only the accents over capitals.
        const LONG drawnDescent = static_cast<LONG>(std::lround(descentUnits * emPixels / unitsPerEm));
        m_ascent = std::clamp<LONG>(m_cellHeight - drawnDescent, 0, m_ascent);
        m_averageWidth = static_cast<LONG>(std::lround(averageUnits * emPixelsX / unitsPerEm));
        FT_Set_Char_Size(m_face, static_cast<FT_F26Dot6>(emPixelsX * 64), static_cast<FT_F26Dot6>(emPixels * 64), 72, 72);
        if (logFont.lfWidth > 0 && emPixelsX > 1
            && FT_New_Memory_Face(library, file.Data(), static_cast<FT_Long>(file.Size()), 0, &m_narrower) == 0) {
            FT_Set_Char_Size(m_narrower, static_cast<FT_F26Dot6>((emPixelsX - 1) * 64), static_cast<FT_F26Dot6>(emPixels * 64),
                             72, 72);
        } else {
            m_narrower = nullptr;
        }
    }
    ~CSizedFace()
    {
        if (m_narrower != nullptr)
            FT_Done_Face(m_narrower);
        if (m_face != nullptr)
            FT_Done_Face(m_face);
    }
    CSizedFace(const CSizedFace&) = delete;
    CSizedFace& operator=(const CSizedFace&) = delete;

    bool Ok() const { return m_face != nullptr; }
    bool Has(char32_t character) const { return m_face != nullptr && FT_Get_Char_Index(m_face, character) != 0; }
    LONG CellHeight() const { return m_cellHeight; }
    LONG Ascent() const { return m_ascent; }
    LONG AverageWidth() const { return m_averageWidth; }

    CGlyph Render(char32_t character) const
    {
        CGlyph glyph = RenderFrom(m_face, character, EHinting::Font);
        // A narrowed face's glyph that fills its advance edge to edge is drawn from the face one
        // pixel per em narrower, when that draws it just as tall: the column the glyph must keep
        // clear of the next one then costs the line nothing. (Glyphs that would come out shorter
        // there, capitals and the "t" among them, keep their own picture.) The face's own hints
        // are written for as many pixels per em across as down, and squeezed further they may
        // draw a round letter lopsided (the "o" of Arial 10 at width 4 came out with the straight
        // stem of the "a" beside it): a letter that reads the same mirrored then takes FreeType's
        // auto-hinter's narrower picture, which fits both sides of a bowl to the pixels alike,
        // where that stays symmetric and as tall, and otherwise keeps its own.
        if (m_narrower != nullptr && glyph.Inked() && glyph.inkRight >= glyph.advance - 1) {
            const auto asTall = [&glyph](const CGlyph& other) {
                return other.Inked() && other.inkTop == glyph.inkTop && other.inkBottom == glyph.inkBottom;
            };
            CGlyph narrower = RenderFrom(m_narrower, character, EHinting::Font);
            if (asTall(narrower) && IsMirrorSymmetric(glyph) && !IsMirrorSymmetric(narrower)) {
                narrower = RenderFrom(m_narrower, character, EHinting::Auto);
                if (!IsMirrorSymmetric(narrower))
                    return glyph;
            }
            if (asTall(narrower))
                glyph = std::move(narrower);
        }
        return glyph;
    }

private:
    // Whose hints fit the outline to the pixels: the font's own instructions or FreeType's
    // auto-hinter.
    enum class EHinting { Font, Auto };

    CGlyph RenderFrom(FT_Face face, char32_t character, EHinting hinting) const
    {
        CGlyph glyph;
        if (face == nullptr)
            return glyph;
        const FT_UInt index = FT_Get_Char_Index(face, character);
        if (!LoadOutline(face, index, hinting))
            return glyph;
        // The face's own hinted advance at this size: the hinter fits the outline and its advance
        // together, so each glyph sits at the spacing the face was hinted for.
        glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        const bool marked = face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
            return glyph;
        ReadBitmap(face, glyph);
        // A mark thinner than a pixel (the full stop of a small narrowed face) can fall between
        // the pixel centres and vanish from the monochrome picture; it is drawn from its grey
        // coverage instead, so no character the text holds is lost.
        FindInk(glyph);
        if (marked && !glyph.Inked() && LoadOutline(face, index, hinting)
            && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            ReadBitmap(face, glyph);
            FindInk(glyph);
        }
        return glyph;
    }

    // Loads the glyph's hinted outline into the face's slot, bold faces made a little heavier.
    bool LoadOutline(FT_Face face, FT_UInt index, EHinting hinting) const
    {
        const FT_Int32 flags = FT_LOAD_TARGET_MONO | (hinting == EHinting::Auto ? FT_LOAD_FORCE_AUTOHINT : 0);
        if (FT_Load_Glyph(face, index, flags) != 0)
            return false;
        FT_GlyphSlot slot = face->glyph;
        // At small sizes the face's hints draw bold stems one pixel wide, like the regular ones;
        // a little horizontal weight keeps bold text bold without touching the advance.
        if (m_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE && face->size->metrics.x_ppem < 16)
            FT_Outline_EmboldenXY(&slot->outline, 40, 0);
        return true;
    }

    // The slot's rendered picture as the glyph's coverage: a monochrome picture as it is, a grey
    // one by its pixels of at least half its strongest coverage.
    void ReadBitmap(FT_Face face, CGlyph& glyph) const
    {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
        if (!grey && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows), 0);
        int strongest = 0;
        for (int row = 0; grey && row < glyph.rows; ++row)
            for (int column = 0; column < glyph.width; ++column)
                strongest = std::max<int>(strongest, bitmap.buffer[row * bitmap.pitch + column]);
        for (int row = 0; row < glyph.rows; ++row) {
            const unsigned char* line = bitmap.buffer + row * bitmap.pitch;
            for (int column = 0; column < glyph.width; ++column) {
                const bool inked = grey ? strongest > 0 && 2 * line[column] >= strongest
                                        : ((line[column >> 3] >> (7 - (column & 7))) & 1) != 0;
                glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)] = inked ? 1 : 0;
            }
        }
    }

    FT_Face m_face = nullptr;
    FT_Face m_narrower = nullptr;  // A narrowed font's face one pixel per em narrower.
    bool m_bold = false;
    LONG m_cellHeight = kDefaultCellHeight;
    LONG m_ascent = 10;
    LONG m_averageWidth = 6;
};

// Process-wide FreeType state: the library and the font files, each mapped once and only when a
// font first needs it.
class CFontLibrary {
public:
    static CFontLibrary& Instance()
    {
        static CFontLibrary library;
        return library;
    }
    std::mutex& Mutex() { return m_mutex; }
    FT_Library Library() const { return m_library; }

    const CFontFile& File(EFamily family, int style)
    {
        const auto key = std::make_pair(family, style);
        auto found = m_files.find(key);
        if (found != m_files.end())
            return *found->second;
        return *m_files.emplace(key, std::make_unique<CFontFile>(FindFontFile(family, style))).first->second;
    }

private:
    CFontLibrary()
    {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }
    ~CFontLibrary() = default;  // Faces may outlive static destruction order; the library is left to exit.

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    std::map<std::pair<EFamily, int>, std::unique_ptr<CFontFile>> m_files;
};

bool IsArialOrDefault(const WCHAR* face)
{
    if (face[0] == 0)
        return true;
    const char* arial = "arial";
    int i = 0;
    for (; i < LF_FACESIZE && face[i] != 0; ++i) {
        if (arial[i] == 0)
            return false;
        WCHAR c = face[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != static_cast<WCHAR>(arial[i]))
            return false;
    }
    return arial[i] == 0;
}

}  // namespace

// A font: its face, the other family as the per-character fallback (made only when a character
// or the whole primary face is missing, so most fonts never map the second family's file), and its
// glyph cache. Fonts with equal descriptions share one instance.
struct KtFontInstance {
    std::unique_ptr<CSizedFace> primary;
    std::unique_ptr<CSizedFace> fallback;
    LOGFONTW logFont;
    EFamily fallbackFamily = EFamily::DejaVuSans;
    int style = 0;
    bool underline = false;
    std::unordered_map<char32_t, CGlyph> glyphs;

    const CSizedFace* Fallback()
    {
        if (!fallback) {
            CFontLibrary& library = CFontLibrary::Instance();
            if (library.Library() == nullptr)
                return nullptr;
            fallback = std::make_unique<CSizedFace>(library.Library(), library.File(fallbackFamily, style), logFont);
        }
        return fallback->Ok() ? fallback.get() : nullptr;
    }
    const CSizedFace* Face()
    {
        if (primary && primary->Ok())
            return primary.get();
        return Fallback();
    }
    LONG CellHeight() { return Face() != nullptr ? Face()->CellHeight() : kDefaultCellHeight; }
    LONG Ascent() { return Face() != nullptr ? Face()->Ascent() : kDefaultCellHeight - 3; }

    const CGlyph& Glyph(char32_t character)
    {
        auto found = glyphs.find(character);
        if (found != glyphs.end())
            return found->second;
        CGlyph glyph;
        if (character >= 0x20) {
            const CSizedFace* face = Face();
            if (face != nullptr && !face->Has(character)) {
                const CSizedFace* other = Fallback();
                if (other != nullptr && other->Has(character))
                    face = other;
            }
            if (face != nullptr)
                glyph = face->Render(character);
        }
        return glyphs.emplace(character, std::move(glyph)).first->second;
    }
};

namespace {

using FontKey = std::tuple<std::u16string, LONG, LONG, bool, bool, bool>;

std::shared_ptr<KtFontInstance> SharedInstance(const LOGFONTW& logFont)
{
    CFontLibrary& library = CFontLibrary::Instance();
    std::u16string face;
    for (int i = 0; i < LF_FACESIZE && logFont.lfFaceName[i] != 0; ++i)
        face.push_back(logFont.lfFaceName[i]);
    const bool bold = logFont.lfWeight >= 600;
    const bool italic = logFont.lfItalic != 0;
    const bool useArial = IsArialOrDefault(logFont.lfFaceName);
    const FontKey key{useArial ? std::u16string() : u"*", logFont.lfHeight, logFont.lfWidth, bold, italic,
                      logFont.lfUnderline != 0};
    static std::map<FontKey, std::weak_ptr<KtFontInstance>> s_instances;
    if (auto existing = s_instances[key].lock())
        return existing;
    const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    const EFamily primaryFamily = useArial ? EFamily::LiberationSans : EFamily::DejaVuSans;
    const EFamily fallbackFamily = useArial ? EFamily::DejaVuSans : EFamily::LiberationSans;
    auto instance = std::make_shared<KtFontInstance>();
    instance->logFont = logFont;
    instance->fallbackFamily = fallbackFamily;
    instance->style = style;
    if (library.Library() != nullptr)
        instance->primary = std::make_unique<CSizedFace>(library.Library(), library.File(primaryFamily, style), logFont);
    instance->underline = logFont.lfUnderline != 0;
    s_instances[key] = instance;
    return instance;
}

KtFontInstance& InstanceOf(HDC dc)
{
    HFONT font = (dc != nullptr && dc->font != nullptr) ? dc->font : KtStockSystemFont();
    return *font->instance;
}

// --- Layout ---

struct CLine {
    std::u16string text;
    std::vector<bool> underlined;
    int width = 0;
};

struct CPrefixedText {
    std::u16string text;
    std::vector<bool> underlined;
};

CPrefixedText ApplyPrefixes(const WCHAR* text, int count, bool prefixes)
{
    CPrefixedText out;
    for (int i = 0; i < count; ++i) {
        WCHAR c = text[i];
        bool underline = false;
        if (prefixes && c == u'&') {
            if (i + 1 >= count)
                break;  // A trailing prefix shows nothing.
            c = text[++i];
            underline = c != u'&';
        }
        out.text.push_back(c);
        out.underlined.push_back(underline);
    }
    return out;
}

// Sets the characters of a line one after another at the face's own advances, except that a glyph
// moves further right where its ink would otherwise meet the last ink before it: two glyphs always
// keep a clear column between them (at small, narrowed and bold sizes the hinter fills a glyph's
// advance edge to edge, and "r" and "n" then read as "m", "c" and "k" as "dk"). A blank's advance
// counts from the last ink of the word before it, so the columns letters gain this way do not widen
// the gaps between words; those keep at least three clear columns, so a word never reads as run
// into the next ("Yourturn.") however narrow the blank.
class CPen {
public:
    explicit CPen(KtFontInstance& font) : m_font(font) {}

    // Places the next character: answers where its pen stands, and moves on by its advance.
    int Place(WCHAR c)
    {
        const CGlyph& glyph = m_font.Glyph(c);
        if (!glyph.Inked()) {
            if (m_inked && !m_blankSince)
                m_x = m_lastInk + 1;
            m_blankSince = true;
            const int at = m_x;
            m_x += glyph.advance;
            return at;
        }
        if (m_inked)
            m_x = std::max(m_x, m_lastInk + 1 + (m_blankSince ? 3 : 1) - glyph.inkLeft);
        const int at = m_x;
        m_lastInk = at + glyph.inkRight;
        m_inked = true;
        m_blankSince = false;
        m_x += glyph.advance;
        return at;
    }
    // Where the characters placed so far end: past their ink as well as their advance, since a bold
    // glyph may ink the column after its advance, and one set right after it by its extent (as
    // the rich text sets its glyphs one by one) would touch it.
    int End() const { return m_inked ? std::max(m_x, m_lastInk + 1) : m_x; }

private:
    KtFontInstance& m_font;
    int m_x = 0;
    int m_lastInk = 0;
    bool m_inked = false;
    bool m_blankSince = false;
};

int WidthOf(KtFontInstance& font, const std::u16string& text, std::size_t from, std::size_t to)
{
    CPen pen(font);
    for (std::size_t i = from; i < to; ++i)
        pen.Place(text[i]);
    return pen.End();
}

void PushLine(std::vector<CLine>& lines, KtFontInstance& font, const CPrefixedText& source, std::size_t from, std::size_t to)
{
    CLine line;
    line.text = source.text.substr(from, to - from);
    line.underlined.assign(source.underlined.begin() + static_cast<std::ptrdiff_t>(from),
                           source.underlined.begin() + static_cast<std::ptrdiff_t>(to));
    line.width = WidthOf(font, line.text, 0, line.text.size());
    lines.push_back(std::move(line));
}

// Word wrap of one paragraph (no line ends inside): greedy, breaking only at blanks; the blanks at
// a break are dropped; a word wider than the area keeps its own line.
void WrapParagraph(std::vector<CLine>& lines, KtFontInstance& font, const CPrefixedText& source, std::size_t from,
                   std::size_t to, int areaWidth)
{
    std::size_t lineStart = from;
    std::size_t lineEnd = from;  // End of the last word placed on the line.
    std::size_t i = from;
    bool placedAny = false;
    while (i < to) {
        std::size_t wordStart = i;
        while (wordStart < to && source.text[wordStart] == u' ')
            ++wordStart;
        if (wordStart >= to)
            break;
        std::size_t wordEnd = wordStart;
        while (wordEnd < to && source.text[wordEnd] != u' ')
            ++wordEnd;
        const int widthWithWord = WidthOf(font, source.text, lineStart, wordEnd);
        if (placedAny && widthWithWord > areaWidth) {
            PushLine(lines, font, source, lineStart, lineEnd);
            lineStart = wordStart;
        }
        lineEnd = wordEnd;
        placedAny = true;
        i = wordEnd;
    }
    if (placedAny)
        PushLine(lines, font, source, lineStart, lineEnd);
    else
        PushLine(lines, font, source, from, from);  // An empty paragraph is an empty line.
}

std::vector<CLine> LayOut(KtFontInstance& font, const CPrefixedText& source, UINT format, int areaWidth)
{
    std::vector<CLine> lines;
    const std::size_t length = source.text.size();
    if (format & DT_SINGLELINE) {
        CPrefixedText single;
        for (std::size_t i = 0; i < length; ++i) {
            if (source.text[i] == u'\r' || source.text[i] == u'\n')
                continue;
            single.text.push_back(source.text[i]);
            single.underlined.push_back(source.underlined[i]);
        }
        PushLine(lines, font, single, 0, single.text.size());
        return lines;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < length && source.text[end] != u'\r' && source.text[end] != u'\n')
            ++end;
        if (format & DT_WORDBREAK)
            WrapParagraph(lines, font, source, start, end, areaWidth);
        else
            PushLine(lines, font, source, start, end);
        if (end >= length)
            break;
        start = end + 1;
        if (source.text[end] == u'\r' && start < length && source.text[start] == u'\n')
            ++start;
        if (start >= length)
            break;  // A final line end starts no further line.
    }
    return lines;
}

struct CClip {
    int left;
    int top;
    int right;  // Exclusive.
    int bottom;
};

void PutPixel(KtGdiBitmap& bitmap, const CClip& clip, int x, int y, COLORREF colour)
{
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom)
        return;
    const int row = bitmap.bottomUp ? bitmap.height - 1 - y : y;
    BYTE* pixel = bitmap.bits.data() + static_cast<std::ptrdiff_t>(row) * bitmap.pitch + x * 3;
    pixel[0] = static_cast<BYTE>(colour >> 16);
    pixel[1] = static_cast<BYTE>(colour >> 8);
    pixel[2] = static_cast<BYTE>(colour);
}

void DrawLine(KtGdiBitmap& bitmap, const CClip& clip, KtFontInstance& font, const CLine& line, int x, int y,
              const KtDeviceContext& dc)
{
    const int cellHeight = font.CellHeight();
    if (dc.backgroundMode == OPAQUE)
        for (int row = 0; row < cellHeight; ++row)
            for (int column = 0; column < line.width; ++column)
                PutPixel(bitmap, clip, x + column, y + row, dc.backgroundColor);
    const int baseline = y + font.Ascent();
    CPen pen(font);
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        const int penX = x + pen.Place(line.text[i]);
        const CGlyph& glyph = font.Glyph(line.text[i]);
        for (int row = 0; row < glyph.rows; ++row)
            for (int column = 0; column < glyph.width; ++column)
                if (glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)] != 0)
                    PutPixel(bitmap, clip, penX + glyph.left + column, baseline - glyph.top + row, dc.textColor);
        if (font.underline || line.underlined[i])
            for (int column = penX; column < x + pen.End(); ++column)
                PutPixel(bitmap, clip, column, baseline + 1, dc.textColor);
    }
}

}  // namespace

HFONT KtStockSystemFont()
{
    static KtGdiFont* s_font = [] {
        LOGFONTW logFont;
        logFont.lfHeight = kDefaultCellHeight;
        logFont.lfWeight = FW_NORMAL;
        auto* font = new KtGdiFont;
        font->stock = true;
        std::lock_guard lock(CFontLibrary::Instance().Mutex());
        font->instance = SharedInstance(logFont);
        return font;
    }();
    return s_font;
}

bool KtSystemFontsCanShow(char16_t character)
{
    if (character < 0x20 || character == 0x7F || (character >= 0xD800 && character <= 0xDFFF))
        return false;
    KtFontInstance& font = *KtStockSystemFont()->instance;
    const CSizedFace* face = font.Face();
    if (face == nullptr)
        return true;
    if (face->Has(character))
        return true;
    const CSizedFace* other = font.Fallback();
    return other != nullptr && other->Has(character);
}

HFONT CreateFontIndirectW(const LOGFONTW* logFont)
{
    if (logFont == nullptr)
        return nullptr;
    auto* font = new KtGdiFont;
    std::lock_guard lock(CFontLibrary::Instance().Mutex());
    font->instance = SharedInstance(*logFont);
    return font;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format)
{
    if (dc == nullptr || rect == nullptr)
        return 0;
    KtFontInstance& font = InstanceOf(dc);
    std::lock_guard lock(CFontLibrary::Instance().Mutex());
    if (text == nullptr)
        count = 0;
    else if (count < 0)
        for (count = 0; text[count] != 0; ++count) {
        }
    const CPrefixedText prefixed = ApplyPrefixes(text, count, (format & DT_NOPREFIX) == 0);
    const int areaWidth = rect->right - rect->left;
    const int areaHeight = rect->bottom - rect->top;
    const std::vector<CLine> lines = LayOut(font, prefixed, format, areaWidth);
    const int cellHeight = font.CellHeight();
    const int textHeight = static_cast<int>(lines.size()) * cellHeight;

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const CLine& line : lines)
            widest = std::max(widest, line.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            y = rect->bottom - cellHeight;
        else if (format & DT_VCENTER)
            y = rect->top + (areaHeight - cellHeight) / 2;
    }
    if (dc->bitmap == nullptr || dc->screen)
        return textHeight;
    KtGdiBitmap& bitmap = *dc->bitmap;
    CClip clip{0, 0, bitmap.width, bitmap.height};
    if ((format & DT_NOCLIP) == 0) {
        clip.left = std::max(clip.left, static_cast<int>(rect->left));
        clip.top = std::max(clip.top, static_cast<int>(rect->top));
        clip.right = std::min(clip.right, static_cast<int>(rect->right));
        clip.bottom = std::min(clip.bottom, static_cast<int>(rect->bottom));
    }
    for (const CLine& line : lines) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (areaWidth - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        DrawLine(bitmap, clip, font, line, x, y, *dc);
        y += cellHeight;
    }
    return textHeight;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents, SIZE* size)
{
    if (dc == nullptr || (text == nullptr && count > 0) || count < 0)
        return FALSE;
    KtFontInstance& font = InstanceOf(dc);
    std::lock_guard lock(CFontLibrary::Instance().Mutex());
    if (font.Face() == nullptr)
        return FALSE;
    int width = 0;
    int fitting = 0;
    CPen pen(font);
    for (int i = 0; i < count; ++i) {
        pen.Place(text[i]);
        width = pen.End();
        if (extents != nullptr)
            extents[i] = width;
        if (width <= maxExtent)
            fitting = i + 1;
    }
    if (fit != nullptr)
        *fit = fitting;
    if (size != nullptr) {
        size->cx = width;
        size->cy = font.CellHeight();
    }
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
    return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
    if (dc == nullptr || metrics == nullptr)
        return FALSE;
    KtFontInstance& font = InstanceOf(dc);
    std::lock_guard lock(CFontLibrary::Instance().Mutex());
    const CSizedFace* face = font.Face();
    if (face == nullptr)
        return FALSE;
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = face->CellHeight();
    metrics->tmAscent = face->Ascent();
    metrics->tmDescent = face->CellHeight() - face->Ascent();
    metrics->tmAveCharWidth = face->AverageWidth();
    metrics->tmMaxCharWidth = face->AverageWidth() * 2;
    metrics->tmWeight = FW_NORMAL;
    metrics->tmUnderlined = font.underline ? 1 : 0;
    return TRUE;
}
