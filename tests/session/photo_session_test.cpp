#include "session/photo_session.h"

#include <future>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/cut_and_turn.h"
#include "imaging/fit.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_picture.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "session/cut/cut_steps.h"
#include "session/preview/sheet_prefetch.h"
#include "session/students/roster.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// The session with no window at all: every rule of a run on a sheet, from
// start-up to the saved photo, through plain calls.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The replace question is compared with this text character for character, so a change to its
// wording in the session must be made here too.
const QString kAskText =
    QStringLiteral("在学籍库中，这个学生原来已有相片，并显示在界面中。是否用新的相片覆盖？");

class PhotoSessionTest : public ::testing::Test {
 protected:
  // The fatal assertion keeps a test body from running when the folder could not be made.
  void SetUp() override { ASSERT_TRUE(folder_.Valid()); }

  QString PhotoDir() const { return folder_.PhotoDir(); }
  QString PhotoFile(const char* number) const { return folder_.PhotoFile(number); }

  // Student mode on sheet_ with two students; `extra` adds settings lines.
  void WriteStudentMode(const QString& extra = QString()) {
    // The list is stored with 0002 ahead of 0001, so a test can tell sorted students from students
    // in file order. The extra text follows the pathx line directly and therefore has to open with
    // its own section header, or its keys would count as part of [xppath].
    folder_.WriteSheet(sheet_);
    folder_.WriteSettingsText(
        QStringLiteral("[student]\n0002 李四=\n0001 张三=\n[xppath]\npathx=") + PhotoDir() +
        QStringLiteral("\n") + extra);
  }

  // Starts `session` in fit view on a bitmap whose saved cut lies upright on
  // it, so that the first frame is made from a few of the file's rows; then
  // the file is cut short after its headers and the deferred decode fails.
  // `startUpPreview`, when given, takes the preview file start-up wrote.
  void StartOnASheetWhoseDecodeFails(PhotoSession& session, QByteArray* startUpPreview = nullptr) {
    folder_.WriteSheet(MakeTestPicture(700, 900, 24));
    folder_.WriteSettingsText(
        QStringLiteral("[student]\n0001 张三=\n[position]\nmex1=120\nmey1=200\nmex2=420\n"
                       "mey2=600\n[rotat]\niscut=0\n"));
    session.UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
    session.Start();
    if (startUpPreview != nullptr) *startUpPreview = folder_.PreviewBytes();
    ASSERT_TRUE(QFile::resize(folder_.WorkFile("tempyy.bmp"), 1000));
    std::promise<void> decoded;
    ASSERT_TRUE(session.CompleteSheetLater([&decoded] { decoded.set_value(); }));
    decoded.get_future().wait();
  }

  ProgramFolder folder_;
  ScriptedPrompts prompts_;
  // Constructed before the test body has written anything, so the settings must be in place by the
  // time Start is called. Tests that loop over several settings build a session of their own in
  // each round.
  PhotoSession session_{prompts_, folder_.ProgDirBytes()};
  const QImage sheet_ = MakeTestPicture(300, 400, 11);
};

