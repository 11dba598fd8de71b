/*
 * Takes cuts in one PhotoSession, lets it go out of scope, then starts a second on the same
 * folder, so that what the second shows can only come from the settings file. Expected pixels are
 * worked out from the sheet by the imaging functions and compared with what the session cut.
 */
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "imaging/cut_and_turn.h"
#include "session/cut/cut_steps.h"
#include "session/found/found_cut.h"
#include "session/photo_session.h"
#include "settings/profile.h"
#include "settings/profile_writer.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// A turned print taken from the sheet: its angle stored beside the
// rectangle, kept by the keyboard's steps, restored by the next start, and
// set back to 0 by an upright cut; a settings file that never sees a turned
// print keeps today's bytes.

namespace zubrelt::test {
namespace {

// Each test calls WriteSettings before it builds a session, since the session takes its starting
// cut from that file.
class TurnedCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    folder_.WriteSheet(sheet_);
  }

  // Student mode, the cut (20, 30)-(170, 230) turned once, the lock off,
  // `more` added to the [position] section.
  void WriteSettings(const QString& more = QString()) {
    // The extra text lands between mey2 and the [rotat] header, so it belongs to [position] and
    // has to end with a line break, or it would run into that header.
    folder_.WriteSettingsText(
        QStringLiteral("[student]\n1001 张三=\n[xppath]\npathx=") + folder_.PhotoDir() +
        QStringLiteral("\n[position]\nxhrightlenx=4\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n") +
        more +
        QStringLiteral("[rotat]\nrotatenum=1\nis3to4=0\niscut=1\n[compres]\ncomprerate=20\n"));
  }

  // Waits for pending writes first, since a value read earlier could be the one before the step
  // under test. A missing key gives an empty array, which differs from a stored 0.
  QByteArray StoredAngle() const {
    ProfileWriter::WaitForAll();
    return ReadProfileString(folder_.SettingsPath().toStdString(), "position", "meangle",
                             QByteArray());
  }

  // The found photos are handed over after the start, so the first cut shown is the one from the
  // settings file.
  void Start(PhotoSession& session) {
    session.Start();
    ASSERT_FALSE(session.Refused());
    session.SetFoundPhotos(photos_);
  }

  const QImage sheet_ = MakeTestPicture(600, 450, 7);
  // A print turned 2 degrees, and one within the finder's error of level.
  const std::vector<FoundPhoto> photos_ = {Tilted(200.2, 210.6, 151, 203.4, 2),
                                           Tilted(430, 220, 150, 200, 0.1)};
  ProgramFolder folder_;
  ScriptedPrompts prompts_;
};

TEST_F(TurnedCutTest, AngleIsStoredKeptByStepsAndRestoredWithTheSamePixels) {
  WriteSettings();
  TurnedCut cut = CutOfFoundPhoto(photos_[0], std::nullopt, sheet_.size());
  // Centre and size rounded to whole pixels: 200.2 - 75.5 = 124.7 gives 125 and 200.2 + 75.5 =
  // 275.7 gives 276; down the sheet, 210.6 less and plus 101.7 gives 109 and 312.
  ASSERT_EQ(cut, (TurnedCut{PixelRect{125, 109, 276, 312}, 2}));
  QImage pixels;
  {
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    Start(session);
    session.TakeFoundPhoto(1);
    EXPECT_EQ(session.CutAfterDecode().Turned(), cut);
    // The file starts with rotatenum=1, yet no quarter turn shows here: taking a found photo
    // begins again from no turns.
    EXPECT_EQ(session.CutAfterDecode().Pixels(), CutTurnedRect(sheet_, cut));
    EXPECT_EQ(folder_.StoredRect(), cut.rect);
    EXPECT_EQ(StoredAngle(), QByteArray("2"));
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nudge", [&] { session.NudgeCut(10, -1); }},
        {"grow", [&] { session.ResizeCut(CutResize::Grow); }},
    };
    // The same two changes in the same order as the steps, made on the rectangle alone; the angle
    // in cut stays 2.
    cut.rect = ResizedCut(NudgedCut(cut.rect, 10, -1, sheet_.size()), CutResize::Grow, std::nullopt,
                          sheet_.size());
    for (const auto& [name, step] : steps) step();
    EXPECT_EQ(session.CutAfterDecode().Turned(), cut);
    EXPECT_EQ(folder_.StoredRect(), cut.rect);
    EXPECT_EQ(StoredAngle(), QByteArray("2"));
    // The clerk's quarter turn comes after the straightening.
    session.TurnByUser();
    pixels = session.CutAfterDecode().Pixels();
    EXPECT_EQ(pixels, TurnClockwise(CutTurnedRect(sheet_, cut)));
  }
  PhotoSession again(prompts_, folder_.ProgDirBytes());
  Start(again);
  EXPECT_EQ(again.CutAfterDecode().Turned(), cut);
  EXPECT_EQ(again.CutAfterDecode().Pixels(), pixels);
  // The clerk's one turn after the photo was taken, not added to the one the file began with.
  EXPECT_EQ(again.CutAfterDecode().Turns().stored, 1);
}

