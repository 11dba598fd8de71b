#include "ui/crop_window.h"

#include <functional>
#include <utility>

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include "platform/error.h"
#include "platform/gbk.h"
#include "platform/startup_marks.h"
#include "session/photo_session.h"
#include "session/prompts.h"
#include "session/students/student_entry.h"
#include "ui/board_progress.h"
#include "ui/fitted_text.h"
#include "ui/photo_view.h"
#include "ui/quality_slider.h"
#include "ui/sheet_view.h"
#include "ui/window_metrics.h"
#include "ui/window_style.h"

namespace zubrelt {
namespace {

// Marks the first frame that shows the preview, once that frame has gone out
// to the display: the paint comes first, the flush of the window's pixels
// follows in the same turn of the event loop, and the queued mark after it.
// Then starts the work that frame must not wait for.
class FirstFrameMark : public QObject {
 public:
  FirstFrameMark(PhotoView* view, std::function<void()> then)
      : QObject(view), view_(view), then_(std::move(then)) {
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && view_->HasPicture()) {
      view_->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [this] {
            MarkStartup("frame");
            then_();
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  PhotoView* view_;
  std::function<void()> then_;
};

// The folder label ends this far inside the window's right edge at most.
constexpr int kFolderLabelRightMargin = 8;

// Locked, the caption names the ratio the lock holds: the photo office's
// size when it sets one, else the one-inch photo's 3:4.
QString LockCaption(bool locked, const PhotoRules& rules) {
  if (!locked) return QStringLiteral("当前切取比例：任意");
  if (rules.size) {
    return QStringLiteral("当前切取比例：%1×%2").arg(rules.size->width()).arg(rules.size->height());
  }
  return QStringLiteral("当前切取比例：1寸");
}

}  // namespace

CropWindow::CropWindow(PhotoSession& session, Prompts& prompts, QWidget* parent)
    : QWidget(parent), session_(session), prompts_(prompts) {
  BuildControls();
  ConnectControls();
  ConnectShortcuts();
  session_.SetBeforeAskingListener([this] { ShowExistingPhoto(); });
  // A settings write that fails on the writer's thread is told here, on the
  // event loop, like any other error.
  session_.SetLateWriteFailureListener([this](const QString& text) {
    QMetaObject::invokeMethod(
        this, [this, text] { ShowError(text); }, Qt::QueuedConnection);
  });
}

CropWindow::~CropWindow() {
  // A search, or the sheet's decoding, still running would tell a window
  // that is gone.
  session_.CompleteSheet();
  session_.FinishPhotoSearch();
  session_.FinishBoardRead();
  session_.FinishHeadMeasure();
  try {
    session_.FinishSettingsWrites();
  } catch (const std::exception&) {
    // Told in closeEvent already when the window was closed; a window torn
    // down unclosed has nobody left to tell.
  }
  session_.SetLateWriteFailureListener(nullptr);
  session_.SetBeforeAskingListener(nullptr);
  if (blinkTimer) blinkTimer->stop();
}

QString CropWindow::ErrorText(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Error*>(&error)) return own->text();
  return QString::fromUtf8(error.what());
}

void CropWindow::ShowError(const QString& text) { prompts_.ShowError(ErrorBoxText(text)); }

void CropWindow::SetLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  // Labels sized to their text keep their left edge and grow on one line.
  if (!label->wordWrap()) label->adjustSize();
}

// ---------------------------------------------------------------------------
// Start-up

void CropWindow::Start() {
  Guard([&] { session_.Start(); });
  if (session_.Refused()) return;
  if (session_.Mode() == SessionMode::Conversion) {
    ApplyConversionLayout();
  } else {
    ApplyStudentLayout();
  }
  studentList->clear();
  for (const QByteArray& entry : session_.Settings().students) {
    studentList->addItem(FromGbk(entry), entry);
  }
  studentList->setCurrentIndex(-1);
  ShowAspectLock();
  PhotoSession::SheetToShow shown = session_.TakeSheetToShow();
  sheetView->SetPicture(std::move(shown.sheet), std::move(shown.fitted));
  ShowViewMode();
  qualitySlider->SetPositionQuietly(session_.Preview().SliderPosition());
  ShowPreview();
  ShowOutline();
  MarkStartup("preview");
}

void CropWindow::ShowCentred() {
  new FirstFrameMark(previewView, [this] {
    Guard([this] {
      BuildRest();
      // The sheet's pixels the first frame did not need are written first.
      const bool later = session_.CompleteSheetLater([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnSheetComplete(); }, Qt::QueuedConnection);
      });
      if (!later) StartPhotoSearch();
    });
  });
  // A start that made no preview has no such frame to wait for.
  if (!previewView->HasPicture()) QTimer::singleShot(0, this, [this] { BuildRest(); });
  // Without a window manager X puts a new window at (0, 0).
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  activateWindow();
  qualitySlider->setFocus(Qt::OtherFocusReason);
}

