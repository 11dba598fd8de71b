#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPolygonF>
#include <QString>

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "session/board/board_reading.h"
#include "session/board/sheet_board.h"
#include "session/form/class_form.h"
#include "session/form/form_layout.h"
#include "session/form/form_reading.h"
#include "session/form/form_scans.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/found/sheet_photos.h"
#include "session/photo_session.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// A scanned page of the class form in a session with no window: the search
// gives the prints in the boxes' order, Ctrl+N steps through them and cuts
// each as a found photo, and Ctrl+Enter's board pairs them by their boxes,
// reads no label, saves each under its box's student and says whose box was
// empty and who is on no page of the scan.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kDpi = 200;

// The class's entries in list order ("20240001 name01=" ...), the settings'
// lines and the entries as the session sorts them.
QString ListLines(int students) {
  QString lines;
  for (int k = 1; k <= students; ++k) {
    lines += QStringLiteral("%1 学生%2=\n").arg(20240000 + k).arg(k, 2, 10, QLatin1Char('0'));
  }
  return lines;
}

QList<QByteArray> Entries(int students) {
  QList<QByteArray> entries;
  for (int k = 1; k <= students; ++k) {
    entries << ToGbk(QStringLiteral("%1 学生%2").arg(20240000 + k).arg(k, 2, 10, QLatin1Char('0')));
  }
  return entries;
}

FoundPhoto Upright(double cx, double cy, double width, double height) {
  FoundPhoto photo;
  photo.Centre = {cx, cy};
  photo.Width = width;
  photo.Height = height;
  const double l = cx - width / 2, t = cy - height / 2, r = cx + width / 2, b = cy + height / 2;
  photo.Corners = {{{l, t}, {r, t}, {r, b}, {l, b}}};
  photo.Box = {static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
               static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)};
  return photo;
}

QByteArray NumberOfBox(std::size_t box) { return QByteArray::number(20240001 + int(box)); }

// Eight boxes, six of them glued: boxes 4 and 7 (1-based) empty, box 5's
// print down over its code.
std::vector<GluedPrint> SixOfEight() {
  std::vector<GluedPrint> glued = {
      {Glued::Print, QPointF(0, 0), 0},       {Glued::Print, QPointF(1, -1), 3},
      {Glued::Print, QPointF(-1.5, 0.5), -2}, {Glued::Empty, QPointF(), 0},
      {Glued::OverCode, QPointF(0.5, 0), 2},  {Glued::Print, QPointF(0, 1.2), -4},
      {Glued::Empty, QPointF(), 0},           {Glued::WhitePrint, QPointF(-0.8, -1.5), 1}};
  return glued;
}

class FormBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.Valid()); }

  // A session on page `page` of the form of a class of `students`, glued so
  // and turned by `turns` on the glass.
  void Start(int students, std::size_t page, const std::vector<GluedPrint>& glued, int turns,
             const std::function<void(QImage&)>& spoil = nullptr, int listed = 0) {
    const FormPlan plan = ClassFormPlan(Entries(students), 8, PhotoRules{}, QDate(2027, 1, 15));
    ScanOptions options;
    options.dotsPerInch = kDpi;
    options.quarterTurns = turns;
    QImage scan = MakeFormScan(plan, page, glued, options).scan;
    if (spoil) spoil(scan);
    sheet_ = scan.convertToFormat(QImage::Format_RGB888);
    folder_.WriteSheet(sheet_);
    folder_.WriteSettingsText(QStringLiteral("[student]\n") +
                              ListLines(listed > 0 ? listed : students) +
                              QStringLiteral("[xppath]\npathx=") + folder_.PhotoDir() +
                              QStringLiteral("\n[position]\nxhrightlenx=8\n"
                                             "[rotat]\nis3to4=0\n[compres]\ncomprerate=20\n"));
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    session_.Start();
    ASSERT_FALSE(session_.Refused());
    session_.FindPhotosLater(nullptr);
    session_.FinishPhotoSearch();
    session_.CollectFoundPhotos();
  }

  ProgramFolder folder_;
  ScriptedPrompts prompts_;
  PhotoSession session_{prompts_, folder_.ProgDirBytes()};
  QImage sheet_;
};