TEST_F(PhotoSessionTest, AWholeSessionFromStartToSavedPhotoNeedsNoWindow) {
  WriteStudentMode(QStringLiteral("[rotat]\nis3to4=0\n"));
  session_.Start();
  ASSERT_FALSE(session_.Refused());
  EXPECT_EQ(session_.Mode(), SessionMode::Student);
  EXPECT_EQ(session_.Settings().students,
            (QList<QByteArray>{ToGbk(U("0001 张三")), ToGbk(U("0002 李四"))}));
  // Start-up cut the default rectangle and previewed it at the top quality.
  EXPECT_EQ(session_.CutAfterDecode().Pixels(), ExpectedCut(sheet_, PixelRect{0, 0, 144, 192}));
  EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(session_.CutAfterDecode().Pixels(), 100));

  // A drag from right to left in the actual-size view.
  session_.PressSheet(QPoint(170, 200));
  session_.DragSheet(QPoint(100, 120));
  ASSERT_TRUE(session_.Drag().Frame());
  EXPECT_EQ(*session_.Drag().Frame(), (SelectionFrame{170, 200, 100, 120, 1}));
  session_.ReleaseSheet(QPoint(20, 30));
  EXPECT_FALSE(session_.Drag().Frame());
  const PixelRect chosen{20, 30, 170, 200};
  EXPECT_EQ(session_.CutAfterDecode().Rect(), chosen);
  EXPECT_EQ(folder_.StoredRect(), chosen);

  session_.TurnByUser();
  EXPECT_EQ(session_.CutAfterDecode().Turns().stored, 1);
  EXPECT_EQ(folder_.SettingInt("rotat", "rotatenum", -1), 1);

  const int encodes = session_.Preview().EncodeCount();
  session_.StepQuality(35);
  EXPECT_EQ(session_.Preview().EncodeCount(), encodes + 1);
  EXPECT_EQ(folder_.SettingInt("compres", "comprerate", -1), 35);
  const QImage expected = ExpectedTurn(ExpectedCut(sheet_, chosen), 1);
  EXPECT_EQ(session_.CutAfterDecode().Pixels(), expected);
  EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(expected, 65));
  ASSERT_TRUE(session_.Preview().Picture());
  EXPECT_EQ(session_.Preview().Picture()->Data(), folder_.PreviewBytes());

  session_.ChooseStudent(ToGbk(U("0002 李四")));
  ASSERT_TRUE(session_.Students().Shown());
  EXPECT_EQ(session_.Students().Shown()->number, QByteArray("0002"));
  EXPECT_EQ(session_.Students().Shown()->name, ToGbk(U("李四")));
  EXPECT_FALSE(session_.Students().ExistingPhoto());
  EXPECT_EQ(session_.Save(), AfterSave::KeepWindowOpen);
  EXPECT_EQ(ReadFileBytes(PhotoFile("0002")), folder_.PreviewBytes());
  ASSERT_TRUE(session_.Students().ExistingPhoto());
  EXPECT_EQ(session_.Students().ExistingPhoto()->Data(), folder_.PreviewBytes());
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(PhotoSessionTest, StartUpSwallowsOnlyItsFirstPreviewRequest) {
  struct Case {
    const char* settings;
    int encodesAtStart;
  } cases[] = {
      // the first final request
      {.settings = "[compres]\ncomprerate=0\n", .encodesAtStart = 1},
      // the slider's own report
      {.settings = "[compres]\ncomprerate=40\n", .encodesAtStart = 2},
      // the first turn's
      {.settings = "[compres]\ncomprerate=0\n[rotat]\nrotatenum=2\n", .encodesAtStart = 3},
      {.settings = "[compres]\ncomprerate=40\n[rotat]\nrotatenum=2\n", .encodesAtStart = 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteStudentMode(QString::fromLatin1(c.settings));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    EXPECT_EQ(session.Preview().EncodeCount(), c.encodesAtStart);
    // Nothing is swallowed afterwards.
    session.StepQuality(session.Preview().SliderPosition());
    EXPECT_EQ(session.Preview().EncodeCount(), c.encodesAtStart + 1);
  }
}

// The settings exist but no sheet does. Start-up has to give up before it writes a setting or a
// preview, so the settings file must stay equal byte for byte, and no message appears.
TEST_F(PhotoSessionTest, WithoutASheetStartUpEndsQuietlyAndWritesNothing) {
  folder_.WriteSettingsText(QStringLiteral("[compres]\ncomprerate=35\n"));
  const QByteArray before = folder_.SettingsBytes();
  session_.Start();
  EXPECT_TRUE(session_.Refused());
  EXPECT_EQ(folder_.SettingsBytes(), before);
  EXPECT_FALSE(QFile::exists(folder_.WorkFile("tempyy.jpg")));
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(PhotoSessionTest, AConversionSourceIsJudgedByItsLastThreeBytesExactly) {
  const QString source = folder_.WorkDir() + QStringLiteral("src/");
  ASSERT_TRUE(QDir().mkpath(source));
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {{.name = "face.JPG", .accepted = false},
               {.name = "ab", .accepted = false},
               {.name = "scan.bmp", .accepted = true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompts_.shown.clear();
    WriteFileBytes(source + QString::fromLatin1(c.name), MakeBmp24(MakeTestPicture(40, 30)));
    folder_.WriteSettingsText(QStringLiteral("[xppath]\npathy=%1\nnamex=%2\nisonefile=1\n")
                                  .arg(source, QString::fromLatin1(c.name)));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    EXPECT_EQ(session.Refused(), !c.accepted);
    if (c.accepted) {
      EXPECT_EQ(session.Mode(), SessionMode::Conversion);
      EXPECT_TRUE(prompts_.shown.empty());
    } else {
      ASSERT_EQ(prompts_.shown.size(), 1u);
      EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("plain"));
    }
  }
}

// The mode found at start-up is not relied on when saving: the same session takes the student
// branch while the source is away and the conversion branch once it is back. The renames between
// the calls are what switch it.
TEST_F(PhotoSessionTest, TheSaveAsksTheDiskForTheModeAgain) {
  const QString source = folder_.WorkDir() + QStringLiteral("src/");
  ASSERT_TRUE(QDir().mkpath(source));
  WriteFileBytes(source + QStringLiteral("scan.bmp"), MakeBmp24(MakeTestPicture(200, 260, 3)));
  // The settings below hold no student list, so the student branch has nobody to save for and can
  // do no more than inform.
  folder_.WriteSheet(sheet_);
  folder_.WriteSettingsText(
      QStringLiteral("[xppath]\npathy=%1\nnamex=scan.bmp\nisonefile=1\n").arg(source));

  session_.Start();
  ASSERT_EQ(session_.Mode(), SessionMode::Conversion);
  // The source vanished: the save takes the student branch, with no student.
  QFile::rename(source + QStringLiteral("scan.bmp"), source + QStringLiteral("away.bmp"));
  EXPECT_EQ(session_.Save(), AfterSave::KeepWindowOpen);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("information"));
  EXPECT_FALSE(QFile::exists(source + QStringLiteral("scan.jpg")));
  // It is back: the save writes beside it and asks for the window to close.
  QFile::rename(source + QStringLiteral("away.bmp"), source + QStringLiteral("scan.bmp"));
  EXPECT_EQ(session_.Save(), AfterSave::CloseWindow);
  // A conversion result takes the source's base name with jpg as its ending and holds the
  // preview's bytes.
  EXPECT_EQ(ReadFileBytes(source + QStringLiteral("scan.jpg")), folder_.PreviewBytes());
}

// The listener runs just before the question is put and records which photo is on show at that
// moment. This catches a session that asks first and loads the old photo afterwards.
TEST_F(PhotoSessionTest, AnExistingPhotoIsShownBeforeTheQuestionAndOnlyYesReplacesIt) {
  WriteStudentMode();
  // Made from another picture at another quality, so its bytes cannot be mistaken for the
  // preview's.
  const QByteArray old = CjpegOracle(MakeTestPicture(30, 40, 5), 60);
  WriteFileBytes(PhotoFile("0001"), old);
  session_.Start();
  session_.ChooseStudent(ToGbk(U("0001 张三")));
  ASSERT_TRUE(session_.Students().ExistingPhoto());

  QByteArray shownWhenAsked;
  session_.SetBeforeAskingListener(
      [&] { shownWhenAsked = session_.Students().ExistingPhoto()->Data(); });
  // Yes has to come last, because it overwrites the old photo that the two rounds before it expect
  // to find untouched. Dismissing the question counts as No.
  for (const Answer answer : {Answer::No, Answer::Dismissed, Answer::Yes}) {
    prompts_.shown.clear();
    // Emptied in each round, so a value left from the round before cannot pass for a listener call
    // that never came.
    shownWhenAsked.clear();
    prompts_.confirmAnswers = {answer};
    session_.Save();
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].text, kAskText);
    EXPECT_EQ(shownWhenAsked, old);
    const QByteArray expected = answer == Answer::Yes ? folder_.PreviewBytes() : old;
    EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), expected);
    // The photo held in memory must follow the disk: the old one after a refusal, the new one
    // after a replacement.
    EXPECT_EQ(session_.Students().ExistingPhoto()->Data(), expected);
  }
}

