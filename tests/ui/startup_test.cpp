/*
 * Starts the crop window over working folders in various states and checks what start-up shows,
 * stores and reports. A test lays out the sheet, the settings text or a conversion source first
 * and only then starts the window, because start-up picks them up by itself. Results are read back
 * from the window's session and views, from the settings and preview files, and from the prompts
 * the fixture records. Expected previews are computed apart from the window, by cutting and
 * turning the test picture and encoding it with a separate JPEG oracle, and are then compared byte
 * for byte.
 */
#include <climits>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "imaging/jpeg_picture.h"
#include "session/preview/sheet_prefetch.h"
#include "ui/photo_view.h"
#include "ui/quality_slider.h"
#include "ui/sheet_view.h"
#include "ui/window_fixture.h"

namespace zubrelt::test {
namespace {

class StartupTest : public WindowFixture {};

// The stored slider value of 35 would give an ordinary start a preview to encode, so unchanged
// settings and an absent preview show that the refusal comes before any of that work.
TEST_F(StartupTest, MissingSheetEndsQuietlyAndWritesNothing) {
  WriteSettingsText(QStringLiteral("[compres]\ncomprerate=35\n"));
  const QByteArray before = SettingsBytes();
  auto form = Start();
  EXPECT_TRUE(form->Session().Refused());
  EXPECT_EQ(SettingsBytes(), before);
  EXPECT_FALSE(QFile::exists(WorkFile("tempyy.jpg")));
  EXPECT_TRUE(prompts_.shown.empty());
}

// A valid sheet is in place, so the refusal can only be due to the source's name. The extension
// test is case-sensitive, and "ab" covers a name too short to hold an extension.
TEST_F(StartupTest, ConversionSourceWithWrongExtensionCaseIsRefusedWithMessage) {
  WriteSheet(MakeTestPicture(50, 60));
  for (const char* name : {"photo.JPG", "photo.Jpg", "ab"}) {
    SCOPED_TRACE(name);
    // The recorder outlives the window of each pass, so without this the count of one box below
    // would fail from the second name on.
    prompts_.shown.clear();
    folder_.WriteConversionSource(WorkDir(), QString::fromLatin1(name), QByteArray("x"));
    // Taken after the source has been set up, so that the comparison covers only what start-up
    // itself might write.
    const QByteArray before = SettingsBytes();
    auto form = Start();
    EXPECT_TRUE(form->Session().Refused());
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("plain"));
    EXPECT_EQ(prompts_.shown[0].text,
              QStringLiteral("所选的图形文件不符合要求，请选择BMP或JPG格式。"));
    EXPECT_EQ(SettingsBytes(), before);
    EXPECT_FALSE(QFile::exists(WorkFile("tempyy.jpg")));
  }
}

// One stored state and what start-up must make of it. The numbers are wider than int, or out of
// range, where a case needs to show how odd stored values are brought into the slider's range.
struct SavedState {
  const char* name;
  int mex1, mey1, mex2, mey2;
  long long rotatenum;
  long long comprerate;
  // The sign is dropped and the result capped at 100: -30 gives 30 and 250 gives 100. INT_MIN,
  // which has no positive counterpart in int, gives 0.
  int expectedSlider;
  // One encode for the first preview, one more if the slider ends up other than 0, and one for
  // each stored turn. Two turns at slider 40 make 1 + 1 + 2 = 4; a negative turn count adds
  // nothing.
  int expectedEncodes;
  // Set where the rectangle is empty or reversed, in which case the cut is the entire sheet. A
  // rectangle that merely reaches past an edge still counts as a cut.
  bool wholePicture;
};

class StartupFromSavedState : public WindowFixture,
                              public ::testing::WithParamInterface<SavedState> {};

TEST_P(StartupFromSavedState, PreviewIsLibjpegsOwnEncodingOfTheExpectedCrop) {
  const SavedState& c = GetParam();
  const QImage sheet = MakeTestPicture(300, 400, 7);
  WriteSheet(sheet);
  WriteSettingsText(QStringLiteral("[position]\nmex1=%1\nmey1=%2\nmex2=%3\nmey2=%4\n"
                                   "[rotat]\nrotatenum=%5\n[compres]\ncomprerate=%6\n")
                        .arg(c.mex1)
                        .arg(c.mey1)
                        .arg(c.mex2)
                        .arg(c.mey2)
                        .arg(c.rotatenum)
                        .arg(c.comprerate));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  // The streamed text is evaluated only when the check fails, so there is a first box whenever it
  // is read.
  EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown[0].text.toStdString();
  EXPECT_EQ(form->qualitySlider->Position(), c.expectedSlider);
  EXPECT_EQ(form->Session().Preview().EncodeCount(), c.expectedEncodes);
  // Slider and JPEG quality run in opposite directions: slider 35 means quality 65, and slider 0
  // means 100.
  EXPECT_EQ(form->Session().Preview().Quality(), 100 - c.expectedSlider);
  // The corrected value is stored, not the one read: a file holding 250 holds 100 after start-up.
  // The fallback -999 lies outside the slider's range, so a missing key cannot pass.
  EXPECT_EQ(SettingInt("compres", "comprerate", -999), c.expectedSlider);
  // Start-up never writes the turn count or the rectangle.
  EXPECT_EQ(SettingInt("rotat", "rotatenum", -999), static_cast<int>(c.rotatenum));

  const QImage cut = c.wholePicture ? sheet : ExpectedCut(sheet, c.mex1, c.mey1, c.mex2, c.mey2);
  // A negative count turns nothing, although the check above expects it to stay in the file as it
  // was.
  const int turns = c.rotatenum > 0 ? static_cast<int>(c.rotatenum) : 0;
  const QImage expected = ExpectedTurn(cut, turns);
  EXPECT_EQ(PreviewBytes(), CjpegOracle(expected, 100 - c.expectedSlider));
  ASSERT_TRUE(form->previewView->HasPicture());
  EXPECT_EQ(form->previewView->Picture()->Data(), PreviewBytes());
}

// The rows pair rectangles inside, across and beyond the edges of the 300 x 400 sheet with turn
// counts above a full circle, below zero and at zero, and with slider values on both sides of its
// range.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFromSavedState,
    ::testing::Values(SavedState{"defaults", 0, 0, 144, 192, 0, 0, 0, 1, false},
                      SavedState{"changed_slider", 10, 20, 110, 150, 0, 35, 35, 2, false},
                      SavedState{"turned_twice_at_40", 5, 5, 60, 90, 2, 40, 40, 4, false},
                      SavedState{"turned_at_top", 5, 5, 60, 90, 2, 0, 0, 3, false},
                      SavedState{"one_turn", 0, 0, 31, 17, 1, 0, 0, 2, false},
                      SavedState{"three_turns", 0, 0, 31, 17, 3, 10, 10, 5, false},
                      SavedState{"seven_turns", 3, 4, 20, 33, 7, 0, 0, 8, false},
                      SavedState{"five_turns", 3, 4, 20, 33, 5, 250, 100, 7, false},
                      SavedState{"negative_turns", 3, 4, 20, 33, -1, -30, 30, 2, false},
                      SavedState{"most_negative_slider", 0, 0, 144, 192, 0, INT_MIN, 0, 1, false},
                      SavedState{"empty_rectangle", 50, 50, 50, 80, 0, 0, 0, 1, true},
                      SavedState{"reversed_rectangle", 90, 80, 10, 20, 1, 0, 0, 2, true},
                      SavedState{"past_the_edge", 250, 350, 350, 420, 0, 0, 0, 1, false},
                      SavedState{"left_of_the_picture", -20, -10, 30, 40, 0, 99, 99, 2, false}),
    [](const ::testing::TestParamInfo<SavedState>& tested) {
      // GoogleTest builds the test's name from this, so the names in the table must be unique and
      // hold only letters, digits and underscores.
      return std::string(tested.param.name);
    });

