#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <numbers>
#include <string>
#include <vector>

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/cut_and_turn.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"
#include "session/cut/cut_steps.h"
#include "session/found/found_cut.h"
#include "session/found/placed_cut.h"
#include "session/loaders/photo_finder_module.h"
#include "session/photo_session.h"
#include "settings/profile.h"
#include "settings/profile_writer.h"
#include "settings/startup_settings.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// Taking the photos found on the sheet, on a session with no window: each
// Ctrl+N's cut, in reading order and round again, with and without the lock;
// waiting for the search; a sheet without photos; and that neither the search
// nor its photos change a byte the tool writes while Ctrl+N is not used.

namespace zubrelt::test {
namespace {

const sheets::Sheet& PhotoSheet() {
  static const sheets::Sheet sheet = FourPhotoSheet();
  return sheet;
}

// The largest area of a centred rectangle of that ratio in the photo.
double LargestAreaAtRatio(const FoundPhoto& photo, int ratioWidth, int ratioHeight) {
  double lo = 0, hi = photo.Width + photo.Height;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (CentredRectFits(photo, mid * ratioWidth / ratioHeight, mid) ? lo : hi) = mid;
  }
  return lo * lo * ratioWidth / ratioHeight;
}

// The cut lies in the true photo (within the finder's two pixels) and is
// nearly the largest centred one there can be.
void ExpectInsideAndNearlyLargest(const PixelRect& cut, const sheets::TruePhoto& truth,
                                  double largestArea) {
  const FoundPhoto photo = FromTruth(truth);
  for (const auto& [x, y] : {std::pair{cut.Left, cut.Top}, std::pair{cut.Right, cut.Top},
                             std::pair{cut.Right, cut.Bottom}, std::pair{cut.Left, cut.Bottom}}) {
    EXPECT_TRUE(InPhoto(photo, x, y, 2.0)) << "corner " << x << ", " << y;
  }
  EXPECT_GE(double(cut.Width() * cut.Height()), 0.96 * largestArea);
}

// The corners of a turned cut on the sheet, in the order of the photo's.
std::array<sheets::Point, 4> CornersOf(const TurnedCut& cut) {
  const double a = cut.angleDegrees * std::numbers::pi / 180;
  const double cx = (double(cut.rect.Left) + cut.rect.Right) / 2;
  const double cy = (double(cut.rect.Top) + cut.rect.Bottom) / 2;
  const double hx = double(cut.rect.Width()) / 2, hy = double(cut.rect.Height()) / 2;
  const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  std::array<sheets::Point, 4> corners;
  for (std::size_t i = 0; i < 4; ++i) {
    corners[i] = {cx + local[i][0] * std::cos(a) - local[i][1] * std::sin(a),
                  cy + local[i][0] * std::sin(a) + local[i][1] * std::cos(a)};
  }
  return corners;
}

// A turned cut is the whole print, turned with it: each corner on the true
// photo's, within the finder's two pixels and the half pixel of placing it.
void ExpectOnTheTruePhoto(const TurnedCut& cut, const sheets::TruePhoto& truth) {
  const std::array<sheets::Point, 4> corners = CornersOf(cut);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_LE(std::hypot(corners[i].x - truth.corners[i].x, corners[i].y - truth.corners[i].y), 3.0)
        << "corner " << i;
  }
}

class FoundPhotosTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.Valid()); }

  // Student mode on `sheet`: the cut (20, 30)-(170, 230) turned once,
  // quality 80, the lock as given, `photo` the [photo] section.
  void WriteStudentMode(const QImage& sheet, bool locked = false,
                        const QString& photo = QString()) {
    folder_.WriteSheet(sheet);
    folder_.WriteSettingsText(
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n[xppath]\npathx=") + folder_.PhotoDir() +
        QStringLiteral("\n[position]\nxhrightlenx=4\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n"
                       "[rotat]\nrotatenum=1\nis3to4=%1\niscut=1\n[compres]\ncomprerate=20\n")
            .arg(locked ? 1 : 0) +
        photo);
  }

  QByteArray StoredAngle() const {
    ProfileWriter::WaitForAll();
    return ReadProfileString(folder_.SettingsPath().toStdString(), "position", "meangle",
                             QByteArray());
  }

  ProgramFolder folder_;
  ScriptedPrompts prompts_;
};

