/*
 * Works a PhotoSession through a program folder on disk and checks both what the session reports
 * and what it leaves in the files. A test writes the sheet and the settings first and starts the
 * session after that, since the start reads them and makes the first preview. Steps then change
 * the cut, the turns or the quality, and the preview, photo and settings files are compared with
 * pixels and JPEG bytes worked out separately by the support helpers. Questions to the clerk go to
 * scripted prompts, which record what was shown and hand out prepared answers. Tests that need
 * several starts build their own session over the same folder.
 */
#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/area_scale.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_picture.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "session/photo_session.h"
#include "support/fault_scope.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// The clerk's fast path on a session with no window: keyboard steps of the
// cut, the [photo] rules, saving and moving on, the quality search, the
// roster, the help box; and that none of it changes a byte the tool writes
// while it is not used.

namespace zubrelt::test {
namespace {

// Chinese text is written as UTF-8 literals here and has to be decoded before it is compared or
// stored.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Every section the tool writes is there already, so its writes land in place
// and a [photo] section after them stays the file's last lines.
const QString kToolSections = QStringLiteral(
    "[position]\nxhrightlenx=4\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n"
    "[rotat]\nrotatenum=0\nis3to4=1\niscut=1\n[compres]\ncomprerate=0\n");

// One folder, one set of prompts and one sheet per test. The sheet is 300 x 400, and the stored
// rectangle 20,30,170,230 lies inside it at 150 x 200, already 3:4, so a locked resize starts
// without a correction.
class FastPathTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a folder that could not be set up.
  void SetUp() override { ASSERT_TRUE(folder_.Valid()); }

  QString PhotoDir() const { return folder_.PhotoDir(); }
  QString PhotoFile(const char* number) const { return folder_.PhotoFile(number); }

  // Student mode on sheet_ with four students; `photo` is the [photo] section.
  void WriteStudentMode(const QString& photo = QString()) {
    // The [photo] text goes last, behind the sections the tool writes itself, so a test can
    // predict the settings file by appending to it. The students are listed out of number order.
    folder_.WriteSheet(sheet_);
    folder_.WriteSettingsText(
        QStringLiteral(
            "[student]\n1004 赵六=\n1002 李四=\n1001 张三=\n1003 王五=\n[xppath]\npathx=") +
        PhotoDir() + QStringLiteral("\n") + kToolSections + photo);
  }

  // The assertion leaves only this helper when it fails, so the calling test goes on, though it is
  // already marked as failed.
  void Start(const QString& photo = QString()) {
    WriteStudentMode(photo);
    session_.Start();
    ASSERT_FALSE(session_.Refused());
  }

  // Students are chosen and compared by the bytes of their entry in GBK, not by Unicode text.
  QByteArray Entry(const char* utf8) const { return ToGbk(U(utf8)); }

  // What the cut must be: the rectangle from the sheet, turned.
  QImage ExpectedCutOut(const PixelRect& r, int turns) const {
    // Worked out from the untouched sheet each time, so errors cannot build up from one step to
    // the next and cancel out.
    return ExpectedTurn(ExpectedCut(sheet_, r), turns);
  }