TEST_F(TurnedCutTest, AnUprightCutSetsTheStoredAngleTo0) {
  const struct {
    const char* name;
    std::function<void(PhotoSession&)> upright;
  } cases[] = {
      {"a photo within the finder's error of level", [](PhotoSession& s) { s.TakeFoundPhoto(1); }},
      {"a drag",
       [](PhotoSession& s) {
         // The drag runs from the lower right to the upper left, so the corners arrive in reverse
         // order.
         s.PressSheet(QPoint(170, 200));
         s.ReleaseSheet(QPoint(20, 30));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so both begin from the turned cut and not from what the case
    // before left.
    WriteSettings(QStringLiteral("meangle=2\n"));
    PixelRect upright;
    {
      PhotoSession session(prompts_, folder_.ProgDirBytes());
      Start(session);
      // The saved cut comes back turned, as it was left.
      EXPECT_EQ(session.CutAfterDecode().Turned(), (TurnedCut{PixelRect{20, 30, 170, 230}, 2}));
      // To the upright photo from the turned one, or from nothing.
      session.TakeFoundPhoto(1);
      c.upright(session);
      upright = session.CutAfterDecode().Rect();
      EXPECT_EQ(session.CutAfterDecode().Turned().angleDegrees, 0);
      EXPECT_EQ(session.CutAfterDecode().Pixels(), CutRect(sheet_, upright));
      EXPECT_EQ(StoredAngle(), QByteArray("0"));
      // A step of an upright cut stays upright.
      session.NudgeCut(1, 0);
      // The nudge moved the rectangle, and the next start has to bring back the moved one.
      upright = session.CutAfterDecode().Rect();
      EXPECT_EQ(session.CutAfterDecode().Turned().angleDegrees, 0);
    }
    PhotoSession again(prompts_, folder_.ProgDirBytes());
    Start(again);
    EXPECT_EQ(again.CutAfterDecode().Turned(), (TurnedCut{upright, 0}));
    // The file began with rotatenum=1, but the restart shows no quarter turn, so the upright cut
    // reset the stored turns as well as the angle.
    EXPECT_EQ(again.CutAfterDecode().Pixels(),
              ExpectedCut(sheet_, upright.Left, upright.Top, upright.Right, upright.Bottom));
  }
}

TEST_F(TurnedCutTest, AStoredAngleThatCannotBeMeantStartsUpright) {
  // Text that is no number, angles too large for a tilt, values that C's number parsing accepts
  // without being finite, an overflow, and a decimal comma.
  for (const char* stored : {"abc", "46", "-90", "nan", "inf", "1e999", "2,5"}) {
    SCOPED_TRACE(stored);
    WriteSettings(QStringLiteral("meangle=%1\n").arg(QLatin1String(stored)));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    Start(session);
    // Only the angle is dropped: the stored rectangle and the stored quarter turn still apply.
    EXPECT_EQ(session.CutAfterDecode().Turned(), (TurnedCut{PixelRect{20, 30, 170, 230}, 0}));
    EXPECT_EQ(session.CutAfterDecode().Pixels(),
              ExpectedTurn(ExpectedCut(sheet_, 20, 30, 170, 230), 1));
  }
}

TEST_F(TurnedCutTest, WithoutATurnedPrintTheSettingsFileKeepsTodaysBytes) {
  WriteSettings();
  const QByteArray before = folder_.SettingsBytes();
  {
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    Start(session);
    // Replaces the photos Start handed over. With one photo in the list, both takes below land on
    // it.
    session.SetFoundPhotos({photos_[1]});  // the level one alone
    session.TakeFoundPhoto(1);
    session.NudgeCut(-3, 2);
    session.ResizeCut(CutResize::Shrink);
    session.TurnByUser();
    session.PressSheet(QPoint(170, 200));
    session.ReleaseSheet(QPoint(40, 60));
    session.TakeFoundPhoto(1);
    session.TurnByUser();
  }
  PhotoSession again(prompts_, folder_.ProgDirBytes());
  Start(again);
  // A session started from a file without the angle key must not add it when it stores a step.
  again.ResizeCut(CutResize::Grow);
  // Only the keys the tool has always written, in their places.
  const PixelRect rect = folder_.StoredRect();
  // Built from the bytes before, with values replaced in place, so the comparison also notices a
  // moved line or an added key.
  QByteArray expected = before;
  const std::pair<const char*, int> keys[] = {
      {"mex1", rect.Left}, {"mey1", rect.Top}, {"mex2", rect.Right}, {"mey2", rect.Bottom}};
  for (const auto& [key, value] : keys) {
    expected = SetProfileValue(expected, "position", key, QByteArray::number(value));
  }
  // The expected rectangle was read from the file itself, so it is checked against the session
  // too; otherwise a wrong stored cut would agree with itself.
  EXPECT_EQ(rect, again.CutAfterDecode().Rect());
  // The clerk turned twice, but the last photo was taken in between and began again from none, so
  // 1 is stored and not 2.
  expected = SetProfileValue(expected, "rotat", "rotatenum", "1");
  EXPECT_EQ(folder_.SettingsBytes(), expected);
  EXPECT_FALSE(folder_.SettingsBytes().contains("meangle"));
}

}  // namespace
}  // namespace zubrelt::test