TEST_F(FoundPhotosTest, EachPressTakesTheNextPhotoInReadingOrderAsAReleaseWould) {
  const QImage& sheet = PhotoSheet().image;
  WriteStudentMode(sheet);
  PhotoSession session(prompts_, folder_.ProgDirBytes());
  session.Start();
  session.SetFoundPhotos(FindPhotos(sheet));
  ASSERT_EQ(session.Found().List()->size(), PhotoSheet().truth.size());
  const struct {
    int step;
    std::size_t photo;
  } presses[] = {{-1, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 0}, {-1, 3}, {-1, 2}};
  for (const auto& p : presses) {
    SCOPED_TRACE(std::to_string(p.step) + " to " + std::to_string(p.photo));
    // A turn first, which the press must undo as a release does.
    session.TurnByUser();
    const int encodes = session.Preview().EncodeCount();
    session.TakeFoundPhoto(p.step);
    ASSERT_EQ(session.Found().Taken(), p.photo);
    const TurnedCut turned = session.CutAfterDecode().Turned();
    const PixelRect& cut = turned.rect;
    EXPECT_EQ(turned,
              CutOfFoundPhoto((*session.Found().List())[p.photo], std::nullopt, sheet.size()));
    const sheets::TruePhoto& truth = PhotoSheet().truth[p.photo];
    if (turned.IsTurned()) {
      ExpectOnTheTruePhoto(turned, truth);
      EXPECT_EQ(session.CutAfterDecode().Pixels(), CutTurnedRect(sheet, turned));
    } else {
      ExpectInsideAndNearlyLargest(cut, truth, LargestAreaBySearch(FromTruth(truth)));
      EXPECT_EQ(session.CutAfterDecode().Pixels(),
                ExpectedCut(sheet, cut.Left, cut.Top, cut.Right, cut.Bottom));
    }
    EXPECT_EQ(folder_.StoredRect(), cut);
    EXPECT_EQ(SelectionAngleFromText(StoredAngle()), turned.angleDegrees);
    EXPECT_EQ(session.CutAfterDecode().Turns().stored, 0);
    EXPECT_EQ(folder_.SettingInt("rotat", "rotatenum", -1), 0);
    EXPECT_EQ(session.Preview().EncodeCount(), encodes + 1);
    EXPECT_EQ(folder_.PreviewBytes(), CjpegOracle(session.CutAfterDecode().Pixels(), 80));
    EXPECT_EQ(session.Notice(), QStringLiteral("纸上的第 %1 张相片，共 4 张。").arg(p.photo + 1));
  }
  EXPECT_TRUE(session.FastPathShown());
  EXPECT_TRUE(session.Found().Shown());
  EXPECT_TRUE(prompts_.shown.empty());
}

// For the life of one test, the head finder sees what `measure` says.
class HeadsSeenAs {
 public:
  explicit HeadsSeenAs(LinkedHeadMeasurer measure) { UseLinkedHeadMeasurer(measure); }
  ~HeadsSeenAs() { UseLinkedHeadMeasurer(&MeasureHead); }
  HeadsSeenAs(const HeadsSeenAs&) = delete;
  HeadsSeenAs& operator=(const HeadsSeenAs&) = delete;
};

HeadMeasure NoFace(const QImage&) { return {}; }

// One face in every print, its hair from 2 % of the print's height down and
// its chin at 60 %: held to a ratio that trims the height, the cut keeps the
// print's top and takes the trim from below the chin. Without a face the
// same print is cut centred.
HeadMeasure HighFace(const QImage& print) {
  HeadMeasure head;
  head.Faces = 1;
  head.FaceLeft = print.width() * 0.3;
  head.FaceRight = print.width() * 0.7;
  head.Crown = print.height() * 0.02;
  head.Chin = print.height() * 0.6;
  head.EyeLine = print.height() * 0.35;
  return head;
}