void CropWindow::closeEvent(QCloseEvent* event) {
  closed_ = true;
  // A board asked for before the window closed does not open after it.
  session_.CancelBoardRead();
  boardProgress_.reset();
  // Every settings write is in place before the program may end; one that
  // still fails is told now, while the window can show it.
  Guard([&] { session_.FinishSettingsWrites(); });
  event->accept();
}

// ---------------------------------------------------------------------------
// Layouts

void CropWindow::ApplyConversionLayout() {
  const StartupSettings& settings = session_.Settings();
  setWindowTitle(QStringLiteral("转换所选的图片为JPG格式，可任意切分，并以原文件名存盘。"));
  SetLabelText(fileNameLabel, QStringLiteral("原文件：") + FromGbk(settings.sourceName) +
                                  QStringLiteral("    转换后的文件：") +
                                  FromGbk(ConversionStem(settings.sourceName)) +
                                  QStringLiteral(".jpg"));
  SetLabelText(previewCaption, QStringLiteral("转换后的图片"));
  SetFittedLabel(folderLabel,
                 QStringLiteral("图片文件存放的文件夹：") + FromGbk(settings.sourceFolder),
                 width() - folderLabel->x() - kFolderLabelRightMargin);
  studentList->hide();
  studentQuestion->hide();
  existingPhotoCaption->hide();
  studentInstructions->hide();
  existingPhotoView->hide();
  existingPhotoBox->hide();
  conversionInstructions->show();
  saveButton->setText(QStringLiteral("确定"));
  quitButton->setText(QStringLiteral("取消"));
  // The two buttons line up under the turn button, in its size.
  for (QPushButton* button : {saveButton, quitButton}) {
    button->resize(turnButton->width(), button->height());
    button->resize(button->width(), turnButton->height());
    button->move(turnButton->x(), button->y());
  }
  // Nothing stands right of the preview but the slider and its marks.
  const int left = previewBox->x() + previewBox->width() + 30;
  qualitySlider->move(left, qualitySlider->y());
  qualityCaption->move(left - 10, qualityCaption->y());
  bestQualityMark->move(left + 35, bestQualityMark->y());
  worstQualityMark->move(left + 38, worstQualityMark->y());
  sizeReadoutLeft_ = left + 70;
  if (sizeReadout) sizeReadout->move(sizeReadoutLeft_, sizeReadout->y());
}

void CropWindow::ApplyStudentLayout() {
  setWindowTitle(QStringLiteral("Zubrelt"));
  SetLabelText(previewCaption, QStringLiteral("该生当前的相片"));
  SetFittedLabel(
      folderLabel,
      QStringLiteral("当前学生相片存放的文件夹：") + FromGbk(session_.Settings().photoFolder),
      width() - folderLabel->x() - kFolderLabelRightMargin);
  studentInstructions->show();
  conversionInstructions->hide();
}

// ---------------------------------------------------------------------------
// Showing the session

