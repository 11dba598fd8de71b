#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "session/board/sheet_board.h"
#include "session/loaders/label_reader_module.h"
#include "support/photo_sheet.h"
#include "ui/board_window.h"
#include "ui/qt_chinese.h"
#include "ui/window_fixture.h"

// The board's window driven from the keyboard: the arrow keys move between
// the photos while the typing stays in the number field, a number and Enter
// pairs, Delete leaves out, Enter on an empty field saves; and Qt's own
// texts in Chinese.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<LabelRead> ThreeLabels(const QImage&, const std::vector<FoundPhoto>&, const QString&) {
  return {{LabelRead::State::Read, QStringLiteral("1003"), 95.0},
          {LabelRead::State::Unreadable, QString(), 0.0},
          {LabelRead::State::Read, QStringLiteral("1001"), 95.0}};
}

class BoardWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseLinkedLabelReader(&ThreeLabels);
    form_ = StartStudentMode(
        MakeTestPicture(500, 220, 3),
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n[xppath]\npathx=") +
            PhotoDir() + QStringLiteral("\n"));
    form_->Session().SetFoundPhotos({Tilted(90, 110, 120, 160, 0), Tilted(250, 110, 120, 160, 0),
                                     Tilted(410, 110, 120, 160, 0)});
    board_ = form_->Session().OpenBoard();
    ASSERT_TRUE(board_);
    window_ = std::make_unique<BoardWindow>(*board_, *form_);
    window_->show();
    window_->numberField->setFocus();
  }
  void TearDown() override { UseLinkedLabelReader(nullptr); }

  QString ItemText(int row) const { return window_->photoList->item(row)->text(); }
  void Type(const char* text, Qt::Key key = Qt::Key_Return) {
    QTest::keyClicks(window_->numberField, QString::fromLatin1(text));
    QTest::keyClick(window_->numberField, key);
  }

  std::unique_ptr<WindowUnderTest> form_;
  std::unique_ptr<SheetBoard> board_;
  std::unique_ptr<BoardWindow> window_;
};

TEST_F(BoardWindowTest, EveryPhotoShowsItsStudentWhyAndItsFlags) {
  ASSERT_EQ(window_->photoList->count(), 3);
  EXPECT_EQ(ItemText(0), U("第 1 张\n1003 王五\n读到 1003"));
  EXPECT_EQ(ItemText(1), U("第 2 张\n未配对\n标签读不清"));
  EXPECT_FALSE(window_->photoList->item(0)->icon().isNull());
  EXPECT_EQ(window_->photoList->currentRow(), 0);
}

TEST_F(BoardWindowTest, ArrowsMoveBetweenPhotosANumberAndEnterPairsDeleteLeavesOut) {
  QTest::keyClick(window_->numberField, Qt::Key_Right);
  EXPECT_EQ(window_->photoList->currentRow(), 1);
  EXPECT_TRUE(window_->numberField->text().isEmpty());

  Type("9");
  EXPECT_EQ(window_->statusLabel->text(), U("名单中没有学号 9。"));
  window_->numberField->clear();
  Type("1002", Qt::Key_Enter);  // the keypad's Enter
  // What was read stays told: the clerk paired it, the label did not.
  EXPECT_EQ(ItemText(1), U("第 2 张\n1002 李四\n手工配对\n标签读不清"));
  EXPECT_TRUE(window_->numberField->text().isEmpty());

  QTest::keyClick(window_->numberField, Qt::Key_Left);
  QTest::keyClick(window_->numberField, Qt::Key_Delete);
  EXPECT_TRUE(ItemText(0).startsWith(U("第 1 张\n不存")));

  // Enter on the empty field saves every pair that is in.
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  EXPECT_TRUE(window_->Wrote());
  EXPECT_FALSE(ReadFileBytes(PhotoFile("1002")).isEmpty());
  EXPECT_FALSE(ReadFileBytes(PhotoFile("1001")).isEmpty());
  EXPECT_TRUE(ReadFileBytes(PhotoFile("1003")).isEmpty());
  EXPECT_EQ(window_->statusLabel->text(),
            U("已存盘 2 张相片：1002、1001。名单中还没有相片的学生：1003 王五。"));
  EXPECT_TRUE(ItemText(1).contains(U("\n已存盘\n")));
}

TEST_F(BoardWindowTest, EscClosesTheBoardAndWritesNothing) {
  const QByteArray settings = SettingsBytes();
  QTest::keyClick(window_->numberField, Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->Wrote());
  EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
  EXPECT_EQ(SettingsBytes(), settings);
}

TEST(QtChineseTest, QtsOwnButtonsSpeakChineseOnceLoaded) {
  UseQtChinese();
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), U("确定"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), U("取消"));
}

}  // namespace
}  // namespace zubrelt::test