TEST_F(FormBoardTest, TheSearchGivesThePrintsInTheBoxesOrderAndCtrlNCutsEachAsAFoundPhoto) {
  Start(8, 0, SixOfEight(), 2);
  const SheetPhotos& found = session_.Found();
  ASSERT_TRUE(found.Form().has_value());
  ASSERT_TRUE(found.List().has_value());
  // As the page reads on its own.
  const std::vector<FoundPhoto> prints = PrintsOnPage(ReadFormScan(sheet_));
  ASSERT_EQ(found.List()->size(), 6u);
  for (std::size_t k = 0; k < prints.size(); ++k) {
    EXPECT_EQ((*found.List())[k].Centre.X, prints[k].Centre.X) << k;
    EXPECT_EQ((*found.List())[k].Centre.Y, prints[k].Centre.Y) << k;
  }
  // Boxes 1, 2, 3 lie along the page's first row: on a page turned over
  // they run right to left across the scan, and box order stands.
  EXPECT_GT(prints[0].Centre.X, prints[1].Centre.X);
  EXPECT_GT(prints[1].Centre.X, prints[2].Centre.X);

  for (std::size_t k = 0; k < 7; ++k) {
    session_.TakeFoundPhoto(1);
    const std::size_t at = k % 6;
    EXPECT_EQ(session_.Notice(), U("纸上的第 %1 张相片，共 6 张。").arg(at + 1)) << k;
    const FoundPhotoCut placed =
        PlacedCutOfFoundPhoto(prints[at], MeasureHeadOfFound(prints[at], sheet_), std::nullopt,
                              sheet_.size(), session_.Rules());
    EXPECT_EQ(session_.CutOnSheet(), placed.cut) << k;
    // A page turned over gives its prints turned over: each is cut turned
    // back, so it comes out upright.
    EXPECT_NEAR(std::abs(session_.CutOnSheet().angleDegrees), 180, 6) << k;
  }
}

TEST_F(FormBoardTest, TheBoardPairsByTheBoxesReadsNoLabelAndSavesEachUnderItsStudent) {
  Start(8, 0, SixOfEight(), 2);
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  ASSERT_TRUE(board->OfForm());
  ASSERT_EQ(board->Count(), 6u);
  const std::vector<std::size_t> boxes = {0, 1, 2, 4, 5, 7};
  for (std::size_t i = 0; i < board->Count(); ++i) {
    const QString number = QString::fromLatin1(NumberOfBox(boxes[i]));
    EXPECT_TRUE(board->StudentText(i).startsWith(number + U(" 学生"))) << i;
    EXPECT_EQ(board->Reason(i), U("按表格")) << i;
    EXPECT_EQ(board->State(i), PhotoState::PairedByForm) << i;
    // The number and name under its box, where a label's strip would be.
    EXPECT_FALSE(board->Photo(i).labelStrip.isNull()) << i;
    const QStringList flags = board->Flags(i);
    EXPECT_FALSE(flags.contains(U("找到的不确定"))) << i;
    // Only a print whose hidden side was placed by the print's size says
    // so; the one over its code here shows its edge, and is sure.
    EXPECT_EQ(flags.contains(U("相片超出框")),
              board->Photo(i).found.Certainty == Certainty::Uncertain)
        << i;
    EXPECT_EQ(board->Photo(i).found.Certainty, Certainty::Sure) << i;
  }
  // Laid out where the boxes are: five to a row, an empty box's place left.
  const SheetGrid grid = board->Grid();
  EXPECT_EQ(grid.columns, 5);
  EXPECT_EQ(grid.rows, 2);
  EXPECT_EQ(grid.places, (std::vector<GridPlace>{{0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 0}, {1, 2}}));
  EXPECT_TRUE(EntriesOf(folder_.PhotoDir()).isEmpty());

  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  EXPECT_TRUE(prompts_.shown.empty());
  QStringList saved;
  for (const std::size_t box : boxes) saved << QString::fromLatin1(NumberOfBox(box));
  EXPECT_EQ(outcome.savedNumbers, saved);
  for (std::size_t i = 0; i < board->Count(); ++i) {
    EXPECT_EQ(ReadFileBytes(folder_.PhotoDir() + saved[static_cast<qsizetype>(i)] +
                            QStringLiteral(".jpg")),
              board->Photo(i).jpeg)
        << i;
  }
  // Whose box was empty, then who still has no photo; every student is on
  // the page scanned.
  EXPECT_EQ(board->Summary(outcome),
            U("已存盘 6 张相片：%1。框里没有相片的学生：20240004 学生04、20240007 学生07。"
              "名单中还没有相片的学生：20240004 学生04、20240007 学生07。")
                .arg(saved.join(U("、"))));

  // The fourth print taken with Ctrl+N and saved the usual way: the same file.
  const QByteArray boardFile = ReadFileBytes(folder_.PhotoDir() + U("20240005.jpg"));
  ASSERT_TRUE(QFile::remove(folder_.PhotoDir() + U("20240005.jpg")));
  for (int step = 0; step < 4; ++step) session_.TakeFoundPhoto(1);
  session_.ChooseStudent(ToGbk(U("20240005 学生05")));
  session_.Save();
  EXPECT_EQ(ReadFileBytes(folder_.PhotoDir() + U("20240005.jpg")), boardFile);
}

