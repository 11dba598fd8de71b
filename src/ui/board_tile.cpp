#include "ui/board_tile.h"

#include <algorithm>
#include <utility>

#include <QPainter>
#include <QPainterPath>

namespace zubrelt {
namespace {

// From the tile's edge to what it shows; the selection's frame lies in it,
// clear of the photo.
constexpr int kPad = 6;
constexpr int kFrame = 3;
// Between the photo and the texts, and between the texts and the strip.
constexpr int kGap = 6;
// A tile smaller than this cannot be read: the board scrolls instead. One
// larger than this shows the photo no better.
constexpr QSize kMinTile(230, 150);
constexpr QSize kMaxTile(440, 320);

const QColor kTilePaper(0xFF, 0xFF, 0xFF);
const QColor kTileBorder(0xC8, 0xC8, 0xC8);
const QColor kSelectedFrame(0x1E, 0x64, 0xD2);
// Behind the label's strip: the strip's own paper shows against it.
const QColor kStripBackground(0xE4, 0xE4, 0xE4);
const QColor kTextInk(0x00, 0x00, 0x00);
// A flag is worth a look, but only a photo without a student waits for the
// clerk: never red.
const QColor kFlagInk(0x8A, 0x52, 0x00);
const QColor kLeftOutInk(0x80, 0x80, 0x80);
const QColor kBadgeInk(0xFF, 0xFF, 0xFF);

// A frame of `width` pixels just inside `r`.
void FillFrame(QPainter& p, const QRect& r, int width, const QColor& colour) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
  p.fillRect(QRect(r.left(), r.bottom() + 1 - width, r.width(), width), colour);
  p.fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
  p.fillRect(QRect(r.right() + 1 - width, r.top(), width, r.height()), colour);
}

QFont BadgeFont(const QPainter& p) {
  QFont bold = p.font();
  bold.setBold(true);
  return bold;
}

int BadgeWidth(const QPainter& p, PhotoState state) {
  return QFontMetrics(BadgeFont(p)).horizontalAdvance(PhotoStateText(state)) + 10;
}

// The state's word on its colour, at the left of `line`.
void DrawBadge(QPainter& p, const QRect& line, PhotoState state) {
  const QString word = PhotoStateText(state);
  const QFont bold = BadgeFont(p);
  const QRect badge(line.left(), line.top(), BadgeWidth(p, state), line.height());
  QPainterPath shape;
  shape.addRoundedRect(QRectF(badge), 4, 4);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(shape, StateColour(state));
  p.restore();
  p.save();
  p.setFont(bold);
  p.setPen(kBadgeInk);
  p.drawText(badge, Qt::AlignCenter, word);
  p.restore();
}

// The tile's lines in `box`: the place with the state's word beside it,
// then the student, why and the flags; what does not fit goes on the last
// line, cut short.
void DrawLines(QPainter& p, const QRect& box, const QStringList& lines, int flagsFrom,
               PhotoState state) {
  const QFontMetrics metrics(p.font());
  const int step = metrics.height() + 2;
  const auto lineAt = [&](int k) {
    return QRect(box.left(), box.top() + k * step, box.width(), metrics.height());
  };
  // The word beside the place when both fit on a line, else under it.
  const int placeWidth = metrics.horizontalAdvance(lines.value(0)) + 8;
  const bool badgeBeside = placeWidth + BadgeWidth(p, state) <= box.width();
  QRect badge = lineAt(badgeBeside ? 0 : 1);
  if (badgeBeside) badge.setLeft(badge.left() + placeWidth);
  DrawBadge(p, badge, state);
  const int first = badgeBeside ? 0 : 1;  // lines taken before the texts' second
  const int fit = std::max(1, box.height() / step - first);
  const bool leftOut = state == PhotoState::LeftOut;
  for (int k = 0; k < lines.size() && k < fit; ++k) {
    QString text = lines[k];
    if (k == fit - 1 && lines.size() > fit) text = lines.mid(k).join(QStringLiteral("，"));
    const QRect line = lineAt(k == 0 ? 0 : k + first);
    QColor ink = leftOut ? kLeftOutInk : (k >= flagsFrom ? kFlagInk : kTextInk);
    // The saved mark among the flags is the state's own word.
    if (lines[k] == PhotoStateText(PhotoState::Saved)) ink = StateColour(PhotoState::Saved);
    p.setPen(ink);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(text, Qt::ElideRight, line.width()));
  }
}

}  // namespace