TEST_F(StartupTest, NoSettingsFileGivesDefaultsAndCreatesItAtTheFirstPreview) {
  QFile::remove(SettingsPath());
  const QImage sheet = MakeTestPicture(500, 600, 3);
  WriteSheet(sheet);
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  const PhotoSession& s = form->Session();
  EXPECT_EQ(form->studentList->count(), 0);
  EXPECT_TRUE(s.Settings().photoFolder.isEmpty());
  EXPECT_FALSE(s.Settings().conversionAsked);
  EXPECT_EQ(s.Settings().numberLength, 4);
  EXPECT_TRUE(s.AspectLocked());
  EXPECT_EQ(s.CutAfterDecode().Turns().stored, 0);
  // The fallback is -1, so a 0 here proves that the key was really written to a file that did not
  // exist before the start.
  EXPECT_EQ(SettingInt("compres", "comprerate", -1), 0);
  EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(sheet, 0, 0, 144, 192), 100));
}

// The settings write that goes with the first preview fails and ends that step, so there is no
// preview on screen or on disk, while the sheet, loaded earlier, stays visible.
TEST_F(StartupTest, MissingSettingsFolderShowsTheWriteErrorAndLeavesNoPreview) {
  QDir(ProgDir() + QStringLiteral("sysx")).removeRecursively();
  WriteSheet(MakeTestPicture(200, 250));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("error"));
  EXPECT_EQ(prompts_.shown[0].text,
            QStringLiteral("写 %1 失败.").arg(ProgDir() + QStringLiteral("sysx/xjpara.ini")));
  EXPECT_FALSE(form->previewView->HasPicture());
  EXPECT_FALSE(QFile::exists(WorkFile("tempyy.jpg")));
  EXPECT_TRUE(form->sheetView->HasPicture());
}

