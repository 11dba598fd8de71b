#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

#include "session/board/photo_state.h"

namespace zubrelt {

// A photo of the board as a tile: the photo as it would be saved; under it,
// the label as the sheet has it, cut from the sheet where the label reader
// looked; beside it its place, student, what was read and its flags; and
// its state, a word on a colour, red only while it waits for the clerk. The
// selected tile is framed, its photo untouched, so its backdrop's colour can
// be judged. The pictures are made at the size they are drawn at, so the
// photo's pixels on the screen are the photo's.

// What a tile is drawn from, set on the list's item beside its text (one
// line a part: place, student, why, then the flags) and its icon.
enum BoardTileRole {
  kTilePhotoRole = Qt::UserRole + 1,  // QPixmap: the photo at its drawn size
  kTileStripRole,                     // QPixmap: the label's strip at its drawn size, or null
  kTileStateRole,                     // int: the PhotoState
  kTileFlagsFromRole,                 // int: the text's lines from this one on are flags
};

// Where a tile's parts lie in a tile of `tile` at (0, 0).
struct TileLayout {
  QRect photo;  // the box the photo is fitted into, at its top left
  QRect text;   // right of the photo
  QRect strip;  // under both, the tile's whole width
};
TileLayout TileLayoutOf(QSize tile);

// The tiles' size when a grid of `rows` by `columns` is to fill `room`:
// no larger than a photo needs, nor smaller than a tile can be read at
// (the board then scrolls).
QSize TileSizeFor(QSize room, int rows, int columns);

// `picture` scaled, up or down, to the largest size that fits `box` and
// keeps its shape; null for a null picture.
QPixmap FittedPixmap(const QImage& picture, QSize box);

// The colour of a state's word.
QColor StateColour(PhotoState state);

// Draws the tiles of the board's list.
class BoardTileDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void SetTileSize(QSize tile) { tile_ = tile; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QSize tile_{240, 160};
};

// The board's list, its tiles laid out where the sheet has its photos: the
// view lays its items out again whenever it likes (a new grid, a new font),
// and each time they go back to their places.
class BoardTileList : public QListWidget {
  Q_OBJECT

 public:
  explicit BoardTileList(QWidget* parent);

  // Each item's top left, in the list's contents.
  void SetPlaces(std::vector<QPoint> places);
  void doItemsLayout() override;

 private:
  void PutInPlaces();

  std::vector<QPoint> places_;
};

}  // namespace zubrelt
