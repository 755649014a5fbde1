// A line of text set glyph by glyph, so that no two letters of a drawn caption ever touch.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace skinpack {

struct STextLine {
    std::vector<cairo_glyph_t> glyphs;  // x from the line's start, on the baseline (y 0)
    double advance = 0;                 // where the pen ends
    int inkFirst = 0;                   // the first and last columns inked, from the line's start;
    int inkLast = -1;                   // none when inkLast < inkFirst
};

// Sets the text in the font currently selected on the context (whose transform must be a plain
// whole-pixel translation) at the face's own advances, except that a letter moves right where its
// ink would meet the ink before it: two letters always keep a clear column between them, which at
// small bold sizes the face's advances alone do not ("rn" reads as "m"). A column is clear where
// everything drawn there stays below the opacity a keyed picture turns see-through at. A blank's
// advance counts from the last ink of the word before it, and a word gap keeps at least three
// clear columns, one more than twice the widest gap between two letters of the line and one more
// than the blank's advance, so words never read as run together however narrow the blank. With a shadow, each letter's shadow one pixel down
// and to the right counts as part of its ink.
STextLine LayOutTextLine(cairo_t* cr, const std::string& text, bool shadow = false);

}  // namespace skinpack