TEST_F(FoundPhotosTest, TheHeadKeepsItsCrownWhereTheRatioTrimsTheHeight) {
  // A level 25 x 35 mm print (296 x 414 at 300 dpi) held to 358 x 441 loses
  // height, not width; and one turned 2 degrees loses the same along its sides.
  WriteStudentMode(PhotoSheet().image, true, QStringLiteral("[photo]\nwidth=358\nheight=441\n"));
  const std::vector<FoundPhoto> prints{Tilted(400, 500, 296, 414, 0),
                                       Tilted(900, 500, 296, 414, 2)};
  std::vector<TurnedCut> centred;
  std::vector<TurnedCut> placed;
  for (const LinkedHeadMeasurer measure : {&NoFace, &HighFace}) {
    const HeadsSeenAs heads(measure);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    session.SetFoundPhotos(prints);
    for (std::size_t i = 0; i < prints.size(); ++i) {
      session.TakeFoundPhoto(1);
      (measure == &NoFace ? centred : placed).push_back(session.CutAfterDecode().Turned());
    }
  }
  // 296 wide at 358:441 is 364 high: 50 rows to trim, split evenly when centred.
  const PixelRect& c = centred[0].rect;
  const PixelRect& p = placed[0].rect;
  EXPECT_EQ(c.Top, 500 - 207 + 25);
  EXPECT_EQ(p.Top, 500 - 207) << "the margin above the crown stays";
  EXPECT_EQ(p.Height(), c.Height());
  EXPECT_EQ(p.Width(), c.Width());
  EXPECT_NEAR(p.Left, c.Left, 1) << "the face centred across, as the print is";
  // Turned, the cut moves up along the print's own side by the same 25 rows:
  // its centre goes 25 * cos 2° up and 25 * sin 2° right on the sheet.
  ASSERT_TRUE(placed[1].IsTurned());
  EXPECT_EQ(placed[1].angleDegrees, centred[1].angleDegrees);
  const double up =
      (centred[1].rect.Top + centred[1].rect.Bottom - placed[1].rect.Top - placed[1].rect.Bottom) /
      2.0;
  const double right =
      (placed[1].rect.Left + placed[1].rect.Right - centred[1].rect.Left - centred[1].rect.Right) /
      2.0;
  EXPECT_NEAR(up, 25 * std::cos(2 * std::numbers::pi / 180), 1.0);
  EXPECT_NEAR(right, 25 * std::sin(2 * std::numbers::pi / 180), 1.0);
}

TEST_F(FoundPhotosTest, LockedTheCutHoldsTheRatioTheWayEachPhotoLies) {
  // Prints without a face are cut centred; the head moves the cut otherwise.
  const HeadsSeenAs faceless(&NoFace);
  const struct {
    const char* photo;
    int shorter, longer;
  } cases[] = {{"", 3, 4}, {"[photo]\nwidth=358\nheight=441\n", 358, 441}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    WriteStudentMode(PhotoSheet().image, true, QString::fromLatin1(c.photo));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    session.SetFoundPhotos(FindPhotos(PhotoSheet().image));
    for (std::size_t i = 0; i < PhotoSheet().truth.size(); ++i) {
      SCOPED_TRACE(i);
      session.TakeFoundPhoto(1);
      const TurnedCut turned = session.CutAfterDecode().Turned();
      const PixelRect& cut = turned.rect;
      const FoundPhoto& found = (*session.Found().List())[i];
      // The third print lies landscape.
      const bool landscape = i == 2;
      const int across = landscape ? c.longer : c.shorter;
      const int down = landscape ? c.shorter : c.longer;
      EXPECT_EQ(cut.Width(), cut.Height() * across / down);
      EXPECT_LE(std::abs((cut.Left + cut.Right) / 2.0 - found.Centre.X), 1.0);
      EXPECT_LE(std::abs((cut.Top + cut.Bottom) / 2.0 - found.Centre.Y), 1.0);
      const sheets::TruePhoto& truth = PhotoSheet().truth[i];
      if (!turned.IsTurned()) {
        ExpectInsideAndNearlyLargest(cut, truth,
                                     LargestAreaAtRatio(FromTruth(truth), across, down));
        continue;
      }
      // Turned, the tallest of the ratio in the photo's own sides, inside it.
      EXPECT_EQ(turned.angleDegrees, found.AngleDegrees);
      EXPECT_EQ(cut.Height(),
                std::min(static_cast<std::int64_t>(found.Height + 1e-9),
                         static_cast<std::int64_t>(found.Width + 1e-9) * down / across));
      for (const sheets::Point& corner : CornersOf(turned)) {
        EXPECT_TRUE(InPhoto(FromTruth(truth), corner.x, corner.y, 2.0))
            << corner.x << ", " << corner.y;
      }
    }
  }
}