TEST_F(FormBoardTest, TheSummaryNamesWhoIsOnNoPageOfTheScan) {
  // A class of 24 takes two pages; only the first is scanned, upright.
  std::vector<GluedPrint> glued(20, GluedPrint{Glued::Empty, QPointF(), 0});
  glued[0] = glued[19] = GluedPrint{Glued::Print, QPointF(0.5, 0.5), 1};
  Start(24, 0, glued, 0);
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  ASSERT_EQ(board->Count(), 2u);
  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  QStringList empty, missing, without;
  for (int k = 2; k <= 19; ++k)
    empty << U("%1 学生%2").arg(20240000 + k).arg(k, 2, 10, QLatin1Char('0'));
  for (int k = 21; k <= 24; ++k) missing << U("%1 学生%2").arg(20240000 + k).arg(k);
  without << empty << missing;
  EXPECT_EQ(board->Summary(outcome),
            U("已存盘 2 张相片：20240001、20240020。框里没有相片的学生：") + empty.join(U("、")) +
                U("。不在扫描的表格上的学生：") + missing.join(U("、")) +
                U("。名单中还没有相片的学生：") + without.join(U("、")) + U("。"));
}

TEST_F(FormBoardTest, APageWhosePageCodeCannotBeReadSaysSoAndOffersNoPhoto) {
  // The page code covered with white paper: the marks still register the
  // page, but no box can be laid out.
  Start(8, 0, SixOfEight(), 0, [](QImage& scan) {
    const double perMm = kDpi / 25.4;
    const MmRect cell = PageLayout(FormShape{}, 1).pageCodeCell;
    QPainter painter(&scan);
    painter.fillRect(
        QRectF(cell.left * perMm, cell.top * perMm, cell.width * perMm, cell.height * perMm),
        Qt::white);
  });
  ASSERT_TRUE(session_.Found().Form().has_value());
  EXPECT_TRUE(session_.Found().FormWithoutBoxes());
  session_.TakeFoundPhoto(1);
  EXPECT_EQ(session_.Notice(), U("读不出相片表格的页码，找不到框。"));
  EXPECT_FALSE(session_.ReadBoardLater(nullptr));
  EXPECT_EQ(session_.Notice(), U("读不出相片表格的页码，找不到框。"));
}