  // The order of these members matters: the session is built from the folder and the prompts, so
  // both must stand above it. Members are destroyed in reverse, which also lets the session go
  // first.
  ProgramFolder folder_;
  ScriptedPrompts prompts_;
  PhotoSession session_{prompts_, folder_.ProgDirBytes()};
  const QImage sheet_ = MakeTestPicture(300, 400, 21);
};

// ---------------------------------------------------------------------------
// Unused, the fast path changes nothing

TEST_F(FastPathTest, WithoutRulesOrShortcutsEveryFileIsByteForByteAsBefore) {
  // A session as the clerk always worked: a drag, a turn, a quality step, two
  // saves, one of them replacing a photo after the question.
  auto run = [&](const QString& photo) {
    // Every run has to begin alike: the record of prompts is emptied for the count below, and one
    // Yes is laid ready for the one question expected.
    prompts_.shown.clear();
    prompts_.confirmAnswers = {Answer::Yes};
    // Photos of the run before would raise extra questions and change the outcome, so the folder
    // is emptied and made again.
    EXPECT_TRUE(QDir(PhotoDir()).removeRecursively() && QDir().mkpath(PhotoDir()));
    // Student 1002 has a photo beforehand, so that saving over it raises the question the Yes is
    // meant for.
    WriteFileBytes(PhotoFile("1002"), CjpegOracle(MakeTestPicture(30, 40, 5), 60));
    WriteStudentMode(photo);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    WorkAsAlways(session);
    EXPECT_FALSE(session.FastPathShown());
    EXPECT_EQ(prompts_.shown.size(), 1u);
    // The order is relied on below: the photo of 1001 is entry 1 and the settings file entry 3.
    return std::vector<QByteArray>{folder_.PreviewBytes(), ReadFileBytes(PhotoFile("1001")),
                                   ReadFileBytes(PhotoFile("1002")), folder_.SettingsBytes()};
  };
  const std::vector<QByteArray> plain = run(QString());
  // Without this, runs that all failed to write the photo would compare equal.
  ASSERT_FALSE(plain[1].isEmpty());
  // Each of these sections sets no rule: an empty one, values that are not positive numbers, a
  // width without its height, and a smallest size above the largest.
  for (const QString& photo :
       {QStringLiteral("[photo]\n"),
        QStringLiteral("[photo]\nwidth=-358\nheight=abc\nminkb=0\nmaxkb=x\ndpi=-300\n"),
        QStringLiteral("[photo]\nwidth=358\n"), QStringLiteral("[photo]\nminkb=50\nmaxkb=20\n")}) {
    SCOPED_TRACE(photo.toStdString());
    std::vector<QByteArray> expected = plain;
    // The only difference allowed is the section the test itself put at the end; the preview and
    // both photos must match to the byte.
    expected[3] += SettingsFileBytes(photo);
    EXPECT_EQ(run(photo), expected);
  }
}

// A rule in the settings is enough for it to show right after the start, and so is any one
// shortcut on a session without rules. The first case is the counterpart: neither a rule nor a
// shortcut, so it stays hidden.
TEST_F(FastPathTest, TheFastPathShowsOnceARuleHoldsOrAShortcutIsUsed) {
  const struct {
    const char* photo;
    std::function<void(PhotoSession&)> use;
    bool shown;
  } cases[] = {
      {.photo = "", .use = [](PhotoSession&) {}, .shown = false},
      {.photo = "[photo]\ndpi=300\n", .use = [](PhotoSession&) {}, .shown = true},
      {.photo = "[photo]\nminkb=20\n", .use = [](PhotoSession&) {}, .shown = true},
      {.photo = "", .use = [](PhotoSession& s) { s.NudgeCut(1, 0); }, .shown = true},
      {.photo = "", .use = [](PhotoSession& s) { s.ResizeCut(CutResize::Grow); }, .shown = true},
      {.photo = "", .use = [](PhotoSession& s) { s.FitQualityToRange(); }, .shown = true},
      {.photo = "", .use = [](PhotoSession& s) { s.SaveAndMoveOn(); }, .shown = true},
      {.photo = "", .use = [](PhotoSession& s) { s.NoteShortcutUsed(); }, .shown = true},
      {.photo = "", .use = [](PhotoSession& s) { s.TakeFoundPhoto(1); }, .shown = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    WriteStudentMode(QString::fromLatin1(c.photo));
    // A new session for each case, since a shortcut used in one would leave the fast path on show
    // for the next.
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    // Some of these calls have little to act on, such as a save with no student chosen or a
    // quality search with no range. Using the shortcut counts, not its success.
    c.use(session);
    EXPECT_EQ(session.FastPathShown(), c.shown);
  }
}

// ---------------------------------------------------------------------------
// Keyboard steps of the cut

TEST_F(FastPathTest, EachStepCutsAgainKeepsTheTurnsAndStoresTheRectangle) {
  // The turn and the quality step come before the steps so that there is something for them to
  // lose: one quarter turn, and a slider at 20, which means quality 80.
  Start();
  session_.TurnByUser();
  session_.StepQuality(20);
  // The steps build on one another from 20,30,170,230, so their order cannot be changed. The grow
  // takes 150 x 200 to 156 x 208, 3 more at the left and right and 4 at the top and bottom, and
  // the shrink leads back to where it began.
  const struct {
    std::function<void()> step;
    PixelRect rect;
  } steps[] = {
      {.step = [&] { session_.NudgeCut(1, 0); }, .rect = {21, 30, 171, 230}},
      {.step = [&] { session_.NudgeCut(0, -10); }, .rect = {21, 20, 171, 220}},
      {.step = [&] { session_.NudgeCut(-10, 10); }, .rect = {11, 30, 161, 230}},
      // Locked 3:4, about the centre: 208 high, 156 wide.
      {.step = [&] { session_.ResizeCut(CutResize::Grow); }, .rect = {8, 26, 164, 234}},
      {.step = [&] { session_.ResizeCut(CutResize::Shrink); }, .rect = {11, 30, 161, 230}},
  };
  for (const auto& s : steps) {
    // Taken before the step, so the check below can demand exactly one encode per step.
    const int encodes = session_.Preview().EncodeCount();
    s.step();
    SCOPED_TRACE(std::to_string(s.rect.Left) + "," + std::to_string(s.rect.Top));
    EXPECT_EQ(session_.CutAfterDecode().Rect(), s.rect);
    EXPECT_EQ(folder_.StoredRect(), s.rect);
    // The rectangle stays in upright sheet coordinates and the turn is applied to the pixels after
    // cutting, so a step neither loses the turn nor adds another.
    EXPECT_EQ(session_.CutAfterDecode().Pixels(), ExpectedCutOut(s.rect, 1));
    EXPECT_EQ(session_.Preview().EncodeCount(), encodes + 1);
    // The file on disk is checked against the new cut at quality 100 - 20 = 80, which shows that
    // the step kept the slider's setting too.
    EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(session_.CutAfterDecode().Pixels(), 80));
    EXPECT_EQ(session_.CutAfterDecode().Turns().stored, 1);
    EXPECT_EQ(folder_.SettingInt("rotat", "rotatenum", -1), 1);
    EXPECT_EQ(folder_.SettingInt("compres", "comprerate", -1), 20);
  }
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(FastPathTest, AStepThatCannotBeTakenDoesNothing) {
  Start();
  // Two steps of 10 bring the left side from 20 to 0, so the next step to the left has no room.
  for (int i = 0; i < 2; ++i) session_.NudgeCut(-10, 0);
  ASSERT_EQ(session_.CutAfterDecode().Rect().Left, 0);
  // Recorded only now, because the two steps above did write the files.
  const QByteArray settings = folder_.SettingsBytes();
  const QByteArray preview = folder_.PreviewBytes();
  const int encodes = session_.Preview().EncodeCount();
  // A step with no room must not encode again or rewrite the settings with the same values.
  session_.NudgeCut(-1, 0);
  // While a drag is on, the keys wait for it.
  session_.PressSheet(QPoint(5, 5));
  // Both keys would have room to act here, so only the drag in progress can be what holds them
  // back.
  session_.NudgeCut(1, 1);
  session_.ResizeCut(CutResize::Grow);
  // Losing the mouse ends the drag without a selection, so the rectangle stays as it was and not a
  // cut from 5,5.
  session_.LoseSheetCapture();
  EXPECT_EQ(session_.CutAfterDecode().Rect(), (PixelRect{0, 30, 150, 230}));
  EXPECT_EQ(session_.Preview().EncodeCount(), encodes);
  EXPECT_EQ(folder_.SettingsBytes(), settings);
  EXPECT_EQ(folder_.PreviewBytes(), preview);
}

// A step writes the slider's position before it encodes and the four corners
// after, each as one version of the settings file; a version the disk refuses
// stops the step where it always stopped, with the same words.
TEST_F(FastPathTest, AStepWritesTheCornersAsOneVersionAndStopsWhereItAlwaysDid) {
  // All three cases work on this one session, so the cut moves down by one pixel each time, from
  // top 30 to 31, 32 and 33.
  Start();
  const struct {
    const char* name;
    int failing;  // which of the step's settings versions the disk refuses; 0 none
    int versions;
    bool previewMade;
  } cases[] = {
      {.name = "the disk takes both", .failing = 0, .versions = 2, .previewMade = true},
      {.name = "the slider's version refused", .failing = 1, .versions = 1, .previewMade = false},
      {.name = "the corners' version refused", .failing = 2, .versions = 2, .previewMade = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored corners are read afresh for each case, because after a refused write they lag
    // behind the session: in the third case the cut goes from 32 to 33 while the file still holds
    // 31.
    const PixelRect stored = folder_.StoredRect();
    PixelRect moved = session_.CutAfterDecode().Rect();
    ++moved.Top;
    ++moved.Bottom;
    const int encodes = session_.Preview().EncodeCount();
    std::atomic<int> versions{0};
    QString error;
    {
      // Only the creation of a new settings version is counted and, if chosen, answered with a
      // full disk; other stages and files pass with 0. The count is raised before it is compared
      // and so starts at 1, which means a failing number of 0 matches none. The surrounding block
      // ends the fault before the checks read the folder.
      FaultScope disk([&](WriteStage stage, const std::string& target) {
        if (stage != WriteStage::Create || !target.ends_with("xjpara.ini")) return 0;
        return ++versions == c.failing ? ENOSPC : 0;
      });
      try {
        session_.NudgeCut(0, 1);
      } catch (const Error& e) {
        error = e.text();
      }
    }
    // A refusal of the first version must end the step there: a count of 2 in that case would mean
    // that it went on to the corners.
    EXPECT_EQ(versions.load(), c.versions);
    EXPECT_EQ(error, c.failing == 0 ? QString()
                                    : QStringLiteral("写 %1 失败").arg(folder_.SettingsPath()));
    // The session's own cut has moved even if the disk refused a version, so it can be ahead of
    // the stored rectangle.
    EXPECT_EQ(session_.CutAfterDecode().Rect(), moved);
    // The encode lies between the two writes: a refusal of the slider's version prevents it, a
    // refusal of the corners' version comes too late to.
    EXPECT_EQ(session_.Preview().EncodeCount(), encodes + (c.previewMade ? 1 : 0));
    // All four corners or none.
    EXPECT_EQ(folder_.StoredRect(), c.failing == 0 ? moved : stored);
  }
}

// An upright step takes no fresh picture: its cut is the sheet's own pixels.
// A turned one is cut into the picture the step before it cut; a picture
// somebody still holds is never written over.
TEST_F(FastPathTest, StepsOfOneSizeTakeNoFreshPicture) {
  Start();
  // Held by reference so that the addresses taken below belong to the session's own sheet.
  // constBits is used because bits could make a separate copy of shared pixels.
  const QImage& sheet = session_.SheetAfterDecode();
  const uchar* const sheetFirst = sheet.constBits();
  const uchar* const sheetEnd = sheetFirst + sheet.sizeInBytes();
  // One pixel down and one up in turn, so the size stays the same and the cut never reaches an
  // edge. The turns are taken from the session, which lets the same check serve before and after
  // the quarter turn.
  auto step = [this](int i) {
    session_.NudgeCut(0, i % 2 == 0 ? 1 : -1);
    EXPECT_EQ(
        session_.CutAfterDecode().Pixels(),
        ExpectedCutOut(session_.CutAfterDecode().Rect(), session_.CutAfterDecode().Turns().given));
    EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(session_.CutAfterDecode().Pixels(), 100));
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    step(i);
    // An upright cut must point into the sheet's memory, from its first byte up to but not
    // including its end. An address elsewhere means that the pixels were copied.
    const uchar* bits = session_.CutAfterDecode().Pixels().constBits();
    EXPECT_TRUE(bits >= sheetFirst && bits < sheetEnd) << "an upright cut copied the sheet";
  }
  session_.TurnByUser();
  // This copy shares its pixels with the session's cut, as QImage copies do, and so stands for a
  // holder the steps must respect. The deep copy below it keeps the values for comparison.
  const QImage held = session_.CutAfterDecode().Pixels();
  const QImage heldPixels = held.copy();
  // Several steps in a row, so that a picture used again would come round to the held one if
  // nothing prevented it.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    step(i);
  }
  // If a step had written into the shared pixels, the held picture would have changed along with
  // them and would differ from the deep copy.
  EXPECT_EQ(held, heldPixels);
}

TEST_F(FastPathTest, AStepAfterTurnsFromStartUpKeepsThemToo) {
  // Stored turns of 3 are three turns of the cut; a stored -2 turns nothing.
  for (const int stored : {3, -2}) {
    SCOPED_TRACE(stored);
    // The replacement edits the string in place, so each round begins with its own copy that still
    // contains rotatenum=0.
    QString settings = kToolSections;
    WriteStudentMode();
    folder_.WriteSettingsText(settings.replace(QStringLiteral("rotatenum=0"),
                                               QStringLiteral("rotatenum=%1").arg(stored)));
    folder_.WriteSheet(sheet_);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    session.NudgeCut(0, 1);
    // The rectangle is the stored one moved down by one. Its pixels get the 3 turns of the first
    // round and none in the second, where the stored count is negative.
    EXPECT_EQ(session.CutAfterDecode().Pixels(),
              ExpectedCutOut(PixelRect{20, 31, 170, 231}, stored > 0 ? stored : 0));
    // The step leaves the stored count alone. The fallback of 0 differs from both values, so a
    // lost key would fail here.
    EXPECT_EQ(folder_.SettingInt("rotat", "rotatenum", 0), stored);
  }
}

// ---------------------------------------------------------------------------
// The [photo] rules

TEST_F(FastPathTest, ThePhotoSizeMakesPreviewAndPhotoExactlyThatSize) {
  Start(QStringLiteral("[photo]\nwidth=120\nheight=150\n"));
  // The expected preview is the cut, turned first and scaled afterwards to cover 120 x 150. The
  // order matters for a turned cut, whose sides are exchanged by the time it is scaled.
  auto expectPreview = [&](const PixelRect& rect, int turns) {
    const QImage scaled = ScaleToCover(ExpectedCutOut(rect, turns), 120, 150);
    EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(scaled, 100));
    ASSERT_TRUE(session_.Preview().Picture());
    EXPECT_EQ(session_.Preview().Picture()->Width(), 120);
    EXPECT_EQ(session_.Preview().Picture()->Height(), 150);
  };
  expectPreview(PixelRect{20, 30, 170, 230}, 0);
  // The lock holds 120:150 for a drag.
  session_.PressSheet(QPoint(10, 10));
  // The drag is 50 x 200, so the height decides and the width becomes 200 * 120 / 150 = 160, which
  // puts the right side at 170. With the usual 3:4 it would be 150 wide.
  session_.ReleaseSheet(QPoint(60, 210));
  EXPECT_EQ(session_.CutAfterDecode().Rect(), (PixelRect{10, 10, 170, 210}));
  expectPreview(PixelRect{10, 10, 170, 210}, 0);
  // Turned, the landscape cut is still made to cover 120 x 150, not stretched.
  session_.TurnByUser();
  expectPreview(PixelRect{10, 10, 170, 210}, 1);
  // A step after the turn goes through the same scaling, so the preview is still 120 x 150
  // although the turned cut is 200 x 160.
  session_.NudgeCut(1, 0);
  expectPreview(PixelRect{11, 10, 171, 210}, 1);
  session_.ChooseStudent(Entry("1003 王五"));
  session_.Save();
  // The photo is the preview's bytes, not a second encode, so the clerk saves what was shown.
  EXPECT_EQ(ReadFileBytes(PhotoFile("1003")), folder_.PreviewBytes());
}

