// The clerk's fast path in the window: its shortcuts, which act from
// whichever control has the focus and never while a box is open (a box is
// then the active window, and window shortcuts only fire in their own), and
// the readout, the roster's marks and count, the notice and the outlines of
// the photos found on the sheet, which stay hidden until the session shows
// them.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include "imaging/jpeg_picture.h"
#include "session/board/board_reading.h"
#include "session/board/sheet_board.h"
#include "session/form/class_form.h"
#include "session/photo_session.h"
#include "session/prompts.h"
#include "ui/app_icon.h"
#include "ui/board_progress.h"
#include "ui/board_window.h"
#include "ui/crop_window.h"
#include "ui/qt_chinese.h"
#include "ui/quality_slider.h"
#include "ui/sheet_view.h"
#include "ui/shortcut_table.h"
#include "ui/window_style.h"

namespace zubrelt {
namespace {

constexpr int kMarkSize = 16;
// How often a finished board read looks whether the box it waits for is gone.
constexpr int kBoxPollMs = 100;

// Every list entry gets an icon, so the names line up; one with a photo a
// green tick. An icon and not text, so typing a number still finds the entry.
QIcon RosterMark(bool hasPhoto) {
  QPixmap mark(kMarkSize, kMarkSize);
  mark.fill(Qt::transparent);
  if (hasPhoto) {
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kTickGreen, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QVector<QPointF>{{3.0, 8.5}, {6.5, 12.0}, {13.0, 4.0}});
  }
  return QIcon(mark);
}

void SetColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

QLabel* MakeFastPathLabel(QWidget* parent, const char* name, QPoint at, int pixelSize,
                          QSize wrappedIn = QSize()) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(ControlFont(pixelSize));
  label->move(at);
  if (wrappedIn.isValid()) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->resize(wrappedIn);
  }
  label->hide();
  return label;
}

}  // namespace

void CropWindow::BuildRest() {
  if (restBuilt_) return;
  restBuilt_ = true;
  BuildFastPathControls();
  // Set on the application, so the boxes and the board take it as well.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(AppIcon());
}

void CropWindow::BuildFastPathControls() {
  sizeReadout = MakeFastPathLabel(this, "sizeReadout", QPoint(sizeReadoutLeft_, 8), 13);
  sizeReadout->setToolTip(QStringLiteral("预览相片的像素尺寸和文件大小（1 KB = 1024 字节）"));
  backdropReadout = MakeFastPathLabel(this, "backdropReadout", QPoint(sizeReadoutLeft_, 8), 13);
  backdropReadout->setTextFormat(Qt::RichText);
  backdropReadout->setToolTip(
      QStringLiteral("相片背景的颜色，从头顶上方和头两旁量得；红色的不合规定或量不准"));
  // Under the instructions, right of the quit button, where the notices
  // begin: the only free line of the window wide enough for four figures.
  headReadout = MakeFastPathLabel(this, "headReadout", QPoint(500, 460), 12, QSize(283, 15));
  headReadout->setTextFormat(Qt::RichText);
  headReadout->setToolTip(
      QStringLiteral("相片中头顶到上边的像素、头高占相片高的百分比、脸宽的像素；红色的不合规定"));
  // Beside the existing photo's caption, under the list it counts.
  photoCountLabel = MakeFastPathLabel(this, "photoCountLabel", QPoint(682, 301), 13);
  SetColour(photoCountLabel, kBlue);
  // Right of the quit button, two lines at most.
  noticeLabel = MakeFastPathLabel(this, "noticeLabel", QPoint(500, 476), 12, QSize(283, 34));
  SetColour(noticeLabel, kBlue);
}

void CropWindow::ConnectShortcuts() {
  for (const ShortcutRow& row : ShortcutTable()) {
    for (const ShortcutKey& key : row.keys) {
      auto* shortcut = new QShortcut(key.keys, this);
      shortcut->setContext(Qt::WindowShortcut);
      shortcut->setAutoRepeat(true);
      connect(shortcut, &QShortcut::activated, this, [this, act = key.act] {
        // A box is the active window while it is open, so this holds anyway
        // where the platform activates it; it also holds where one does not.
        if (QApplication::activeModalWidget() == nullptr) act(*this);
      });
    }
  }
}