TEST_F(FormBoardTest, ABoxThatNamesNobodyWaitsForTheClerkWhoTypesItsNumber) {
  // Printed for eight, read against a list of nine: the page's places no
  // longer prove who is where, so the print over its code names nobody.
  Start(8, 0, SixOfEight(), 1, nullptr, 9);
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  ASSERT_EQ(board->Count(), 6u);
  EXPECT_EQ(board->State(3), PhotoState::NeedsClerk);
  EXPECT_EQ(board->StudentText(3), U("未配对"));
  EXPECT_TRUE(board->Flags(3).contains(U("框上的号码读不出")));
  EXPECT_EQ(board->State(0), PhotoState::PairedByForm);

  // Nothing of it is written until the clerk says whose it is.
  BoardSaveOutcome first;
  board->Save(prompts_, nullptr, first);
  EXPECT_EQ(first.savedNumbers.size(), 5);
  EXPECT_FALSE(QFile::exists(folder_.PhotoDir() + U("20240005.jpg")));
  // The list's new student is on no page of this form, but a box that names
  // nobody leaves who is on the page unknown: nobody is said to be missing.
  EXPECT_FALSE(board->Summary(first).contains(U("不在扫描的表格上")));

  ASSERT_TRUE(board->PairWith(3, U("20240005")));
  EXPECT_EQ(board->State(3), PhotoState::PairedByHand);
  BoardSaveOutcome second;
  board->Save(prompts_, nullptr, second);
  EXPECT_EQ(second.savedNumbers, QStringList{U("20240005")});
  EXPECT_EQ(ReadFileBytes(folder_.PhotoDir() + U("20240005.jpg")), board->Photo(3).jpeg);
}

TEST_F(FormBoardTest, ABoxWhoseCodeIsLostOnAPageOfAnotherListIsPairedByItsPrintedNumber) {
  // Box 2's code blotted out, and the list grown since the form was
  // printed: only the number printed under the box can name its student.
  const auto blot = [](QImage& scan) {
    const FormScanRead read = ReadFormScan(scan);
    ASSERT_TRUE(read.pageCode.has_value());
    const MmRect code = PageLayout(read.pageCode->shape, read.pageCode->boxes).boxes[1].code;
    QPainter painter(&scan);
    painter.setBrush(QColor(70, 60, 50));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(
        read.toScan.map(QPolygonF(QRectF(code.left, code.top, code.width, code.height))));
  };
  Start(8, 0, SixOfEight(), 2, blot, 9);
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  ASSERT_EQ(board->Count(), 6u);
  EXPECT_EQ(board->State(1), PhotoState::PairedByForm);
  EXPECT_EQ(board->Reason(1), U("按表格"));
  EXPECT_TRUE(board->StudentText(1).startsWith(U("20240002")))
      << board->StudentText(1).toStdString();
  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  EXPECT_TRUE(outcome.savedNumbers.contains(U("20240002")));
  EXPECT_EQ(ReadFileBytes(folder_.PhotoDir() + U("20240002.jpg")), board->Photo(1).jpeg);
}

TEST_F(FormBoardTest, APrintLeftOutIsNotWritten) {
  Start(8, 0, SixOfEight(), 3);
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  board->LeaveOut(1);
  EXPECT_EQ(board->State(1), PhotoState::LeftOut);
  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  EXPECT_EQ(outcome.savedNumbers.size(), 5);
  EXPECT_FALSE(outcome.savedNumbers.contains(U("20240002")));
  EXPECT_FALSE(QFile::exists(folder_.PhotoDir() + U("20240002.jpg")));
}

TEST(FormBoardReadingTest, APageOfTheFormReadsNoLabelAndCountsOnlyItsHeadsAndFiles) {
  BoardSource source;
  source.sheet = MakeTestPicture(400, 300, 2);
  source.photos = {Upright(100, 150, 80, 110), Upright(300, 150, 80, 110)};
  source.heads = {{true, std::nullopt}, {}};
  EXPECT_EQ(BoardReading::StepsOf(source), 5);
  source.form = FormScanRead{};
  EXPECT_EQ(BoardReading::StepsOf(source), 3);
  const std::atomic<bool> never = false;
  std::atomic<int> done = 0;
  // No step counted for labels, and none come back: the boxes pair.
  const std::optional<BoardRead> read = BoardReading::Read(source, never, done);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->labels.empty());
  EXPECT_TRUE(read->form.has_value());
  EXPECT_EQ(read->photos.size(), 2u);
  EXPECT_EQ(done.load(), 3);
}

}  // namespace
}  // namespace zubrelt::test