TEST_F(FastPathTest, TheResolutionIsWrittenIntoPreviewAndPhoto) {
  Start(QStringLiteral("[photo]\ndpi=350\n"));
  // The density is put into the finished JPEG, so the bytes are those of an ordinary encode apart
  // from the header's density fields.
  const QByteArray expected =
      WithJfifDensity(CjpegOracle(session_.CutAfterDecode().Pixels(), 100), 350);
  EXPECT_EQ(folder_.PreviewBytes(), expected);
  session_.ChooseStudent(Entry("1001 张三"));
  session_.Save();
  // Unit 1 in a JFIF header stands for dots per inch, and the same value applies across and down.
  EXPECT_EQ(ReadJfifDensity(ReadFileBytes(PhotoFile("1001"))), (JfifDensity{1, 350, 350}));
}

TEST_F(FastPathTest, TheRulesAreForStudentPhotosOnly) {
  const QString source = folder_.WorkDir() + QStringLiteral("src/");
  ASSERT_TRUE(QDir().mkpath(source));
  WriteFileBytes(source + QStringLiteral("scan.bmp"), MakeBmp24(sheet_));
  // These settings name a single source file in place of a student list, which selects the
  // conversion mode. The [photo] section is complete and valid, so the rules would apply if only
  // the settings decided.
  folder_.WriteSettingsText(
      QStringLiteral("[xppath]\npathy=%1\nnamex=scan.bmp\nisonefile=1\n").arg(source) +
      kToolSections + QStringLiteral("[photo]\nwidth=60\nheight=80\nmaxkb=1\ndpi=300\n"));
  session_.Start();
  ASSERT_EQ(session_.Mode(), SessionMode::Conversion);
  EXPECT_FALSE(session_.Rules().Any());
  EXPECT_FALSE(session_.FastPathShown());
  // Full quality, the cut's own 150 x 200 pixels and no density: neither the 60 x 80 size nor the
  // 300 dpi has left a mark.
  EXPECT_EQ(folder_.PreviewBytes(),
            CjpegOracle(ExpectedCutOut(PixelRect{20, 30, 170, 230}, 0), 100));
  // The 1 KB limit would raise a question on a student photo; here the save goes through and asks
  // for the window to be closed.
  EXPECT_EQ(session_.Save(), AfterSave::CloseWindow);
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(FastPathTest, APhotoOutsideTheSizeRangeIsSavedOnlyAfterTheClerkConfirms) {
  // The default cut at quality 100 is far above 1 KB.
  Start(QStringLiteral("[photo]\nmaxkb=1\n"));
  WriteFileBytes(PhotoFile("1002"), CjpegOracle(MakeTestPicture(30, 40, 5), 60));
  // Kept so that a refusal can be checked against the photo as it was before any of the cases.
  const QByteArray old = ReadFileBytes(PhotoFile("1002"));
  // The size in the question comes from the preview on disk, because those are the bytes a save
  // would write.
  const QString asked =
      QStringLiteral("相片文件为 %1，不符合规定的大小（至多 1 KB）。是否仍然存盘？")
          .arg(KilobyteText(folder_.PreviewBytes().size()));
  const struct {
    const char* entry;
    // Given out in the order of the questions, one for each. A dismissed box counts like a No.
    std::vector<Answer> answers;
    int questions;
    bool written;
  } cases[] = {
      {.entry = "1001 张三", .answers = {Answer::No}, .questions = 1, .written = false},
      {.entry = "1001 张三", .answers = {Answer::Dismissed}, .questions = 1, .written = false},
      {.entry = "1001 张三", .answers = {Answer::Yes}, .questions = 1, .written = true},
      // The range is asked about first, the photo it replaces next.
      {.entry = "1002 李四",
       .answers = {Answer::Yes, Answer::No},
       .questions = 2,
       .written = false},
      {.entry = "1002 李四",
       .answers = {Answer::Yes, Answer::Yes},
       .questions = 2,
       .written = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.answers.size()));
    // The third case writes this photo, and left in place it would add a replacement question to
    // any later save for 1001. The photo of 1002 is not restored, which works because only the
    // last case replaces it.
    QFile::remove(PhotoFile("1001"));
    prompts_.shown.clear();
    prompts_.confirmAnswers = c.answers;
    session_.ChooseStudent(Entry(c.entry));
    session_.Save();
    ASSERT_EQ(static_cast<int>(prompts_.shown.size()), c.questions);
    // Whatever is asked afterwards, the first box shown is the one about the size.
    EXPECT_EQ(prompts_.shown[0].text, asked);
    // The fourth character of the entry is the last digit of the number and tells 1001 from 1002.
    const QString file = PhotoFile(c.entry[3] == '1' ? "1001" : "1002");
    const QByteArray before = c.entry[3] == '1' ? QByteArray() : old;
    // A photo of 1001 that was not written reads as empty bytes, and an unreplaced one of 1002
    // must be the old file to the byte.
    EXPECT_EQ(ReadFileBytes(file), c.written ? folder_.PreviewBytes() : before);
  }
}