// Every file under `root` with its size, recursively.
QStringList FilesUnder(const QString& root) {
  QStringList files;
  // Hidden files are included so that a temporary file with a leading dot would show up in the
  // comparison as well.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files << path + QStringLiteral(" ") + QString::number(QFileInfo(path).size());
  }
  // The iterator promises no order, so the list is sorted before two snapshots are compared.
  files.sort();
  return files;
}

TEST_F(PhotoSessionTest, ANumberThatWouldNameAFileOutsideThePhotoFolderWritesNothing) {
  // The tree all of these point into, and a folder beside the photo folder.
  const QString root = QDir(folder_.WorkDir() + QStringLiteral("..")).canonicalPath();
  const QString outside = folder_.WorkDir() + QStringLiteral("outside/");
  ASSERT_TRUE(QDir().mkpath(outside));
  const QByteArray absolute = outside.toLocal8Bit() + "e";
  struct Case {
    QByteArray number;
  };
  for (const Case& c : {Case{.number = "../e"}, Case{.number = "..\\e"}, Case{.number = absolute},
                        Case{.number = "a:b"}, Case{.number = "."}}) {
    SCOPED_TRACE(c.number.toStdString());
    folder_.WriteSheet(sheet_);
    const QByteArray entry = c.number + ToGbk(U(" 张伟"));
    folder_.WriteSettingsText(
        QStringLiteral("[student]\n") + FromGbk(entry) + QStringLiteral("=\n[xppath]\npathx=") +
        PhotoDir() + QStringLiteral("\n[position]\nxhrightlenx=%1\n").arg(c.number.size()));
    // A photo where the number points, which must be neither shown nor counted.
    WriteFileBytes(folder_.WorkDir() + QStringLiteral("e.jpg"), CjpegOracle(sheet_, 50));
    WriteFileBytes(outside + QStringLiteral("e.jpg"), CjpegOracle(sheet_, 50));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    session.ChooseStudent(entry);
    EXPECT_FALSE(session.Students().ExistingPhoto());
    EXPECT_FALSE(session.Students().HasPhoto(entry));
    session.FinishSettingsWrites();
    const QStringList before = FilesUnder(root);
    prompts_.shown.clear();

    EXPECT_EQ(session.Save(), AfterSave::KeepWindowOpen);
    EXPECT_EQ(session.SaveAndMoveOn(), AfterSave::KeepWindowOpen);
    session.FinishSettingsWrites();
    EXPECT_EQ(FilesUnder(root), before);
    EXPECT_EQ(session.Students().PhotosWritten(), 0);
    ASSERT_EQ(prompts_.shown.size(), 2u);
    for (const auto& box : prompts_.shown) {
      EXPECT_EQ(box.kind, QStringLiteral("error"));
      EXPECT_EQ(box.text,
                QStringLiteral("学号 ") + FromGbk(c.number) + QStringLiteral(" 不能用作文件名。"));
    }
    EXPECT_EQ(session.Students().ChosenEntry(), entry);
  }
}