void CropWindow::ShowFastPath(bool roster) {
  if (!session_.FastPathShown()) return;
  BuildRest();
  const std::shared_ptr<JpegPicture>& preview = session_.Preview().Picture();
  if (preview) {
    const qsizetype bytes = preview->Data().size();
    SetLabelText(sizeReadout, SizeReadout(preview->Width(), preview->Height(), bytes));
    SetColour(sizeReadout, session_.Rules().InRange(bytes) ? QColor(Qt::black) : kRed);
    sizeReadout->show();
    ShowHeadReadout();
  }
  SetLabelText(noticeLabel, session_.Notice());
  noticeLabel->setVisible(!session_.Notice().isEmpty());
  if (session_.Mode() != SessionMode::Student || (rosterShown_ && !roster)) return;
  rosterShown_ = true;
  const QList<QByteArray>& students = session_.Settings().students;
  int withPhoto = 0;
  for (int i = 0; i < studentList->count(); ++i) {
    const bool has = session_.Students().HasPhoto(studentList->itemData(i).toByteArray());
    withPhoto += has ? 1 : 0;
    studentList->setItemIcon(i, RosterMark(has));
  }
  SetLabelText(photoCountLabel,
               QStringLiteral("已有相片 %1 / %2").arg(withPhoto).arg(students.size()));
  photoCountLabel->show();
}

void CropWindow::ShowHeadReadout() {
  BuildRest();
  const QString text = session_.HeadReadoutText();
  if (text.isEmpty()) {
    session_.MeasureHeadLater([this] {
      QMetaObject::invokeMethod(
          this, [this] { OnHeadMeasured(); }, Qt::QueuedConnection);
    });
  }
  headReadout->setText(text);
  headReadout->setVisible(!text.isEmpty());
  ShowBackdropReadout();
}

void CropWindow::ShowBackdropReadout() {
  const QString text = session_.BackdropReadoutText();
  SetLabelText(backdropReadout, text);
  // Beside the size it follows, whatever width the size's figures take.
  backdropReadout->move(sizeReadout->x() + sizeReadout->width() + 8, sizeReadout->y());
  backdropReadout->setVisible(!text.isEmpty() && !sizeReadout->isHidden());
}

void CropWindow::OnHeadMeasured() {
  Guard([this] { ShowHeadReadout(); });
}

void CropWindow::OnCutNudged(int dx, int dy) {
  Guard([&] { session_.NudgeCut(dx, dy); });
  ShowPreview();
  ShowOutline();
}

void CropWindow::OnCutResized(CutResize how) {
  Guard([&] { session_.ResizeCut(how); });
  ShowPreview();
  ShowOutline();
}

void CropWindow::OnSaveAndMoveOnPressed() {
  AfterSave after = AfterSave::KeepWindowOpen;
  Guard([&] { after = session_.SaveAndMoveOn(); });
  // As if the clerk had chosen the next student from the list.
  const int index = studentList->findData(session_.Students().ChosenEntry());
  if (index != studentList->currentIndex() && index >= 0) studentList->setCurrentIndex(index);
  ShowExistingPhoto();
  ShowChosenStudent();
  ShowFastPath(true);
  if (after == AfterSave::CloseWindow) close();
}

void CropWindow::OnFitQualityPressed() {
  Guard([&] { session_.FitQualityToRange(); });
  qualitySlider->SetPositionQuietly(session_.Preview().SliderPosition());
  ShowPreview();
}

void CropWindow::OnHelpPressed() {
  Guard([&] {
    session_.NoteShortcutUsed();
    prompts_.ShowInformation(ShortcutHelpText(session_.Rules()));
  });
  ShowFastPath();
}

void CropWindow::OnFormPressed() {
  QString toOpen;
  Guard([&] { toOpen = session_.WriteClassForm(FormDate()); });
  ShowFastPath();
  if (toOpen.isEmpty()) return;
  const auto open =
      openUrl_ ? openUrl_ : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  if (!open(QUrl::fromLocalFile(toOpen))) {
    Guard([&] { prompts_.ShowInformation(QStringLiteral("没有能打开 %1 的程序。").arg(toOpen)); });
  }
}