// The file exists, so the start is not refused as it is for a missing sheet; the failure comes up
// as a message and leaves both views empty.
TEST_F(StartupTest, DamagedSheetShowsTheBitmapErrorAndTheWindowStaysUsable) {
  WriteFileBytes(WorkFile("tempyy.bmp"), QByteArray("this is not a bitmap at all"));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("位图图象无效."));
  EXPECT_FALSE(form->sheetView->HasPicture());
  EXPECT_FALSE(form->previewView->HasPicture());
  // The window still answers: a turn on the empty crop is swallowed by the
  // one-shot skip, the next one reports the codec's complaint, nothing crashes.
  form->turnButton->click();
  form->viewModeButton->click();
  EXPECT_EQ(SettingInt("rotat", "iscut", -1), 0);
}

// A sheet of zero bytes is told apart from a damaged one: it ends in a different message.
TEST_F(StartupTest, EmptySheetFileFailsInTheViewGeometry) {
  WriteFileBytes(WorkFile("tempyy.bmp"), QByteArray());
  auto form = Start();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("无效的浮点值指针操作."));
  EXPECT_FALSE(form->previewView->HasPicture());
}

TEST_F(StartupTest, UncreatablePreviewFileIsReported) {
  WriteSheet(MakeTestPicture(200, 250));
  // A folder under the preview's name makes creating the file fail whatever rights the tests run
  // with.
  ASSERT_TRUE(QDir().mkpath(WorkFile("tempyy.jpg")));
  auto form = Start();
  // Further boxes may follow, so only the first one is pinned down.
  ASSERT_GE(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("不能创建文件 tempyy.jpg."));
  EXPECT_FALSE(form->previewView->HasPicture());
}

