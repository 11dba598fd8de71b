/*
 * Draws the program's icon from a character map held in the code. Each character is translated to
 * a palette index, the indexes fill an 8-bit image, and that image becomes the icon's single
 * pixmap. The letters, the switch and the colour table must agree, so a new colour needs a change
 * in all three.
 */
#include "ui/app_icon.h"

#include <QImage>
#include <QPixmap>

namespace zubrelt {

// Builds a new icon at each call. QPixmap needs a running QGuiApplication, so call this only after
// the application object has been made.
QIcon AppIcon() {
  // Indexes into the 16-colour table below, one character a pixel.
  static const char* const kRows[32] = {
      "................................", "................................",
      "..bbbbbbbbbbbbbbbbbbbbbbbbbbbb..", "..b..........................b..",
      "..b..llllllllllllllllllllll..b..", "..b..llllllllhhhhhhllllllll..b..",
      "..b..llllllhhhhhhhhhhllllll..b..", "..b..lllllhhhhhhhhhhhhlllll..b..",
      "..b..lllllhhhhhhhhhhhhlllll..b..", "..b..lllllhssssssssssshlllll.b..",
      "..b..lllllsssssssssssslllll..b..", "..b..lllllsseessssseessllll..b..",
      "..b..lllllsseessssseessllll..b..", "..b..llllllsssssssssssllll...b..",
      "..b..llllllssssnnsssssllll...b..", "..b..llllllsssssssssssllll...b..",
      "..b..lllllllsssmmmsssllllll..b..", "..b..llllllllsssssssllllllll.b..",
      "..b..lllllllllssssslllllllll.b..", "..b..llllllllllsssllllllllll.b..",
      "..b..lllllrrrrrsssrrrrrllll..b..", "..b..lllrrrrrrrrrrrrrrrrrll..b..",
      "..b..llrrrrrrrrrrrrrrrrrrrl..b..", "..b..lrrrrrrrrrrrrrrrrrrrrr..b..",
      "..b..rrrrrrrrrrrrrrrrrrrrrr..b..", "..b..rrrrrrrrrrrrrrrrrrrrrr..b..",
      "..b..rrrrrrrrrrrrrrrrrrrrrr..b..", "..b..........................b..",
      "..bbbbbbbbbbbbbbbbbbbbbbbbbbbb..", "................................",
      "................................", "................................"};
  QImage image(32, 32, QImage::Format_Indexed8);
  // Every entry starts out transparent, so index 0, the background, needs no line of its own;
  // entries 9 to 15 stay transparent too.
  QVector<QRgb> table(16, qRgba(0, 0, 0, 0));
  table[1] = qRgb(0, 0, 255);      // b: the crop frame, the tool's blue
  table[2] = qRgb(128, 176, 232);  // l: photo background
  table[3] = qRgb(32, 24, 16);     // h: hair
  table[4] = qRgb(240, 200, 168);  // s: skin
  table[5] = qRgb(16, 16, 16);     // e: eyes
  table[6] = qRgb(200, 150, 120);  // n: nose
  table[7] = qRgb(176, 48, 48);    // m: mouth
  table[8] = qRgb(208, 40, 40);    // r: shirt
  // Must come before the pixels are set: setPixel on an indexed image refuses an index that its
  // colour table does not have.
  image.setColorTable(table);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      int index = 0;
      // The row is y and the column x, so each string must keep its 32 characters or this reads
      // past its end. For example, kRows[2][2] is 'b', which gives index 1 and a blue pixel; a '.'
      // falls to the default and stays transparent.
      switch (kRows[y][x]) {
        case 'b':
          index = 1;
          break;
        case 'l':
          index = 2;
          break;
        case 'h':
          index = 3;
          break;
        case 's':
          index = 4;
          break;
        case 'e':
          index = 5;
          break;
        case 'n':
          index = 6;
          break;
        case 'm':
          index = 7;
          break;
        case 'r':
          index = 8;
          break;
        default:
          index = 0;
          break;
      }
      // In this format the value passed is an index into the table, not a colour.
      image.setPixel(x, y, static_cast<uint>(index));
    }
  }
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace zubrelt
