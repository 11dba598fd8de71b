#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/jpeg_codec.h"
#include "modules/photo_finder/head_finder.h"
#include "platform/gbk.h"
#include "session/loaders/photo_finder_module.h"
#include "session/photo_session.h"
#include "support/drawn_head.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// The office's backdrop rule in a session with no window: the readout beside
// the size says what the preview's backdrop was measured to be, a save of a
// photo on another colour (or one not measured) asks first, and without the
// key nothing the session shows, asks or writes changes.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kRed = QStringLiteral("<span style=\"color:#d00000\">%1</span>");

// The head finder for sheets that are one drawn print, cut whole.
HeadMeasure DrawnHead(const QImage& photo) { return DrawnHeadIn(photo.size()); }
HeadMeasure NoHead(const QImage&) { return HeadMeasure{}; }

class BackdropSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    UseLinkedHeadMeasurer(&DrawnHead);
  }
  void TearDown() override { UseLinkedHeadMeasurer(&MeasureHead); }

  // Student mode on one drawn print of `backdrop`, the stored cut the whole
  // of it; `photo` the [photo] section.
  void Write(QColor backdrop, const QString& photo) {
    folder_.WriteSheet(DrawIdPrint({.backdrop = backdrop, .falloff = 0.06, .shadow = 0.25}));
    folder_.WriteSettingsText(
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n[xppath]\npathx=") + folder_.PhotoDir() +
        QStringLiteral("\n[position]\nxhrightlenx=4\nmex1=0\nmey1=0\nmex2=300\nmey2=400\n"
                       "[rotat]\nrotatenum=0\nis3to4=1\niscut=1\n[compres]\ncomprerate=10\n") +
        photo);
  }

  // The readout once the head of the cut is in.
  static QString MeasuredReadout(PhotoSession& session) {
    session.MeasureHeadLater(nullptr);
    session.FinishHeadMeasure();
    return session.BackdropReadoutText();
  }

  ProgramFolder folder_;
  ScriptedPrompts prompts_;
};

const QColor kLightBlue(150, 200, 240);
const QColor kRedBackdrop(200, 30, 40);