TEST_F(FastPathTest, APhotoInsideTheRangeIsSavedUnasked) {
  // The range is wide enough for the default cut at full quality, so there is nothing to ask; nor
  // does 1001 have a photo to replace.
  Start(QStringLiteral("[photo]\nminkb=1\nmaxkb=1000\n"));
  session_.ChooseStudent(Entry("1001 张三"));
  session_.Save();
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(ReadFileBytes(PhotoFile("1001")), folder_.PreviewBytes());
}

// ---------------------------------------------------------------------------
// The quality for the size range

TEST_F(FastPathTest, TheSearchFindsTheHighestQualityWhoseFileFitsWithinEightEncodes) {
  // Ranges made from the sizes libjpeg really gives this cut.
  const QImage cut = ExpectedCutOut(PixelRect{20, 30, 170, 230}, 0);
  // The size for every quality, so that the best answer can be looked up instead of being taken
  // from the search under test.
  std::map<int, qsizetype> sizes;
  for (int q = 1; q <= 100; ++q) sizes[q] = EncodeJpeg(cut, static_cast<std::uint8_t>(q)).size();
  // The division cuts to whole kilobytes, so the file at quality 60 can itself be larger than the
  // limit made from it. The expected quality is therefore worked out below and not assumed to be
  // 60.
  const int kbAt60 = static_cast<int>(sizes[60] / 1024);
  const int kbAt90 = static_cast<int>(sizes[90] / 1024);
  const QString ranges[] = {
      QStringLiteral("maxkb=%1\n").arg(kbAt60),
      QStringLiteral("minkb=%1\nmaxkb=%2\n").arg(kbAt60).arg(kbAt90),
      QStringLiteral("minkb=1\n"),
  };
  for (const QString& range : ranges) {
    SCOPED_TRACE(range.toStdString());
    WriteStudentMode(QStringLiteral("[photo]\n") + range);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    std::optional<int> expected;
    // The map runs from quality 1 upwards, so the last one that fits remains, which is the
    // highest. The session's own rule decides what fits.
    for (const auto& [q, size] : sizes) {
      if (session.Rules().InRange(size)) expected = q;
    }
    ASSERT_TRUE(expected);
    const int encodes = session.Preview().EncodeCount();
    session.FitQualityToRange();
    // Trying every quality could take 100 encodes; the bound makes sure that the search narrows
    // the range instead of walking through it.
    EXPECT_LE(session.Preview().EncodeCount() - encodes, 8);
    EXPECT_EQ(session.Preview().Quality(), *expected);
    // The settings hold the slider's position and not the quality: quality 60 is stored as 40.
    EXPECT_EQ(folder_.SettingInt("compres", "comprerate", -1), 100 - *expected);
    EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(cut, *expected));
    // The picture in memory and the file on disk must both be the chosen quality, not the last one
    // the search happened to try.
    EXPECT_EQ(session.Preview().Picture()->Data(), folder_.PreviewBytes());
    // Only the beginning of the notice is fixed here; what follows the quality is left open.
    EXPECT_TRUE(session.Notice().startsWith(QStringLiteral("质量 %1：").arg(*expected)));
  }
}