TEST(UsablePhotoNameTest, OnlyANameThatStaysInTheFolderIsUsable) {
  struct Case {
    QByteArray number;
    bool usable;
  };
  const Case cases[] = {
      {.number = "1001", .usable = true},
      {.number = "a..b", .usable = true},
      {.number = "...", .usable = true},
      {.number = "", .usable = false},
      {.number = ".", .usable = false},
      {.number = "..", .usable = false},
      {.number = "../e", .usable = false},
      {.number = "..\\e", .usable = false},
      {.number = "/tmp/e", .usable = false},
      {.number = "c:e", .usable = false},
      {.number = "1\t01", .usable = false},
      {.number = QByteArray("10\x00"
                            "1",
                            4),
       .usable = false},
      {.number = "10\x7f", .usable = false},
      // GBK 0x95 0x5C is one character: its second byte is no separator.
      {.number = "\x95\x5c"
                 "1",
       .usable = true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsableAsPhotoName(c.number), c.usable) << c.number.toHex().toStdString();
  }
}

// Losing the capture must drop the drag at once, frame included. The later release then has no
// press to pair with, and the unchanged encode count and settings show that no cut was taken from
// it.
TEST_F(PhotoSessionTest, ALostPointerEndsTheDragWithoutACut) {
  WriteStudentMode();
  session_.Start();
  const QByteArray settings = folder_.SettingsBytes();
  const int encodes = session_.Preview().EncodeCount();
  session_.PressSheet(QPoint(10, 10));
  session_.DragSheet(QPoint(120, 150));
  EXPECT_TRUE(session_.Drag().Active());
  session_.LoseSheetCapture();
  EXPECT_FALSE(session_.Drag().Active());
  EXPECT_FALSE(session_.Drag().Frame());
  // The release that may still come finds no drag.
  session_.ReleaseSheet(QPoint(120, 150));
  EXPECT_EQ(session_.Preview().EncodeCount(), encodes);
  EXPECT_EQ(folder_.SettingsBytes(), settings);
}

