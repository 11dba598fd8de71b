#pragma once

// Telling the number apart from a Chinese name printed beside it.

#include <optional>

#include <opencv2/core.hpp>

#include "modules/label_reader/band.h"

namespace zubrelt::labels {

// Narrows the band to the number when a name stands beside it: the run of
// words on one side of the line's widest gap, apart from the rest by a
// space or more, when the other side holds a glyph reaching beyond the
// number's rows. Those rows are the lowest word's as wide as several
// characters or, where the number falls into words narrower than that (the
// wide gaps round a 1), the rows of all its words, against which a glyph
// must reach 3 px beyond. Chinese glyphs fill the em, reaching above the
// digits' tops and below their baseline, and read with the number's
// alphabet would only spoil it; a flat glyph (一) goes with the name beside
// it. The band is left whole when no such run stands clear of the rest,
// and the whole line is then read and judged as a whole.
// A name told from the number by the gap alone, reaching beyond the
// number's rows no more than a word of digits may (round digits, a line
// left a little turned), is given to be checked: if it reads as digits, the
// band was a number alone and is read whole.
// `marks` is 1 wherever the strip is darker than paper, however lightly.
struct NumberPart {
  Band number;
  std::optional<Band> checkName;
};
NumberPart KeepNumberPart(const cv::Mat& marks, const Band& band);

// Widens the band, found by its ink, to every mark of its strokes next to
// it: thin strokes (a Ming face's hairlines at 150 dpi) are lighter than
// ink, and a digit cut at the band's edge would be read as another.
void TakeInThinStrokes(const cv::Mat& marks, Band& band);

}  // namespace zubrelt::labels