TEST_F(FoundPhotosTest, APressBeforeThePhotosAreThereWaitsForThem) {
  const QImage& sheet = PhotoSheet().image;
  const std::vector<FoundPhoto> expected = FindPhotos(sheet);
  ASSERT_FALSE(expected.empty());
  const struct {
    const char* name;
    std::function<void(PhotoSession&)> before;
  } cases[] = {
      {"no search started", [](PhotoSession&) {}},
      {"a search under way", [](PhotoSession& s) { s.FindPhotosLater(nullptr); }},
      {"a search finished and collected",
       [](PhotoSession& s) {
         std::promise<void> finished;
         s.FindPhotosLater([&finished] { finished.set_value(); });
         finished.get_future().wait();
         s.CollectFoundPhotos();
         ASSERT_TRUE(s.Found().List());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStudentMode(sheet);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    c.before(session);
    session.TakeFoundPhoto(1);
    ASSERT_TRUE(session.Found().List());
    ASSERT_EQ(session.Found().List()->size(), expected.size());
    EXPECT_EQ(session.Found().Taken(), 0u);
    EXPECT_EQ(session.CutAfterDecode().Turned(),
              CutOfFoundPhoto(expected[0], std::nullopt, sheet.size()));
  }
}

TEST_F(FoundPhotosTest, WithoutAPhotoToTakeAPressChangesNoFile) {
  const sheets::Sheet blank =
      sheets::RenderSheet(SheetPlanOf(1200, 1150, {}, sheets::SheetKind::Blank));
  const struct {
    const char* name;
    const QImage& sheet;
    bool dragging;
    QString notice;
  } cases[] = {
      {"a blank sheet", blank.image, false, QStringLiteral("在扫描的纸上没有找到相片。")},
      // While a drag is on, the keys wait for it, as the other steps do.
      {"a drag on", PhotoSheet().image, true, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStudentMode(c.sheet);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    if (c.dragging) session.PressSheet(QPoint(5, 5));
    const QByteArray settings = folder_.SettingsBytes();
    const QByteArray preview = folder_.PreviewBytes();
    const int encodes = session.Preview().EncodeCount();
    session.TakeFoundPhoto(1);
    session.TakeFoundPhoto(-1);
    EXPECT_EQ(session.Notice(), c.notice);
    EXPECT_EQ(session.CutAfterDecode().Rect(), (PixelRect{20, 30, 170, 230}));
    EXPECT_EQ(session.CutAfterDecode().Turns().stored, 1);
    EXPECT_FALSE(session.Found().Taken());
    EXPECT_EQ(session.Preview().EncodeCount(), encodes);
    EXPECT_EQ(folder_.SettingsBytes(), settings);
    EXPECT_EQ(folder_.PreviewBytes(), preview);
    EXPECT_TRUE(prompts_.shown.empty());
  }
}

TEST_F(FoundPhotosTest, WithoutAPressEveryFileIsByteForByteTheSameWhetherPhotosWereFoundOrNot) {
  // A session as the clerk always worked: a drag, a turn, a quality step, two
  // saves, one of them replacing a photo after the question.
  auto run = [&](const std::function<void(PhotoSession&)>& find) {
    prompts_.shown.clear();
    prompts_.confirmAnswers = {Answer::Yes};
    EXPECT_TRUE(QDir(folder_.PhotoDir()).removeRecursively() && QDir().mkpath(folder_.PhotoDir()));
    WriteFileBytes(folder_.PhotoFile("1002"), CjpegOracle(MakeTestPicture(30, 40, 5), 60));
    WriteStudentMode(PhotoSheet().image);
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    find(session);
    WorkAsAlways(session);
    session.CollectFoundPhotos();
    EXPECT_FALSE(session.FastPathShown());
    EXPECT_FALSE(session.Found().Shown());
    EXPECT_TRUE(session.Notice().isEmpty());
    EXPECT_EQ(prompts_.shown.size(), 1u);
    return std::vector<QByteArray>{folder_.PreviewBytes(), ReadFileBytes(folder_.PhotoFile("1001")),
                                   ReadFileBytes(folder_.PhotoFile("1002")),
                                   folder_.SettingsBytes()};
  };
  const std::vector<QByteArray> plain = run([](PhotoSession&) {});
  ASSERT_FALSE(plain[1].isEmpty());
  const struct {
    const char* name;
    std::function<void(PhotoSession&)> find;
  } cases[] = {
      {"photos given", [](PhotoSession& s) { s.SetFoundPhotos(FindPhotos(PhotoSheet().image)); }},
      {"a search under way", [](PhotoSession& s) { s.FindPhotosLater(nullptr); }},
      {"a search finished and collected",
       [](PhotoSession& s) {
         s.FindPhotosLater(nullptr);
         s.FinishPhotoSearch();
         s.CollectFoundPhotos();
         EXPECT_TRUE(s.Found().List());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.find), plain);
  }
}

}  // namespace
}  // namespace zubrelt::test