TEST_F(PhotoSessionTest, FitViewFramesAreThreePixelsAndMappedThroughTheStartUpFactors) {
  const QImage big = MakeTestPicture(1600, 1200, 2);
  folder_.WriteSheet(big);
  folder_.WriteSettingsText(QStringLiteral("[rotat]\niscut=0\nis3to4=1\n"));
  session_.Start();
  ASSERT_FALSE(session_.ActualSizeView());
  EXPECT_EQ(session_.Viewport().FramePenWidth(), 3);
  session_.PressSheet(QPoint(93, 0));
  session_.DragSheet(QPoint(367, 275));
  // 93 * 1600 / 372 is cut to 399; (367, 275) maps to (1578, 1182).
  EXPECT_EQ(*session_.Drag().Frame(), (SelectionFrame{399, 0, 1578, 1182, 3}));
  session_.ReleaseSheet(QPoint(367, 275));
  // Locked: the longer side stays, the other is three quarters of it.
  EXPECT_EQ(session_.CutAfterDecode().Rect(), (PixelRect{399, 0, 399 + 1182 * 3 / 4, 1182}));
  session_.ToggleViewMode();
  EXPECT_TRUE(session_.ActualSizeView());
  EXPECT_EQ(folder_.SettingInt("rotat", "iscut", -1), 1);
}

// What start-up does before the window exists changes nothing it makes.
TEST_F(PhotoSessionTest, APrefetchedStartMakesTheSameFilesAsAPlainOne) {
  const char* cases[] = {
      "",
      "[compres]\ncomprerate=40\n[rotat]\nrotatenum=2\n",
      "[position]\nmex1=30\nmey1=40\nmex2=30\nmey2=90\n[compres]\ncomprerate=-70\n",
      "[position]\nmex1=250\nmey1=350\nmex2=400\nmey2=420\n[rotat]\nrotatenum=5\n",
      // A cut left turned with a print: the prefetch cuts it turned too.
      "[position]\nmex1=30\nmey1=40\nmex2=180\nmey2=240\nmeangle=-2.5\n[rotat]\nrotatenum=1\n",
  };
  for (const char* extra : cases) {
    SCOPED_TRACE(extra);
    struct Outcome {
      QByteArray preview, settings;
      QImage cut, shown;
      int encodes;
    };
    auto run = [&](bool prefetched) {
      WriteStudentMode(QString::fromLatin1(extra));
      QFile::remove(folder_.WorkFile("tempyy.jpg"));
      PhotoSession session(prompts_, folder_.ProgDirBytes());
      if (prefetched) {
        session.UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
      }
      session.Start();
      session.FinishSettingsWrites();
      return Outcome{folder_.PreviewBytes(), folder_.SettingsBytes(),
                     session.CutAfterDecode().Pixels(), session.Preview().Picture()->Picture(),
                     session.Preview().EncodeCount()};
    };
    const Outcome plain = run(false);
    const Outcome fast = run(true);
    EXPECT_EQ(fast.preview, plain.preview);
    EXPECT_EQ(fast.settings, plain.settings);
    EXPECT_EQ(fast.cut, plain.cut);
    EXPECT_EQ(fast.shown, plain.shown);
    EXPECT_EQ(fast.shown, DecodeJpeg(fast.preview));
    EXPECT_EQ(fast.encodes, plain.encodes);
    EXPECT_TRUE(prompts_.shown.empty());
  }
}

// A start in fit view gets the sheet's fit view from the prefetch, exactly
// what the view would scale itself; a start at actual size, or on a sheet
// that fits the box (shown at actual size whatever the settings say), none.
TEST_F(PhotoSessionTest, APrefetchedStartInFitViewHandsOverTheSheetsFitView) {
  struct Case {
    int iscut;
    QSize sheet;
    bool fitted;
  } cases[] = {
      {.iscut = 0, .sheet = QSize(600, 800), .fitted = true},
      {.iscut = 0, .sheet = QSize(900, 500), .fitted = true},
      {.iscut = 1, .sheet = QSize(600, 800), .fitted = false},
      {.iscut = 0, .sheet = QSize(300, 400), .fitted = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.sheet.width() << "x" << c.sheet.height() << " iscut " << c.iscut);
    folder_.WriteSheet(MakeTestPicture(c.sheet.width(), c.sheet.height(), 5));
    folder_.WriteSettingsText(QStringLiteral("[rotat]\niscut=%1\n").arg(c.iscut));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
    session.Start();
    const QImage made = session.TakeSheetToShow().fitted;
    EXPECT_EQ(made.isNull(), !c.fitted);
    if (c.fitted) {
      EXPECT_EQ(made, FittedView(session.SheetAfterDecode(), kFitViewArea));
    }
    EXPECT_TRUE(session.TakeSheetToShow().fitted.isNull());
  }
}