void CropWindow::OnFoundPhotoTaken(int step) {
  Guard([&] { session_.TakeFoundPhoto(step); });
  ShowPreview();
  ShowOutline();
  ShowFoundPhotos();
  // At actual size the photo taken may lie anywhere on the sheet: bring as
  // much of it into the box as fits, from its centre. The box counts a
  // margin's far end as just outside: hence the pixel more.
  const PixelRect& cut = session_.CutOnSheet().rect;
  if (session_.ActualSizeView() && session_.Found().Taken() && !cut.IsEmpty()) {
    const QSize box = sheetBox->viewport()->size();
    sheetBox->ensureVisible(
        static_cast<int>((std::int64_t{cut.Left} + cut.Right) / 2),
        static_cast<int>((std::int64_t{cut.Top} + cut.Bottom) / 2),
        static_cast<int>(std::min<std::int64_t>(cut.Width() / 2 + 1, box.width() / 2)),
        static_cast<int>(std::min<std::int64_t>(cut.Height() / 2 + 1, box.height() / 2)));
  }
}

void CropWindow::OnSheetComplete() {
  // A sheet whose file could no longer be read is told now.
  Guard([&] { session_.RequireSheet(); });
  // A readout shown before the pixels were all there measures them now.
  ShowFastPath();
  StartPhotoSearch();
}

void CropWindow::StartPhotoSearch() {
  try {
    session_.FindPhotosLater([this] {
      QMetaObject::invokeMethod(
          this, [this] { OnPhotosFound(); }, Qt::QueuedConnection);
    });
  } catch (const std::exception&) {
    // No box for what the clerk did not ask for: Ctrl+N searches again and
    // tells what goes wrong then.
  }
}

void CropWindow::OnPhotosFound() {
  Guard([&] { session_.CollectFoundPhotos(); });
  ShowFoundPhotos();
}

void CropWindow::ShowFoundPhotos() {
  std::vector<FoundMark> marks;
  const auto& found = session_.Found().List();
  if (session_.Found().Shown() && found) {
    for (std::size_t i = 0; i < found->size(); ++i) {
      const FoundPhoto& photo = (*found)[i];
      FoundMark mark;
      for (std::size_t k = 0; k < 4; ++k) {
        mark.corners[k] = QPointF(photo.Corners[k].X, photo.Corners[k].Y);
      }
      mark.number = static_cast<int>(i + 1);
      mark.taken = session_.Found().Taken() == i;
      marks.push_back(mark);
    }
  }
  sheetView->SetFoundMarks(std::move(marks));
}

// The labels are read and the heads measured off the event loop, behind a
// progress window, and the board opens once they are in.
void CropWindow::OnBoardPressed() {
  // One read at a time: a press while one runs changes nothing.
  if (session_.BoardReadUnderway()) return;
  bool reading = false;
  Guard([&] {
    reading = session_.ReadBoardLater([this] {
      QMetaObject::invokeMethod(
          this, [this] { OnBoardRead(); }, Qt::QueuedConnection);
    });
  });
  ShowFoundPhotos();
  ShowFastPath();
  if (!reading) return;
  boardProgress_ = std::make_unique<BoardProgress>(
      *this,
      [this] {
        BoardReadProgress progress;
        Guard([&] { progress = session_.BoardProgress(); });
        return progress;
      },
      [this] { Guard([&] { session_.CancelBoardRead(); }); });
}

void CropWindow::OnBoardRead() {
  // A box open meanwhile (a settings write that failed late) is answered
  // first: neither the board nor an error box may cover it.
  QWidget* box = QApplication::activeModalWidget();
  if (box != nullptr && box != boardProgress_.get() && !session_.BoardReadCancelled()) {
    QTimer::singleShot(kBoxPollMs, this, [this] { OnBoardRead(); });
    return;
  }
  // Closed before the board, or any box, opens.
  const bool shown = boardProgress_ && boardProgress_->isVisible();
  boardProgress_.reset();
  // Without a window manager nobody gives the window the focus back.
  if (shown && isVisible()) activateWindow();
  std::unique_ptr<SheetBoard> board;
  Guard([&] { board = session_.TakeBoard(); });
  if (!board) {
    // A read that waited for the search may have found no photo to say so of.
    ShowFastPath();
    return;
  }
  UseQtChinese();
  // The board's own handlers catch what a save throws; the guard is for what
  // its making or its running might let out all the same.
  bool wrote = false;
  Guard([&] {
    BoardWindow window(*board, *this);
    window.Run();
    wrote = window.Wrote();
  });
  if (!wrote) return;
  // The chosen student's photo may be one the board wrote.
  const QByteArray chosen = session_.Students().ChosenEntry();
  if (!chosen.isEmpty()) Guard([&] { session_.ChooseStudent(chosen); });
  ShowExistingPhoto();
  ShowFastPath(true);
}

}  // namespace zubrelt