TEST_F(FastPathTest, TheSearchSaysSoWhenNoQualityFitsOrNoRangeIsSet) {
  // Two ways to come away empty: a smallest size that no quality of this cut can reach, and
  // settings with no range to search for. Each has a notice of its own.
  const struct {
    const char* photo;
    QString notice;
  } cases[] = {
      {.photo = "[photo]\nminkb=100000\n",
       .notice = QStringLiteral("没有一种质量能使相片文件符合规定的大小（至少 100000 KB）。")},
      {.photo = "",
       .notice = QStringLiteral("设置文件的 [photo] 节没有规定相片文件的大小（minkb、maxkb）。")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    WriteStudentMode(QString::fromLatin1(c.photo));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    const QByteArray settings = folder_.SettingsBytes();
    const QByteArray preview = folder_.PreviewBytes();
    // A search without a result has to leave no trace: the slider stays at 0, and the settings and
    // the preview keep their bytes whatever was tried on the way.
    session.FitQualityToRange();
    EXPECT_EQ(session.Notice(), c.notice);
    EXPECT_EQ(session.Preview().SliderPosition(), 0);
    EXPECT_EQ(folder_.SettingsBytes(), settings);
    EXPECT_EQ(folder_.PreviewBytes(), preview);
    EXPECT_TRUE(prompts_.shown.empty());
  }
}

// ---------------------------------------------------------------------------
// Saving and moving on, and the roster

TEST_F(FastPathTest, SaveAndMoveOnChoosesTheNextStudentInListOrderWithoutAPhoto) {
  Start();
  WriteFileBytes(PhotoFile("1002"), CjpegOracle(MakeTestPicture(30, 40, 5), 60));
  // The photo was put there after the start, and the count includes it all the same.
  EXPECT_EQ(session_.Students().PhotoCount(), 1);
  session_.ChooseStudent(Entry("1003 王五"));
  // Each round saves the student the round before moved on to, so the rows form a chain. Student
  // 1002 is not offered in any of them, having had a photo from the beginning.
  const struct {
    const char* saved;
    const char* next;
    int count;
  } rounds[] = {
      {.saved = "1003", .next = "1004 赵六", .count = 2},
      // round to the top, past nobody
      {.saved = "1004", .next = "1001 张三", .count = 3},
      // everyone has a photo: the list stays
      {.saved = "1001", .next = "1001 张三", .count = 4},
  };
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.saved);
    EXPECT_EQ(session_.SaveAndMoveOn(), AfterSave::KeepWindowOpen);
    EXPECT_EQ(ReadFileBytes(PhotoFile(r.saved)), folder_.PreviewBytes());
    EXPECT_EQ(session_.Students().ChosenEntry(), Entry(r.next));
    ASSERT_TRUE(session_.Students().Shown());
    // The student on show has to follow the chosen entry, whose first four bytes are the number.
    EXPECT_EQ(session_.Students().Shown()->number, Entry(r.next).left(4));
    EXPECT_EQ(session_.Students().PhotoCount(), r.count);
  }
  // The last one was already the chosen one: it keeps its photo on show.
  ASSERT_TRUE(session_.Students().ExistingPhoto());
  // With nobody left to move on to, the clerk is told so in a notice and not in a box, which is
  // why the record of prompts stays empty.
  EXPECT_EQ(session_.Notice(), QStringLiteral("名单中的学生都已有相片。"));
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(FastPathTest, WithoutAWrittenPhotoTheListStaysWhereItWas) {
  Start();
  WriteFileBytes(PhotoFile("1002"), CjpegOracle(MakeTestPicture(30, 40, 5), 60));
  // No student chosen: the save button's box, and no choice made.
  session_.SaveAndMoveOn();
  // The save reports the missing choice in a box, and moving on must not pick the first student in
  // its place.
  EXPECT_EQ(prompts_.Count(QStringLiteral("information")), 1);
  EXPECT_TRUE(session_.Students().ChosenEntry().isEmpty());
  // A photo kept after the question: the same student stays chosen.
  session_.ChooseStudent(Entry("1002 李四"));
  // The No answers the question about replacing the photo of 1002, so nothing is written.
  prompts_.confirmAnswers = {Answer::No};
  session_.SaveAndMoveOn();
  // Students without a photo remain in the list, so moving on would have been possible. Staying
  // shows that only a written photo moves the choice.
  EXPECT_EQ(session_.Students().ChosenEntry(), Entry("1002 李四"));
  EXPECT_TRUE(session_.Notice().isEmpty());
}

TEST(PhotoRulesHelpTest, TheHelpLinesNameEachPhotoKeyWithItsValueOrUnset) {
  // Built by hand without a session, and with no resolution, so set and unset values appear in the
  // same text. The limits are held in bytes and have to read as 20 and 40 KB.
  PhotoRules rules;
  rules.size = QSize(358, 441);
  rules.minBytes = 20 * 1024;
  rules.maxBytes = 40 * 1024;
  const QString text = PhotoRulesHelpLines(rules).join(QLatin1Char('\n'));
  for (const char* part : {"[photo]", "width、height", "358 × 441", "minkb、maxkb", "20–40 KB",
                           "dpi：写入相片的分辨率（每英寸点数）。当前：未设定"}) {
    EXPECT_TRUE(text.contains(U(part))) << part;
  }
  // With no rules at all, the mark for an unset value must occur exactly seven times over all the
  // lines, so adding or dropping a line that carries it changes this count.
  EXPECT_EQ(PhotoRulesHelpLines(PhotoRules{}).join(QLatin1Char('\n')).count(U("未设定")), 7);
}

}  // namespace
}  // namespace zubrelt::test
