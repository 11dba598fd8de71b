#pragma once

// Whether what Tesseract read of a line is the whole of it, in print.

#include <vector>

#include <QString>

#include <opencv2/core.hpp>

#include "imaging/contracts/label_read.h"
#include "modules/label_reader/binarise.h"

namespace zubrelt::labels {

// One character as Tesseract read it, in the prepared line's pixels.
struct Glyph {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// A run of characters of the alphabet that Tesseract read as one word.
struct Word {
  QString text;
  double confidence = 100;  // the lowest of its characters'
  std::vector<Glyph> glyphs;
};

// The words read, a space between them, with the lowest confidence of any
// of their characters; Unreadable, with its reason, when nothing was read,
// some ink was left out, a character stands taller than the rest or the
// line is not as wide as its characters, or when the characters stand
// unevenly, as a hand writes them and print never does.
LabelRead NumberOf(const PreparedLine& line, const std::vector<Word>& words);

// Whether the words read are the whole line in the alphabet's characters:
// something read, every stroke in a character, the characters of one
// height and the line as wide as they are many.
bool WholeLineRead(const PreparedLine& line, const std::vector<Word>& words);

// How unevenly the characters stand, measured on the line's pieces of ink
// (runs of inked columns), each measure a share of their median height: how
// far their tops and bottoms stray from straight lines, how much their
// heights differ, and, when each piece is one character, how differently
// two pieces read as the same character stand.
struct Unevenness {
  double lines = 0;
  double heights = 0;
  double twins = 0;   // between two pieces read as the same character
  int twinPairs = 0;  // pairs of pieces read as the same character, each one
  int pieces = 0;     // runs of inked columns, specks left out
};
Unevenness UnevennessOf(const PreparedLine& line, const std::vector<Word>& words);

}  // namespace zubrelt::labels