TEST_F(StartupTest, JpegConversionSourceIsDecodedAtFullSizeAndCut) {
  const QImage source = MakeTestPicture(260, 330, 11);
  const QByteArray jpeg = CjpegOracle(source, 92);
  WriteFileBytes(WorkDir() + QStringLiteral("face.jpg"), jpeg);
  WriteSettingsText(QStringLiteral("[xppath]\npathy=%1\nnamex=face.jpg\nisonefile=1\n"
                                   "[position]\nmex1=20\nmey1=30\nmex2=120\nmey2=160\n")
                        .arg(WorkDir()));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  EXPECT_TRUE(prompts_.shown.empty());
  // JPEG loses detail, so the expected pixels come from decoding the file again and not from the
  // picture it was made from.
  const QImage decoded = DjpegOracle(jpeg);
  EXPECT_EQ(form->sheetView->Picture(), decoded);
  EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(decoded, 20, 30, 120, 160), 100));
  EXPECT_EQ(form->windowTitle(),
            QStringLiteral("转换所选的图片为JPG格式，可任意切分，并以原文件名存盘。"));
}

// The fast path's labels and the icon wait for the first frame, unless a
// [photo] rule shows the readout in it; once built they stand where they
// always stood, hidden until the session shows them.
TEST_F(StartupTest, WhatTheFirstFrameDoesNotShowIsBuiltAfterIt) {
  const struct {
    const char* name;
    QString settings;
    bool conversion;
    bool shownAtStart;
  } cases[] = {
      {"student mode", QString(), false, false},
      {"student mode, a size rule", QStringLiteral("[photo]\nwidth=90\nheight=120\n"), false, true},
      {"conversion", QStringLiteral("[xppath]\npathy=%1\nnamex=face.bmp\nisonefile=1\n"), true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage sheet = MakeTestPicture(200, 260, 4);
    WriteSheet(sheet);
    WriteFileBytes(WorkDir() + QStringLiteral("face.bmp"), MakeBmp24(sheet));
    // QString::arg warns about a text without a place marker, so the folder is filled in only
    // where the text has %1.
    WriteSettingsText(c.conversion ? c.settings.arg(WorkDir()) : c.settings);
    auto form = StartWithoutBox();
    EXPECT_EQ(form->RestBuilt(), c.shownAtStart);
    EXPECT_EQ(form->sizeReadout != nullptr, c.shownAtStart);
    // The window has to be on screen before the label checks, since isVisible() is false for a
    // child of a hidden window.
    ShowAndActivate(*form);
    ASSERT_TRUE(form->RestBuilt());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    const QList<QLabel*> labels = {form->sizeReadout, form->backdropReadout, form->headReadout,
                                   form->photoCountLabel, form->noticeLabel};
    for (QLabel* label : labels) {
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->parentWidget(), form.get());
      // A size rule brings up the size readout and the photo count together; the other three
      // labels stay hidden in every case.
      const bool shown = label == form->sizeReadout || label == form->photoCountLabel;
      EXPECT_EQ(label->isVisible(), c.shownAtStart && shown) << label->objectName().toStdString();
    }
    // In conversion mode the readout's place depends on the slider's, 70 pixels to the right of
    // its left edge; otherwise it is fixed.
    const int readoutLeft = c.conversion ? form->qualitySlider->x() + 70 : 524;
    EXPECT_EQ(form->sizeReadout->pos(), QPoint(readoutLeft, 8));
    EXPECT_EQ(form->noticeLabel->geometry(), QRect(500, 476, 283, 34));
  }
}