// An upright saved cut is the sheet's own pixels from start-up on, whether the
// prefetch cut it or start-up did; what follows (a turn, a cut of the same
// size) never writes into the sheet.
TEST_F(PhotoSessionTest, AnUprightStartUpCutReadsTheSheetInPlaceAndLeavesItWhole) {
  for (const bool prefetched : {false, true}) {
    SCOPED_TRACE(prefetched);
    WriteStudentMode(QStringLiteral("[position]\nmex1=30\nmey1=40\nmex2=180\nmey2=240\n"));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    if (prefetched) {
      session.UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
    }
    session.Start();
    const PixelRect rect{30, 40, 180, 240};
    ASSERT_EQ(session.CutAfterDecode().Pixels(), ExpectedCut(sheet_, rect));
    EXPECT_TRUE(PointsInto(session.CutAfterDecode().Pixels(), session.SheetAfterDecode()));
    session.TurnByUser();
    session.TurnByUser();
    session.TurnByUser();
    session.TurnByUser();
    session.PressSheet(QPoint(60, 50));
    session.ReleaseSheet(QPoint(210, 250));
    session.PressSheet(QPoint(30, 40));
    session.ReleaseSheet(QPoint(180, 240));
    EXPECT_EQ(session.CutAfterDecode().Pixels(), ExpectedCut(sheet_, rect));
    EXPECT_EQ(session.SheetAfterDecode(), sheet_);
    EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(ExpectedCut(sheet_, rect), 100));
  }
}

// A start in fit view on a sheet larger than the box, with the saved cut
// upright on it, shows its first frame from a few rows of the sheet's file
// and writes the rest of its pixels after: what it writes and shows is a
// plain start's, byte for byte, and every call that reads pixels meets them
// all written, whether CompleteSheetLater wrote them or the call did.
struct DeferredCase {
  const char* name;
  QByteArray sheetFile;
  QImage sheet;  // what the file decodes to
};

std::vector<DeferredCase> DeferredCases() {
  const QImage colour = MakeTestPicture(700, 900, 21);
  const QImage grey = MakeGreyPicture(760, 940, 22);
  return {{.name = "24-bit", .sheetFile = MakeBmp24(colour), .sheet = colour},
          {.name = "grey", .sheetFile = MakeBmp8(grey), .sheet = grey}};
}

TEST_F(PhotoSessionTest, AStartShownFromTheSheetsRowsWritesAndShowsWhatAPlainOneDoes) {
  const QString settings = QStringLiteral("[student]\n0001 张三=\n[xppath]\npathx=") + PhotoDir() +
                           QStringLiteral(
                               "\n[position]\nmex1=120\nmey1=200\nmex2=420\nmey2=600\n"
                               "[compres]\ncomprerate=30\n[rotat]\niscut=0\n");
  for (const DeferredCase& c : DeferredCases()) {
    for (const bool later : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (later ? ", written off the loop" : ""));
      struct Outcome {
        QByteArray preview, settings, shownJpeg, afterStep, afterTurn;
        QImage shown, fitted, sheet, cut;
      };
      auto run = [&](bool prefetched) {
        WriteFileBytes(folder_.WorkFile("tempyy.bmp"), c.sheetFile);
        folder_.WriteSettingsText(settings);
        QFile::remove(folder_.WorkFile("tempyy.jpg"));
        PhotoSession session(prompts_, folder_.ProgDirBytes());
        if (prefetched) {
          session.UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
        }
        session.Start();
        Outcome out;
        out.preview = folder_.PreviewBytes();
        out.shownJpeg = session.Preview().Picture()->Data();
        out.shown = session.Preview().Picture()->Picture();
        PhotoSession::SheetToShow toShow = session.TakeSheetToShow();
        out.fitted = toShow.fitted;
        // Only a start that read rows leaves pixels to write.
        bool finished = false;
        const bool left = session.CompleteSheetLater([&] { finished = true; });
        EXPECT_EQ(left, prefetched);
        if (later && left) {
          session.CompleteSheet();
          EXPECT_TRUE(finished);
        }
        // Each of these writes the rest first when nothing did yet.
        session.StepQuality(31);
        out.afterStep = folder_.PreviewBytes();
        session.TurnByUser();
        out.afterTurn = folder_.PreviewBytes();
        out.sheet = session.SheetAfterDecode();
        out.cut = session.CutAfterDecode().Pixels();
        session.FinishSettingsWrites();
        out.settings = folder_.SettingsBytes();
        return out;
      };
      const Outcome plain = run(false);
      const Outcome fast = run(true);
      EXPECT_EQ(fast.preview, plain.preview);
      EXPECT_EQ(fast.shownJpeg, plain.shownJpeg);
      EXPECT_EQ(fast.shown, plain.shown);
      EXPECT_EQ(fast.fitted, FittedView(c.sheet, kFitViewArea));
      EXPECT_EQ(fast.afterStep, plain.afterStep);
      EXPECT_EQ(fast.afterTurn, plain.afterTurn);
      EXPECT_EQ(fast.sheet, c.sheet);
      EXPECT_EQ(fast.cut, plain.cut);
      EXPECT_EQ(fast.settings, plain.settings);
      EXPECT_TRUE(prompts_.shown.empty());
    }
  }
}