TEST_F(BackdropSessionTest, TheReadoutSaysWhatThePreviewsBackdropWasMeasuredToBe) {
  const struct {
    const char* what;
    QColor backdrop;
    const char* photo;
    QString readout;
  } cases[] = {
      {"light blue, as the rule asks", kLightBlue, "backdrop=淡蓝\n", U("背景 淡蓝")},
      {"red, which it does not", kRedBackdrop, "backdrop=淡蓝\n", kRed.arg(U("背景 红"))},
      {"red, one of the list", kRedBackdrop, "backdrop=淡蓝,红\n", U("背景 红")},
      {"the photo scaled to the office's size first", kLightBlue,
       "width=358\nheight=441\nbackdrop=淡蓝色\n", U("背景 淡蓝")},
      {"white under an sRGB rule for light blue", QColor(255, 255, 255),
       "backdrop=150,200,240/20\n", kRed.arg(U("背景 白"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.backdrop, QStringLiteral("[photo]\n") + QString::fromUtf8(c.photo));
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    ASSERT_TRUE(session.FastPathShown());
    EXPECT_EQ(session.BackdropReadoutText(), QString()) << "shown before the head is in";
    EXPECT_EQ(MeasuredReadout(session), c.readout);
  }
}

TEST_F(BackdropSessionTest, ABackdropThatCannotBeMeasuredSaysSo) {
  UseLinkedHeadMeasurer(&NoHead);
  Write(kLightBlue, QStringLiteral("[photo]\nbackdrop=淡蓝\n"));
  PhotoSession session(prompts_, folder_.ProgDirBytes());
  session.Start();
  EXPECT_EQ(MeasuredReadout(session), kRed.arg(U("背景 量不准")));
}

TEST_F(BackdropSessionTest, ASaveOfAPhotoTheRuleDoesNotVouchForAsksFirst) {
  const struct {
    const char* what;
    QColor backdrop;
    HeadMeasure (*measure)(const QImage&);
    std::vector<Answer> answers;
    QString question;  // empty: saved unasked
    bool written;
  } cases[] = {
      {"light blue: saved unasked", kLightBlue, &DrawnHead, {}, QString(), true},
      {"red, the clerk says no",
       kRedBackdrop,
       &DrawnHead,
       {Answer::No},
       U("相片的背景是红，不符合规定的颜色（淡蓝）。是否仍然存盘？"),
       false},
      {"red, the clerk says yes",
       kRedBackdrop,
       &DrawnHead,
       {Answer::Yes},
       U("相片的背景是红，不符合规定的颜色（淡蓝）。是否仍然存盘？"),
       true},
      {"not measured, the clerk says no",
       kLightBlue,
       &NoHead,
       {Answer::No},
       U("相片的背景量不准，不能确定是否符合规定的颜色（淡蓝）。是否仍然存盘？"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(folder_.PhotoFile("1001"));
    UseLinkedHeadMeasurer(c.measure);
    Write(c.backdrop, QStringLiteral("[photo]\nbackdrop=淡蓝\n"));
    prompts_.shown.clear();
    prompts_.confirmAnswers = c.answers;
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    session.ChooseStudent(ToGbk(U("1001 张三")));
    // Saved before the window asked for the readout: the save measures.
    session.Save();
    if (c.question.isEmpty()) {
      EXPECT_TRUE(prompts_.shown.empty());
    } else {
      ASSERT_EQ(prompts_.shown.size(), 1u);
      EXPECT_EQ(prompts_.shown[0].text, c.question);
    }
    EXPECT_EQ(QFile::exists(folder_.PhotoFile("1001")), c.written);
    if (c.written) {
      EXPECT_EQ(ReadFileBytes(folder_.PhotoFile("1001")), folder_.PreviewBytes());
    }
  }
}

// Without the key, or with one that is no rule, a session shows, asks and
// writes what it did before the rule existed: the same files byte for byte,
// the same readouts, no box more, the preview decoded no more often.
TEST_F(BackdropSessionTest, WithoutTheKeyNothingTheSessionShowsAsksOrWritesChanges) {
  struct Seen {
    std::vector<QByteArray> files;
    QString headReadout, backdropReadout;
    std::vector<QString> boxes;
    int decodes = 0;
    bool fastPath = false;
  };
  const auto run = [&](const QString& photo) {
    for (const char* number : {"1001", "1002"}) QFile::remove(folder_.PhotoFile(number));
    Write(kRedBackdrop, photo);
    prompts_.shown.clear();
    prompts_.confirmAnswers = {Answer::Yes, Answer::Yes};
    const int decodes = JpegDecodeCount();
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    Seen seen;
    seen.backdropReadout = MeasuredReadout(session);
    seen.headReadout = session.HeadReadoutText();
    WorkAsAlways(session);
    seen.backdropReadout += MeasuredReadout(session);
    seen.headReadout += session.HeadReadoutText();
    seen.fastPath = session.FastPathShown();
    seen.decodes = JpegDecodeCount() - decodes;
    for (const auto& box : prompts_.shown) seen.boxes.push_back(box.text);
    seen.files = {folder_.PreviewBytes(), ReadFileBytes(folder_.PhotoFile("1001")),
                  ReadFileBytes(folder_.PhotoFile("1002")), folder_.SettingsBytes()};
    return seen;
  };
  for (const QString& rules :
       {QString(), QStringLiteral("[photo]\nwidth=240\nheight=320\nmaxkb=900\n")}) {
    SCOPED_TRACE(rules.toStdString());
    const Seen plain = run(rules);
    ASSERT_FALSE(plain.files[1].isEmpty());
    EXPECT_EQ(plain.backdropReadout, QString());
    for (const QString& key : {QStringLiteral("backdrop=\n"), QStringLiteral("backdrop=紫\n"),
                               QStringLiteral("backdrop=淡蓝,#12345\n")}) {
      SCOPED_TRACE(key.toStdString());
      const QString section = rules.isEmpty() ? QStringLiteral("[photo]\n") + key : rules + key;
      const Seen with = run(section);
      EXPECT_EQ(with.backdropReadout, QString());
      EXPECT_EQ(with.headReadout, plain.headReadout);
      EXPECT_EQ(with.boxes, plain.boxes);
      EXPECT_EQ(with.decodes, plain.decodes);
      EXPECT_EQ(with.fastPath, plain.fastPath);
      EXPECT_EQ(with.files[0], plain.files[0]);
      EXPECT_EQ(with.files[1], plain.files[1]);
      EXPECT_EQ(with.files[2], plain.files[2]);
      // The settings the session wrote, with the key's line where it was.
      QByteArray withoutKey = with.files[3];
      withoutKey.replace(SettingsFileBytes(key), QByteArray());
      if (rules.isEmpty()) withoutKey.replace(SettingsFileBytes(QStringLiteral("[photo]\n")), "");
      EXPECT_EQ(withoutKey, plain.files[3]);
    }
  }
}

}  // namespace
}  // namespace zubrelt::test
