#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "imaging/jpeg_codec.h"
#include "modules/photo_finder/head_finder.h"
#include "session/board/photo_state.h"
#include "session/board/sheet_board.h"
#include "session/loaders/label_reader_module.h"
#include "session/loaders/photo_finder_module.h"
#include "support/photo_sheet.h"
#include "ui/board_tile.h"
#include "ui/board_window.h"
#include "ui/window_fixture.h"

// The board's tiles on an A4 sheet of twenty prints at 150 dpi, four columns
// of five: each tile shows the sheet's pixels of the label's strip beside
// what was read, the board opens on the first photo that waits for the
// clerk and F3 goes on to the next, the state's word and colour follow what
// the clerk does, the selection frames the tile and leaves the photo's
// pixels alone, the tiles lie in the sheet's columns, and the whole sheet
// fits a 1280 x 1024 screen.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kColumns = 4;
constexpr int kRows = 5;
const QRect kScreen(0, 0, 1280, 1024);

QString NumberOf(int i) { return QStringLiteral("2025%1").arg(i + 1, 4, 10, QLatin1Char('0')); }

// Prints of one inch by 1.4 at 150 dpi, in the sheet's grid.
FoundPhoto PrintAt(int row, int column) {
  return Tilted(200 + column * 280, 200 + row * 320, 150, 207, 0);
}

// What the reader looked at under print `i`: most a printed label's line,
// one a small label, one a handwritten number's (8 digits of 5 x 7 mm with
// their paper round them), as wide and tall as the sheet has them.
PixelRect StripUnder(const FoundPhoto& print, int i) {
  const int x = static_cast<int>(print.Centre.X), y = static_cast<int>(print.Centre.Y + 115);
  if (i == 5) return {x - 45, y, x + 45, y + 20};
  if (i == 13) return {x - 127, y, x + 127, y + 59};
  return {x - 100, y, x + 100, y + 35};
}

// Every label read but the sixth's and the fourteenth's, which are there
// but unread, and the eighteenth's, which is not there at all.
std::vector<FoundPhoto> readerPrints;
std::vector<LabelRead> TheSheetsLabels(const QImage&, const std::vector<FoundPhoto>& photos,
                                       const QString&) {
  std::vector<LabelRead> reads;
  for (std::size_t k = 0; k < photos.size(); ++k) {
    const int i = static_cast<int>(k);
    if (i == 17) {
      reads.push_back({});
      continue;
    }
    const bool unread = i == 5 || i == 13;
    reads.push_back({.state = unread ? LabelRead::State::Unreadable : LabelRead::State::Read,
                     .text = unread ? QString() : NumberOf(i),
                     .confidence = unread ? 0.0 : 95.0,
                     .strip = StripUnder(photos[k], i)});
  }
  return reads;
}

HeadMeasure NoHead(const QImage&) { return {}; }

// The pixels the board's window shows in `area` of `of`.
QImage Shown(BoardWindow& window, const QWidget* of, const QRect& area) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const QPoint at = of->mapTo(&window, area.topLeft());
  return window.screen()
      ->grabWindow(window.winId(), at.x(), at.y(), area.width(), area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB888);
}

QImage Rgb(const QImage& picture) { return picture.convertToFormat(QImage::Format_RGB888); }

// `picture`'s place when drawn centred in `box`.
QRect CentredIn(const QRect& box, QSize picture) {
  return {box.left() + (box.width() - picture.width()) / 2,
          box.top() + (box.height() - picture.height()) / 2, picture.width(), picture.height()};
}

int PixelsOf(const QImage& picture, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += picture.pixelColor(x, y) == colour;
  }
  return count;
}

class BoardTilesTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseLinkedLabelReader(&TheSheetsLabels);
    UseLinkedHeadMeasurer(&NoHead);
  }
  void TearDown() override {
    window_.reset();
    UseLinkedLabelReader(nullptr);
    UseLinkedHeadMeasurer(&MeasureHead);
  }

  // The board on the sheet with these prints, fitted to a 1280 x 1024 screen.
  void Open(std::vector<FoundPhoto> prints) {
    QString list = QStringLiteral("[student]\n");
    for (int i = 0; i < 20; ++i) list += NumberOf(i) + QStringLiteral(" 学生=\n");
    form_ = StartStudentMode(sheet_, list + QStringLiteral("[xppath]\npathx=") + PhotoDir() +
                                         QStringLiteral("\n[position]\nxhrightlenx=8\n"));
    form_->Session().SetFoundPhotos(prints);
    board_ = form_->Session().OpenBoard();
    ASSERT_TRUE(board_);
    window_ = std::make_unique<BoardWindow>(*board_, *form_);
    window_->FitTo(kScreen);
    window_->show();
    window_->numberField->setFocus();
  }
  void OpenWholeSheet() {
    std::vector<FoundPhoto> prints;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) prints.push_back(PrintAt(row, column));
    }
    Open(prints);
  }

  QListWidget& List() const { return *window_->photoList; }
  QRect Tile(int i) const { return List().visualItemRect(List().item(i)); }
  // A part of tile `i`, in the list's viewport.
  QRect PartOf(int i, QRect TileLayout::*part) const {
    const QRect tile = Tile(i);
    return (TileLayoutOf(tile.size()).*part).translated(tile.topLeft());
  }
  QImage ShownInList(const QRect& area) { return Shown(*window_, List().viewport(), area); }
  PhotoState State(int i) const { return board_->State(static_cast<std::size_t>(i)); }
  int Current() const { return List().currentRow(); }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_->numberField, key, modifiers);
  }
  void Type(const QString& number) {
    QTest::keyClicks(window_->numberField, number);
    Press(Qt::Key_Return);
  }
  // The photo as tile `i` draws it.
  QImage PhotoOnTile(int i) {
    const QImage photo = DecodeJpeg(board_->Photo(static_cast<std::size_t>(i)).jpeg);
    const QRect box = PartOf(i, &TileLayout::photo);
    const QSize size = photo.size().scaled(box.size(), Qt::KeepAspectRatio);
    return ShownInList(CentredIn(box, size));
  }

  const QImage sheet_ = MakeTestPicture(1240, 1754, 7).convertToFormat(QImage::Format_RGB888);
  std::unique_ptr<WindowUnderTest> form_;
  std::unique_ptr<SheetBoard> board_;
  std::unique_ptr<BoardWindow> window_;
};

TEST_F(BoardTilesTest, EachTileShowsTheSheetsPixelsWhereTheReaderLookedLargeEnoughToRead) {
  OpenWholeSheet();
  for (const int i : {0, 5, 13}) {
    SCOPED_TRACE(i);
    const PixelRect r = StripUnder(PrintAt(i / kColumns, i % kColumns), i);
    const QImage cut =
        sheet_.copy(r.Left, r.Top, static_cast<int>(r.Width()), static_cast<int>(r.Height()));
    EXPECT_EQ(Rgb(board_->Photo(static_cast<std::size_t>(i)).labelStrip), cut);
    // On the tile: that cut, fitted to the strip's box, pixel for pixel.
    const QRect box = PartOf(i, &TileLayout::strip);
    const QImage drawn = Rgb(FittedPixmap(cut, box.size()).toImage());
    EXPECT_EQ(ShownInList(CentredIn(box, drawn.size())), drawn);
    // A handwritten number at 150 dpi (its digits 41 of the strip's 59
    // rows) keeps its digits at least 24 pixels tall; a small label is
    // drawn larger than the sheet has it.
    if (i == 13) {
      EXPECT_GE(drawn.height() * 41 / 59, 24);
    }
    if (i == 5) {
      EXPECT_GT(drawn.height(), cut.height());
    }
  }
  // No label, nothing shown in its place.
  EXPECT_TRUE(board_->Photo(17).labelStrip.isNull());
  EXPECT_TRUE(List().item(17)->data(kTileStripRole).value<QPixmap>().isNull());
}

TEST_F(BoardTilesTest, OpensOnTheFirstPhotoWaitingForTheClerkAndF3GoesRoundToTheNext) {
  OpenWholeSheet();
  EXPECT_EQ(Current(), 5);
  Press(Qt::Key_F3);
  EXPECT_EQ(Current(), 13);
  Press(Qt::Key_F3);
  EXPECT_EQ(Current(), 5);
  Press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Current(), 13);
  // From wherever the clerk is.
  Press(Qt::Key_Home);
  Press(Qt::Key_F3);
  EXPECT_EQ(Current(), 5);
  EXPECT_TRUE(window_->numberField->text().isEmpty());

  // The unread labels' students typed: the sixth's was the unlabelled
  // eighteenth's by list order, which now waits for the clerk in its turn.
  EXPECT_EQ(State(17), PhotoState::PairedByOrder);
  Type(NumberOf(5));
  Press(Qt::Key_F3);
  EXPECT_EQ(Current(), 13);
  Type(NumberOf(13));
  Press(Qt::Key_F3);
  EXPECT_EQ(Current(), 17);
  Press(Qt::Key_Delete);
  Press(Qt::Key_F3);
  EXPECT_EQ(Current(), 17);
  EXPECT_EQ(window_->statusLabel->text(), U("没有待配对的相片。"));
}

