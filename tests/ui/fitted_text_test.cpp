#include "ui/fitted_text.h"

#include <memory>

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "support/test_support.h"
#include "ui/window_fixture.h"
#include "ui/window_style.h"

// Texts too long for their control are cut in the middle with the whole text
// in the tooltip; texts that fit are drawn exactly as before.

namespace zubrelt::test {
namespace {

const QChar kEllipsis(0x2026);

QFont ControlFont() { return zubrelt::ControlFont(13); }

// The lock button as the window builds it.
std::unique_ptr<QPushButton> LockButton() {
  auto button = std::make_unique<QPushButton>();
  button->setFont(ControlFont());
  button->setGeometry(216, 470, 141, 34);
  return button;
}

// The folder label as the window builds it, sized to its text.
std::unique_ptr<QLabel> FolderLabel() {
  auto label = std::make_unique<QLabel>();
  label->setFont(ControlFont());
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->move(383, 326);
  return label;
}

int CaptionWidth(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

// Both ends of the whole text kept, the middle replaced by one ellipsis.
void ExpectCutInTheMiddle(const QString& shown, const QString& whole) {
  ASSERT_EQ(shown.count(kEllipsis), 1) << shown.toStdString();
  const qsizetype cut = shown.indexOf(kEllipsis);
  EXPECT_GT(cut, 0) << shown.toStdString();
  EXPECT_LT(cut, shown.size() - 1) << shown.toStdString();
  EXPECT_TRUE(whole.startsWith(shown.left(cut))) << shown.toStdString();
  EXPECT_TRUE(whole.endsWith(shown.mid(cut + 1))) << shown.toStdString();
}

TEST(FittedTextTest, ATextIsKeptWhenItFitsAndCutInTheMiddleByOnePixelLess) {
  const QFontMetrics metrics(ControlFont());
  for (const QString& text :
       {QStringLiteral("当前切取比例：1200×1600"), QStringLiteral("/srv/学籍/2024级新生/高一/"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz")}) {
    SCOPED_TRACE(text.toStdString());
    const int width = metrics.horizontalAdvance(text);
    EXPECT_EQ(FittedText(text, metrics, width), text);
    EXPECT_EQ(FittedText(text, metrics, width + 40), text);
    const QString cut = FittedText(text, metrics, width - 1);
    ExpectCutInTheMiddle(cut, text);
    EXPECT_LE(metrics.horizontalAdvance(cut), width - 1);
  }
}

// The lock's two captions, and a short office size: the same text, no
// tooltip and the same pixels as the caption set straight.
TEST(FittedTextTest, ACaptionThatFitsIsDrawnExactlyAsBefore) {
  for (const QString& caption :
       {QStringLiteral("当前切取比例：1寸"), QStringLiteral("当前切取比例：任意"),
        QStringLiteral("当前切取比例：3×4")}) {
    SCOPED_TRACE(caption.toStdString());
    ASSERT_LE(LockButton()->fontMetrics().horizontalAdvance(caption), CaptionWidth(*LockButton()));
    auto before = LockButton();
    before->setText(caption);
    auto fitted = LockButton();
    SetFittedCaption(fitted.get(), caption);
    EXPECT_EQ(fitted->text(), caption);
    EXPECT_TRUE(fitted->toolTip().isEmpty());
    EXPECT_EQ(fitted->grab().toImage(), before->grab().toImage());
  }
}

TEST(FittedTextTest, ACaptionTooWideIsCutInTheMiddleWithTheWholeInTheTooltip) {
  const QString caption = QStringLiteral("当前切取比例：1200×1600");
  auto button = LockButton();
  // As the office's size made it: wider than the button, cut at both ends.
  ASSERT_GT(button->fontMetrics().horizontalAdvance(caption), CaptionWidth(*button));
  SetFittedCaption(button.get(), caption);
  ExpectCutInTheMiddle(button->text(), caption);
  EXPECT_TRUE(button->text().endsWith(QStringLiteral("1600")));
  EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), CaptionWidth(*button));
  EXPECT_EQ(button->toolTip(), caption);
  // A caption that fits again takes the tooltip away.
  SetFittedCaption(button.get(), QStringLiteral("当前切取比例：任意"));
  EXPECT_EQ(button->text(), QStringLiteral("当前切取比例：任意"));
  EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST(FittedTextTest, AFolderThatFitsIsShownExactlyAsBefore) {
  const QString text = QStringLiteral("当前学生相片存放的文件夹：/home/clerk/photos/");
  auto before = FolderLabel();
  before->setText(text);
  before->adjustSize();
  auto fitted = FolderLabel();
  SetFittedLabel(fitted.get(), text, 396);
  EXPECT_EQ(fitted->text(), text);
  EXPECT_EQ(fitted->geometry(), before->geometry());
  EXPECT_TRUE(fitted->toolTip().isEmpty());
  EXPECT_EQ(fitted->grab().toImage(), before->grab().toImage());
}

TEST(FittedTextTest, AFolderTooLongIsCutInTheMiddleAndKeepsItsLeftEdge) {
  const QString text = QStringLiteral(
      "当前学生相片存放的文件夹：/srv/学籍管理/相片/2024级新生/高一（3）班/第二学期补拍/");
  auto label = FolderLabel();
  ASSERT_GT(label->fontMetrics().horizontalAdvance(text), 396);
  SetFittedLabel(label.get(), text, 396);
  ExpectCutInTheMiddle(label->text(), text);
  EXPECT_TRUE(label->text().endsWith(QStringLiteral("补拍/")));
  EXPECT_EQ(label->x(), 383);
  EXPECT_LE(label->width(), 396);
  EXPECT_EQ(label->toolTip(), text);
}

// In the window: the office's size on the lock button (any size of four
// digits is wider than the button), a deep folder in the folder label; both
// whole in their tooltips.
class FittedTextWindowTest : public WindowFixture {
 protected:
  std::unique_ptr<WindowUnderTest> Open(const QString& folder, const QString& photo) {
    WriteSheet(MakeTestPicture(300, 400, 7));
    WriteSettingsText(QStringLiteral("[student]\n1001 张三=\n[xppath]\npathx=") + folder +
                      QStringLiteral("\n[rotat]\nis3to4=1\n") + photo);
    auto form = Start();
    EXPECT_FALSE(form->Session().Refused());
    return form;
  }
};

TEST_F(FittedTextWindowTest, TheOfficesLargeSizeAndADeepFolderAreCutWithTheWholeInTheTooltip) {
  // Relative, so that the test's own temporary folder does not count.
  const QString folder = QStringLiteral("../学籍管理/相片/2024级新生/高一（3）班/补拍/");
  auto form = Open(folder, QStringLiteral("[photo]\nwidth=1200\nheight=1600\n"));
  ExpectCutInTheMiddle(form->aspectLockButton->text(), QStringLiteral("当前切取比例：1200×1600"));
  EXPECT_EQ(form->aspectLockButton->toolTip(), QStringLiteral("当前切取比例：1200×1600"));
  const QString whole = QStringLiteral("当前学生相片存放的文件夹：") + folder;
  ExpectCutInTheMiddle(form->folderLabel->text(), whole);
  EXPECT_EQ(form->folderLabel->toolTip(), whole);
  EXPECT_LE(form->folderLabel->x() + form->folderLabel->width(), form->width());
}

TEST_F(FittedTextWindowTest, OrdinaryValuesAreShownWholeWithNoTooltip) {
  auto form = Open(QStringLiteral("../photos/"), QString());
  EXPECT_EQ(form->aspectLockButton->text(), QStringLiteral("当前切取比例：1寸"));
  EXPECT_TRUE(form->aspectLockButton->toolTip().isEmpty());
  EXPECT_EQ(form->folderLabel->text(), QStringLiteral("当前学生相片存放的文件夹：../photos/"));
  EXPECT_TRUE(form->folderLabel->toolTip().isEmpty());
}

}  // namespace
}  // namespace zubrelt::test