TileLayout TileLayoutOf(QSize tile) {
  const QRect content = QRect(QPoint(0, 0), tile).adjusted(kPad, kPad, -kPad, -kPad);
  TileLayout layout;
  const int photoWidth = std::min(content.height() * 3 / 4, content.width() * 9 / 20);
  layout.photo = QRect(content.topLeft(), QSize(std::max(1, photoWidth), content.height()));
  const int left = layout.photo.right() + 1 + kGap;
  const int width = std::max(1, content.right() + 1 - left);
  // A label is a line, several times wider than tall: a taller box would
  // only take the texts' room.
  const int stripHeight = std::clamp(std::min(content.height() * 9 / 20, width / 3), 24, 120);
  layout.strip = QRect(left, content.bottom() + 1 - stripHeight, width, stripHeight);
  layout.text =
      QRect(left, content.top(), width, std::max(1, layout.strip.top() - kGap - content.top()));
  return layout;
}

QSize TileSizeFor(QSize room, int rows, int columns) {
  const int across = room.width() / std::max(1, columns);
  const int down = room.height() / std::max(1, rows);
  return {std::clamp(across, kMinTile.width(), kMaxTile.width()),
          std::clamp(down, kMinTile.height(), kMaxTile.height())};
}

QPixmap FittedPixmap(const QImage& picture, QSize box) {
  if (picture.isNull() || box.isEmpty()) return {};
  const QSize size = picture.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  return QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QColor StateColour(PhotoState state) {
  switch (state) {
    case PhotoState::PairedByLabel:
      return {0x1A, 0x4E, 0x8C};
    case PhotoState::PairedByOrder:
      return {0x00, 0x6B, 0x75};
    case PhotoState::PairedByHand:
      return {0x5E, 0x3A, 0x9E};
    case PhotoState::PairedByForm:
      return {0x2E, 0x5E, 0x2E};
    case PhotoState::LeftOut:
      return {0x80, 0x80, 0x80};
    case PhotoState::NeedsClerk:
      return {0xC0, 0x00, 0x00};
    case PhotoState::Saved:
      return {0x00, 0x70, 0x20};
  }
  return {0, 0, 0};
}

void BoardTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QPainter& p = *painter;
  p.save();
  const QRect tile = option.rect;
  const QRect paper = tile.adjusted(1, 1, -1, -1);
  p.fillRect(paper, kTilePaper);
  if (option.state & QStyle::State_Selected) {
    FillFrame(p, paper, kFrame, kSelectedFrame);
  } else {
    FillFrame(p, paper, 1, kTileBorder);
  }
  TileLayout layout = TileLayoutOf(tile.size());
  layout.photo.translate(tile.topLeft());
  layout.text.translate(tile.topLeft());
  layout.strip.translate(tile.topLeft());

  const QPixmap photo = index.data(kTilePhotoRole).value<QPixmap>();
  if (!photo.isNull()) {
    p.drawPixmap(layout.photo.left() + (layout.photo.width() - photo.width()) / 2,
                 layout.photo.top() + (layout.photo.height() - photo.height()) / 2, photo);
  }
  p.fillRect(layout.strip, kStripBackground);
  const QPixmap strip = index.data(kTileStripRole).value<QPixmap>();
  if (!strip.isNull()) {
    p.drawPixmap(layout.strip.left() + (layout.strip.width() - strip.width()) / 2,
                 layout.strip.top() + (layout.strip.height() - strip.height()) / 2, strip);
  }

  p.setFont(option.font);
  const auto state = static_cast<PhotoState>(index.data(kTileStateRole).toInt());
  DrawLines(p, layout.text, index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n')),
            index.data(kTileFlagsFromRole).toInt(), state);
  p.restore();
}

QSize BoardTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return tile_;
}

BoardTileList::BoardTileList(QWidget* parent) : QListWidget(parent) {}

void BoardTileList::SetPlaces(std::vector<QPoint> places) {
  places_ = std::move(places);
  PutInPlaces();
}

void BoardTileList::doItemsLayout() {
  QListWidget::doItemsLayout();
  PutInPlaces();
}

void BoardTileList::PutInPlaces() {
  const int n = std::min(count(), static_cast<int>(places_.size()));
  QRect contents;
  for (int row = 0; row < n; ++row) {
    const QPoint place = places_[static_cast<std::size_t>(row)];
    setPositionForIndex(place, model()->index(row, 0));
    contents |= QRect(place, gridSize());
  }
  // Only as large as the tiles in their places: the view keeps what its own
  // layout took before, which would scroll a sheet that fits.
  if (n > 0) {
    resizeContents(contents.right() + 1, contents.bottom() + 1);
    updateGeometries();
  }
}

}  // namespace zubrelt