TEST_F(BoardTilesTest, EachTilesStateChangesWhenTheClerkActsRedOnlyWhileItWaitsForTheClerk) {
  OpenWholeSheet();
  const QColor red = StateColour(PhotoState::NeedsClerk);
  const auto expectRedOnlyOn = [&](std::vector<int> waiting) {
    for (int i = 0; i < kRows * kColumns; ++i) {
      SCOPED_TRACE(i);
      const bool waits = std::find(waiting.begin(), waiting.end(), i) != waiting.end();
      EXPECT_EQ(State(i) == PhotoState::NeedsClerk, waits);
      EXPECT_EQ(PixelsOf(ShownInList(PartOf(i, &TileLayout::text)), red) > 0, waits);
    }
  };
  EXPECT_EQ(State(0), PhotoState::PairedByLabel);
  EXPECT_EQ(State(17), PhotoState::PairedByOrder);
  expectRedOnlyOn({5, 13});

  // Paired by hand, the label still told unread; the student taken from
  // the eighteenth, whose tile says so at once.
  Type(NumberOf(5));
  EXPECT_EQ(State(5), PhotoState::PairedByHand);
  EXPECT_TRUE(List().item(5)->text().contains(U("标签读不清")));
  expectRedOnlyOn({13, 17});
  Press(Qt::Key_F3);
  Press(Qt::Key_Delete);
  EXPECT_EQ(State(13), PhotoState::LeftOut);
  expectRedOnlyOn({17});

  Press(Qt::Key_Return);  // saves every photo that is paired and in, off the event loop
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->Board().Writing(); }, 10000));
  EXPECT_EQ(State(5), PhotoState::Saved);
  EXPECT_EQ(State(0), PhotoState::Saved);
  EXPECT_EQ(State(13), PhotoState::LeftOut);
  expectRedOnlyOn({17});
  const QColor green = StateColour(PhotoState::Saved);
  EXPECT_GT(PixelsOf(ShownInList(PartOf(5, &TileLayout::text)), green), 0);
  EXPECT_EQ(PixelsOf(ShownInList(PartOf(13, &TileLayout::text)), green), 0);
}

TEST_F(BoardTilesTest, TheSelectionFramesTheTileAndLeavesThePhotosPixelsAsTheyAre) {
  OpenWholeSheet();
  ASSERT_EQ(Current(), 5);
  const QImage selected = PhotoOnTile(5);
  const QImage tileSelected = ShownInList(Tile(5));
  // The photo as it would be saved, scaled to the tile, nothing over it.
  const QImage photo = DecodeJpeg(board_->Photo(5).jpeg);
  EXPECT_EQ(selected, Rgb(FittedPixmap(photo, PartOf(5, &TileLayout::photo).size()).toImage()));
  Press(Qt::Key_Right);
  ASSERT_EQ(Current(), 6);
  EXPECT_EQ(PhotoOnTile(5), selected);
  // What tells the selection lies round the photo.
  const QImage tileNot = ShownInList(Tile(5));
  const QRect photoBox =
      CentredIn(PartOf(5, &TileLayout::photo), selected.size()).translated(-Tile(5).topLeft());
  int differing = 0;
  for (int y = 0; y < tileNot.height(); ++y) {
    for (int x = 0; x < tileNot.width(); ++x) {
      if (tileNot.pixel(x, y) == tileSelected.pixel(x, y)) continue;
      ++differing;
      EXPECT_FALSE(photoBox.contains(x, y)) << x << ", " << y;
    }
  }
  EXPECT_GT(differing, 2 * (Tile(5).width() + Tile(5).height()));
}

TEST_F(BoardTilesTest, TheTilesLieInTheSheetsColumnsAPlaceItLeavesEmptyStaysEmpty) {
  std::vector<FoundPhoto> prints;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      if (row != 1 || column != 2) prints.push_back(PrintAt(row, column));
    }
  }
  Open(prints);
  ASSERT_EQ(List().count(), 19);
  const QSize tile = Tile(0).size();
  for (int i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    // The seventh print lies in the fourth column, past the empty place.
    const int place = i < 6 ? i : i + 1;
    EXPECT_EQ(Tile(i).topLeft() - Tile(0).topLeft(),
              QPoint(place % kColumns * tile.width(), place / kColumns * tile.height()));
  }
  // The arrows step over the empty place.
  Press(Qt::Key_Home);
  Press(Qt::Key_Right);
  Press(Qt::Key_Right);
  ASSERT_EQ(Current(), 2);
  Press(Qt::Key_Down);
  EXPECT_EQ(Current(), 9);
  Press(Qt::Key_Up);
  EXPECT_EQ(Current(), 2);
}

TEST_F(BoardTilesTest, AWholeSheetOfTwentyFitsA1280By1024ScreenWithoutScrolling) {
  OpenWholeSheet();
  QCoreApplication::processEvents();
  EXPECT_LE(window_->width(), kScreen.width());
  EXPECT_LE(window_->height(), kScreen.height());
  const QImage grab = window_->grab().toImage();
  EXPECT_EQ(grab.size(), window_->size());
  EXPECT_EQ(List().verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(List().horizontalScrollBar()->maximum(), 0);
  const QRect viewport = List().viewport()->rect();
  for (int i = 0; i < List().count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(viewport.contains(Tile(i))) << Tile(i).x() << "," << Tile(i).y();
  }
  // Each tile large enough for its photo and its strip to be read.
  EXPECT_GE(Tile(0).width(), 230);
  EXPECT_GE(Tile(0).height(), 150);
  EXPECT_EQ(Tile(3).top(), Tile(0).top());
  EXPECT_GT(Tile(4).top(), Tile(0).top());
}

}  // namespace
}  // namespace zubrelt::test