void CropWindow::ShowViewMode() {
  // The fitted sheet fills the whole client area. Scroll bars left from the
  // actual-size view would otherwise stay, since the control is exactly as
  // large as the client area without them, and cut its right and bottom off.
  const bool actual = session_.ActualSizeView();
  const Qt::ScrollBarPolicy bars = actual ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  sheetBox->setHorizontalScrollBarPolicy(bars);
  sheetBox->setVerticalScrollBarPolicy(bars);
  sheetView->SetActualSize(actual, kSheetFitArea);
  sheetView->SetFrame(session_.Drag().Frame());
}

void CropWindow::ShowAspectLock() {
  SetFittedCaption(aspectLockButton, LockCaption(session_.AspectLocked(), session_.Rules()));
}

void CropWindow::ShowPreview() {
  previewView->Show(session_.Preview().Picture());
  ShowFastPath();
}

void CropWindow::ShowOutline() {
  if (!session_.HasSheet()) {
    sheetView->SetOutline(std::nullopt);
  } else {
    sheetView->SetOutline(session_.CutOnSheet());
  }
}

void CropWindow::ShowExistingPhoto() {
  existingPhotoView->Show(session_.Students().ExistingPhoto());
}

void CropWindow::ShowChosenStudent() {
  const std::optional<ShownStudent>& shown = session_.Students().Shown();
  if (!shown) return;
  SetLabelText(fileNameLabel, QStringLiteral("姓名：") + FromGbk(shown->name) +
                                  QStringLiteral("  存放的文件名：") + FromGbk(shown->number) +
                                  QStringLiteral(".jpg"));
}

// ---------------------------------------------------------------------------
// Handlers

void CropWindow::OnSheetPressed(QPoint at) {
  Guard([&] { session_.PressSheet(at); });
  sheetView->SetFrame(session_.Drag().Frame());
}

void CropWindow::OnSheetDragged(QPoint at) {
  Guard([&] { session_.DragSheet(at); });
  sheetView->SetFrame(session_.Drag().Frame());
}

void CropWindow::OnSheetReleased(QPoint at) {
  Guard([&] { session_.ReleaseSheet(at); });
  sheetView->SetFrame(session_.Drag().Frame());
  ShowPreview();
  ShowOutline();
}

void CropWindow::OnSheetCaptureLost() {
  Guard([&] { session_.LoseSheetCapture(); });
  sheetView->SetFrame(session_.Drag().Frame());
}

void CropWindow::OnQualityStepped() {
  Guard([&] { session_.StepQuality(qualitySlider->Position()); });
  ShowPreview();
}

void CropWindow::OnQuitClicked() { close(); }

void CropWindow::OnTurnClicked() {
  Guard([&] { session_.TurnByUser(); });
  ShowPreview();
}

void CropWindow::OnViewModeClicked() {
  Guard([&] { session_.ToggleViewMode(); });
  ShowViewMode();
}

void CropWindow::OnAspectLockClicked() {
  Guard([&] { session_.ToggleAspectLock(); });
  ShowAspectLock();
}

void CropWindow::OnSaveClicked() {
  AfterSave after = AfterSave::KeepWindowOpen;
  Guard([&] { after = session_.Save(); });
  ShowExistingPhoto();
  ShowFastPath(true);
  if (after == AfterSave::CloseWindow) close();
}

void CropWindow::OnStudentChosen() {
  const int index = studentList->currentIndex();
  const QByteArray entry = index < 0 ? QByteArray() : studentList->itemData(index).toByteArray();
  Guard([&] { session_.ChooseStudent(entry); });
  ShowExistingPhoto();
  ShowChosenStudent();
}

void CropWindow::OnBlinkTick() {
  blinkPhase_ = (blinkPhase_ + 1) % 2;
  const QColor colour = blinkPhase_ == 1 ? kBlue : kRed;
  for (QLabel* label : {previewCaption, fileNameLabel}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
  }
}

}  // namespace zubrelt