// A start in fit view on a sheet larger than the box shows its first frame
// from a few rows of the sheet's file and writes the rest of its pixels after
// it: the window looks as a plain start's, and a drag at once draws its frame
// over the sheet's own pixels and cuts them.
TEST_F(StartupTest, AStartShownFromTheSheetsRowsLooksAsAPlainOneAndIsDraggedAtOnce) {
  // Larger than the 368 x 461 client area, because a sheet that fits the box is shown at actual
  // size even when fit view is stored.
  const QImage sheet = MakeTestPicture(700, 900, 8);
  const QString settings = QStringLiteral(
      "[student]\n0001 张三=\n[position]\nmex1=120\nmey1=200\nmex2=420\nmey2=600\n"
      "[rotat]\niscut=0\n[compres]\ncomprerate=25\n");
  struct Seen {
    QImage sheetShown, previewShown, framed;
    QByteArray preview;
  };
  // Sheet and settings are written anew for each run, so that the second does not start from the
  // rectangle the first one dragged.
  auto run = [&](bool prefetched) {
    WriteSheet(sheet);
    WriteSettingsText(settings);
    auto form = std::make_unique<WindowUnderTest>(prompts_, folder_.ProgDirBytes());
    if (prefetched) {
      // The prefetch must be handed over before Start(), which is where the sheet is loaded.
      form->Session().UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
    }
    form->Start();
    EXPECT_TRUE(prompts_.shown.empty());
    // The pixels the first frame does not show are written after it.
    EXPECT_EQ(form->Session().SheetComplete(), !prefetched);
    ShowAndActivate(*form);
    Seen seen;
    const QRect box(QPoint(0, 0), form->sheetView->size());
    seen.sheetShown = OnScreen(*form, form->sheetView, box);
    seen.previewShown =
        OnScreen(*form, form->previewView, QRect(QPoint(0, 0), form->previewView->size()));
    PointerPress(*form, {30, 40}, Route::kControl);
    PointerMove(*form, {200, 250}, Route::kControl);
    // Grabbed between move and release, while the drag's frame is still on the sheet.
    seen.framed = OnScreen(*form, form->sheetView, box);
    PointerRelease(*form, {200, 250}, Route::kControl);
    QApplication::processEvents();
    seen.preview = PreviewBytes();
    EXPECT_TRUE(prompts_.shown.empty());
    return seen;
  };
  const Seen plain = run(false);
  const Seen fast = run(true);
  EXPECT_EQ(fast.sheetShown, plain.sheetShown);
  EXPECT_EQ(fast.previewShown, plain.previewShown);
  EXPECT_EQ(fast.framed, plain.framed);
  EXPECT_EQ(fast.preview, plain.preview);
  // Guards the comparisons above: two runs that both failed to draw a frame would also be equal.
  EXPECT_NE(fast.framed, fast.sheetShown) << "no frame was drawn";
}

// The content is a valid 24-bit bitmap and only the name lacks its point. The start is therefore
// not refused, unlike for "photo.JPG", but loading the picture fails on the extension.
TEST_F(StartupTest, BmpSourceWithoutAPointPassesTheModeTestButNotTheLoader) {
  WriteFileBytes(WorkDir() + QStringLiteral("photobmp"), MakeBmp24(MakeTestPicture(40, 50)));
  WriteSettingsText(
      QStringLiteral("[xppath]\npathy=%1\nnamex=photobmp\nisonefile=1\n").arg(WorkDir()));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("error"));
  // ")" sorts below ".", so the error box adds no full stop.
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("未知的图象文件扩展名 (.)"));
  EXPECT_FALSE(form->sheetView->HasPicture());
  EXPECT_FALSE(form->previewView->HasPicture());
  EXPECT_FALSE(QFile::exists(WorkFile("tempyy.jpg")));
}

// The settings still ask for conversion, but the named file is absent. The window title and the
// sheet's pixels show which mode was taken.
TEST_F(StartupTest, ConversionSourceMissingFallsBackToTheSheetInStudentMode) {
  const QImage sheet = MakeTestPicture(200, 250, 5);
  WriteSheet(sheet);
  WriteSettingsText(
      QStringLiteral("[xppath]\npathy=%1\nnamex=gone.bmp\nisonefile=1\n").arg(WorkDir()));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zubrelt"));
  EXPECT_EQ(form->sheetView->Picture(), sheet);
}

TEST_F(StartupTest, ShutdownLeavesTheScratchFilesOnDisk) {
  WriteSheet(MakeTestPicture(200, 250));
  {
    // The window lives only inside this block, so the checks after it see what both quitting and
    // destroying it leave behind.
    auto form = Start();
    form->quitButton->click();
    EXPECT_TRUE(form->Closed());
  }
  EXPECT_TRUE(QFile::exists(WorkFile("tempyy.bmp")));
  EXPECT_TRUE(QFile::exists(WorkFile("tempyy.jpg")));
}

}  // namespace
}  // namespace zubrelt::test