// Where the first frame needs more of the sheet than a few rows, the
// prefetch decodes it all before start-up, as always.
TEST_F(PhotoSessionTest, AStartThatNeedsTheWholeSheetLeavesNoPixelsToWrite) {
  const QImage sheet = MakeTestPicture(700, 900, 23);
  const QString base = QStringLiteral("[student]\n0001 张三=\n");
  const QString cut = QStringLiteral("[position]\nmex1=10\nmey1=10\nmex2=110\nmey2=140\n");
  // Fitted unless said otherwise: at actual size the sheet itself is shown.
  const QString fitted = QStringLiteral("[rotat]\niscut=0\n");
  const struct {
    const char* name;
    QString settings;
  } cases[] = {
      {.name = "actual size", .settings = cut + QStringLiteral("[rotat]\niscut=1\n")},
      {.name = "the whole sheet",
       .settings = QStringLiteral("[position]\nmex1=0\nmey1=0\nmex2=0\nmey2=0\n") + fitted},
      {.name = "a turned cut",
       .settings =
           QStringLiteral("[position]\nmex1=10\nmey1=10\nmex2=110\nmey2=140\nmeangle=1.5\n") +
           fitted},
      {.name = "quarter turns",
       .settings = cut + QStringLiteral("[rotat]\niscut=0\nrotatenum=1\n")},
      {.name = "a cut off the sheet",
       .settings = QStringLiteral("[position]\nmex1=600\nmey1=10\nmex2=760\nmey2=140\n") + fitted},
      {.name = "a photo rule",
       .settings = cut + fitted + QStringLiteral("[photo]\nwidth=60\nheight=80\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteSheet(sheet);
    folder_.WriteSettingsText(base + c.settings);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
    session.Start();
    EXPECT_FALSE(session.CompleteSheetLater([] {}));
    EXPECT_EQ(session.SheetAfterDecode(), sheet);
  }
}

// The sheet's file cut short after start-up read its headers and rows (the
// records application writing the next sheet already): the sheet is white,
// never what the memory held before, and the next call that needs it says
// why, once.
TEST_F(PhotoSessionTest, ASheetFileCutShortBeforeItsPixelsAreWrittenLeavesAWhiteSheetAndSaysWhy) {
  const QImage sheet = MakeTestPicture(700, 900, 24);
  folder_.WriteSheet(sheet);
  folder_.WriteSettingsText(
      QStringLiteral("[student]\n0001 张三=\n[position]\nmex1=120\nmey1=200\nmex2=420\n"
                     "mey2=600\n[rotat]\niscut=0\n"));
  PhotoSession session(prompts_, folder_.ProgDirBytes());
  session.UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
  session.Start();
  const QByteArray startPreview = folder_.PreviewBytes();
  EXPECT_EQ(startPreview, CjpegOracle(ExpectedCut(sheet, PixelRect{120, 200, 420, 600}), 100));
  ASSERT_TRUE(QFile::resize(folder_.WorkFile("tempyy.bmp"), 1000));
  QString told;
  try {
    session.StepQuality(10);
  } catch (const Error& e) {
    told = e.text();
  }
  EXPECT_EQ(told, QStringLiteral("读流发生错误"));
  QImage white(sheet.size(), QImage::Format_RGB888);
  white.fill(Qt::white);
  EXPECT_EQ(session.SheetAfterDecode(), white);
  // Told once: the clerk can go on with the white sheet.
  session.StepQuality(10);
  EXPECT_EQ(folder_.PreviewBytes(),
            CjpegOracle(ExpectedCut(white, PixelRect{120, 200, 420, 600}), 90));
}

// The window's refresh asks for the head's readout whenever it shows the
// fast path, also while the sheet's pixels are being written or after their
// file failed: the readout neither waits for them nor takes the failure
// from the call that tells it.
TEST_F(PhotoSessionTest, TheHeadReadoutNeitherWaitsForTheSheetNorTakesItsFailure) {
  PhotoSession session(prompts_, folder_.ProgDirBytes());
  StartOnASheetWhoseDecodeFails(session);
  bool measureFinished = false;
  EXPECT_EQ(session.HeadReadoutText(), QString());
  session.MeasureHeadLater([&measureFinished] { measureFinished = true; });
  session.FinishHeadMeasure();
  EXPECT_FALSE(measureFinished) << "a measure started on pixels still being written";
  EXPECT_FALSE(session.SheetComplete());
  QString told;
  try {
    session.RequireSheet();
  } catch (const Error& e) {
    told = e.text();
  }
  EXPECT_EQ(told, QStringLiteral("读流发生错误"));
  EXPECT_NO_THROW(session.RequireSheet());
}

// A sheet whose file fails part way through its decode is written white,
// the start-up cut's pixels with it, while the start-up preview was made
// from the file's rows before: a step of the cut then shows the white cut,
// never the start-up's bytes again.
TEST_F(PhotoSessionTest, AfterAFailedDecodeAStepShowsTheWhiteCutNotTheStartUpPreview) {
  PhotoSession session(prompts_, folder_.ProgDirBytes());
  QByteArray startUpPreview;
  StartOnASheetWhoseDecodeFails(session, &startUpPreview);
  ASSERT_FALSE(startUpPreview.isEmpty());
  EXPECT_THROW(session.RequireSheet(), Error);

  session.NudgeCut(kResizeStep, 0);
  session.NudgeCut(-kResizeStep, 0);
  const QImage cut = session.CutAfterDecode().Pixels();
  QImage white(cut.size(), QImage::Format_RGB888);
  white.fill(Qt::white);
  ASSERT_EQ(cut, white);
  EXPECT_NE(folder_.PreviewBytes(), startUpPreview);
  EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(cut, 100));
}

// The prefetch loaded the conversion source; by start-up's own look the
// source is gone, so start-up works on the sheet and loads it itself.
TEST_F(PhotoSessionTest, APrefetchOfAnotherSourceIsNotTaken) {
  const QString source = folder_.WorkDir() + QStringLiteral("src/");
  ASSERT_TRUE(QDir().mkpath(source));
  WriteFileBytes(source + QStringLiteral("face.jpg"), CjpegOracle(MakeTestPicture(90, 120, 6), 90));
  folder_.WriteSheet(sheet_);
  folder_.WriteSettingsText(
      QStringLiteral("[xppath]\npathy=%1\nnamex=face.jpg\nisonefile=1\n").arg(source));
  auto prefetch = std::make_unique<SheetPrefetch>(folder_.ProgDirBytes());
  ASSERT_TRUE(QFile::remove(source + QStringLiteral("face.jpg")));
  session_.UsePrefetch(std::move(prefetch));
  session_.Start();
  EXPECT_EQ(session_.Mode(), SessionMode::Student);
  EXPECT_EQ(session_.SheetAfterDecode(), sheet_);
  EXPECT_EQ(session_.CutAfterDecode().Pixels(), ExpectedCut(sheet_, PixelRect{0, 0, 144, 192}));
}

// A process killed while replacing a file leaves its temporary file behind;
// the next start removes it, and never a file that is not such a leftover.
TEST_F(PhotoSessionTest, StartUpRemovesWhatAKilledRunLeftBehind) {
  WriteStudentMode();
  const QStringList leftovers = {
      folder_.ProgDir() + QStringLiteral("sysx/.xjpara.ini.Ab12Cd"),
      folder_.WorkDir() + QStringLiteral(".tempyy.jpg.x9Y8z7"),
      PhotoDir() + QStringLiteral(".0001.jpg.QwErTy"),
  };
  const QStringList kept = {
      PhotoFile("0002"),
      PhotoDir() + QStringLiteral(".notes.txt.Ab12Cd"),
      folder_.WorkDir() + QStringLiteral("tempyy.bmp"),
  };
  for (const QString& path : leftovers + kept) {
    if (!QFile::exists(path)) WriteFileBytes(path, "x");
    Backdate(path, 5);
  }
  {
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
  }  // the clean-up runs beside start-up and is over by the end of the session
  for (const QString& path : leftovers) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
  for (const QString& path : kept) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

}  // namespace
}  // namespace zubrelt::test
