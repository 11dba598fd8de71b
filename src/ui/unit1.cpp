/*
 * Runs the photo form: it loads a picture, cuts a piece out of it, turns the piece by quarters,
 * encodes it as JPEG and saves it under a student's number or the source's own name. FormCreate
 * reads the settings and chooses between those two modes. Drags and turns change the crop in
 * state_ and then call TrackBar1Change, which encodes the preview file and reloads it into Image2;
 * saving takes what Image2 holds. The drag frame is drawn into the picture's own pixels, so it
 * must be taken out before a crop is made.
 */
#include "ui/unit1.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>

#include "launch_token.h"
#include "output/jpeg_image.h"
#include "output/student_entry.h"
#include "platform/bmp.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"
#include "platform/picture_kind.h"
#include "ui/jpeg_view.h"
#include "ui/picture_view.h"
#include "ui/quality_slider.h"
#include "workspace/crop.h"
#include "workspace/selection.h"
#include "workspace/view_geometry.h"

namespace zubrelt {
namespace {

// Written by Bmp2Jpg and read straight back by TrackBar1Change, so the preview shows the real
// effect of the compression.
const QByteArray kPreviewFile = QByteArrayLiteral("tempyy.jpg");
const QByteArray kSheetFile = QByteArrayLiteral("tempyy.bmp");

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The client area that the fitted picture is drawn into (ScrollBox2 less its
// 2-pixel border).
const QSize kFitArea(368, 461);

// Frees the scratch JPEG object at the end of the operation, also on failure.
struct ResetOnExit {
  // Refers to the slot rather than to the object, so whatever the slot holds when the scope ends
  // is freed.
  std::unique_ptr<TJPEGImage>& slot;
  ~ResetOnExit() { slot.reset(); }
};

// The caption names the ratio now in force, not the one a click would bring.
QString LockCaption(bool locked) {
  return locked ? QStringLiteral("当前切取比例：1寸") : QStringLiteral("当前切取比例：任意");
}

}  // namespace

TForm1::TForm1(MessageBoxes& boxes, LaunchContext launch, QWidget* parent)
    : QWidget(parent), boxes_(boxes), launch_(std::move(launch)) {
  // The widgets must exist before FormCreate runs, since it fills the list, sets captions and
  // loads the picture into them.
  state_.Form1 = this;
  BuildForm();
  Guard([this] { FormCreate(); });
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::ShowError(const QString& text) { boxes_.ErrorBox(ErrorBoxText(text)); }

void TForm1::SetLabelText(QLabel* label, const QString& text) {
  // A label without word wrap is resized to its new text, which could otherwise be cut off; a
  // wrapping label keeps the width the layout gave it.
  label->setText(text);
  if (!label->wordWrap()) label->adjustSize();
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void TForm1::Refuse() {
  // Dropping the settings here means FormDestroy has nothing to update, and a late TrackBar1Change
  // writes no quality.
  refused_ = true;
  state_.IniFile.reset();
  setWindowState(windowState() | Qt::WindowMinimized);
}

// The order matters: settings first, then the layout and view mode, then the picture, and only
// then the crop, its turns and the preview, each of which needs the step before.
void TForm1::FormCreate() {
  ProgPath = launch_.programPath;
  const qsizetype slash = ProgPath.lastIndexOf('/');
  // Keeps the final slash and at most 80 bytes: "/opt/app/run" gives "/opt/app/". A path without a
  // slash gives an empty folder.
  ProgDir = ProgPath.left(slash + 1).left(80);
  Param1 = launch_.firstArgument;
  // Without the expected argument the form stops before the settings are opened, so this path has
  // no settings file to release.
  if (Param1 != QByteArray(kLaunchToken)) {
    refused_ = true;
    setWindowState(windowState() | Qt::WindowMinimized);
    return;
  }

  WorkingState& s = state_;
  s.IniFile = std::make_unique<TIniFile>(std::string(SettingsPath(ProgDir).constData()));
  // Makes the next TrackBar1Change do nothing but clear the flag, as there is no crop to encode
  // while the controls are being filled.
  s.SkipChange = true;
  s.Dragging = false;

  ComboBox1->clear();
  QList<QByteArray> students;
  s.IniFile->ReadSection("student", students);
  // Sorted by the GBK bytes, which puts the common characters in the order
  // of their reading.
  std::stable_sort(students.begin(), students.end());
  // The item shows decoded text but carries the raw GBK bytes, which ChosenEntry returns for
  // splitting into number and name.
  for (const QByteArray& entry : students) ComboBox1->addItem(FromGbk(entry), entry);
  // A combo box selects its first item by itself when filled; this undoes that, so no student is
  // chosen until the clerk picks one.
  ComboBox1->setCurrentIndex(-1);

  s.PhotoDir = s.IniFile->ReadString("xppath", "pathx", "");
  s.SourceDir = s.IniFile->ReadString("xppath", "pathy", "");
  s.SourceName = s.IniFile->ReadString("xppath", "namex", "");
  s.IsOneFile = s.IniFile->ReadBool("xppath", "isonefile", false);

  // The flag alone is not enough: if the named source is gone, the form falls back to the student
  // layout and the sheet file.
  const bool conversion = s.IsOneFile && FileExists(ToFsPath(s.SourceDir + s.SourceName));
  if (conversion) {
    ApplyConversionLayout();
  } else {
    ApplyStudentLayout();
  }

  // The last selection in picture pixels, as Image1MouseUp stored it. The defaults give an area
  // 144 wide and 192 high, a ratio of 3 to 4.
  s.SavedLeft = s.IniFile->ReadInteger("position", "mex1", 0);
  s.SavedRight = s.IniFile->ReadInteger("position", "mex2", 144);
  s.SavedTop = s.IniFile->ReadInteger("position", "mey1", 0);
  s.SavedBottom = s.IniFile->ReadInteger("position", "mey2", 192);
  s.RotateNum = s.IniFile->ReadInteger("rotat", "rotatenum", 0);
  s.NumLen = s.IniFile->ReadInteger("position", "xhrightlenx", 4);

  s.Is3to4 = s.IniFile->ReadBool("rotat", "is3to4", true);
  Button4->setText(LockCaption(s.Is3to4));

  s.IsCut = s.IniFile->ReadBool("rotat", "iscut", true);
  ApplyViewMode();

  s.CompreRate = s.IniFile->ReadInteger("compres", "comprerate", 0);
  // The most negative value has no positive magnitude and leaves the slider at 0.
  const std::int64_t magnitude = std::llabs(static_cast<long long>(s.CompreRate));
  // The sign is dropped and the value capped at 100: -30 starts the slider at 30, and 250 starts
  // it at 100.
  const int start = s.CompreRate == INT32_MIN ? 0 : static_cast<int>(std::min<std::int64_t>(magnitude, 100));
  TrackBar1->SetPosition(start);

  // With neither the sheet nor a usable source there is nothing to cut, so the form is refused
  // before any loading is tried.
  if (!FileExists(ToFsPath(kSheetFile)) &&
      (!s.IsOneFile || !FileExists(ToFsPath(s.SourceDir + s.SourceName)))) {
    Refuse();
    return;
  }

  s.CropBitmap = QImage();
  if (s.IsOneFile && FileExists(ToFsPath(s.SourceDir + s.SourceName))) {
    // The last three bytes are compared exactly, in lower case; any other ending brings the
    // message and a refused form.
    const QByteArray extension = s.SourceName.right(3);
    if (extension == "jpg") {
      s.JpegImage = std::make_unique<TJPEGImage>();
      ResetOnExit release{s.JpegImage};
      const QByteArray source = s.SourceDir + s.SourceName;
      s.JpegImage->LoadFromFile(ToFsPath(source), FromGbk(source));
      Image1->SetPicture(s.JpegImage->Picture());
      s.CropBitmap = QImage();
    } else if (extension == "bmp") {
      LoadSource();
    } else {
      boxes_.Plain(QStringLiteral("所选的图形文件不符合要求，请选择BMP或JPG格式。"));
      Refuse();
      return;
    }
  } else {
    LoadSource();
  }

  // Runs after loading because it needs the picture's size; when it returns true, the view mode is
  // applied again.
  if (InitialGeometry(s, Image1->Picture().width(), Image1->Picture().height(), ScrollBox2->width(),
                      ScrollBox2->height())) {
    ApplyViewMode();
  }
  InitialCrop(s, Image1->Picture());
  // The stored selection describes the unturned picture, so the crop is made first and the saved
  // quarter turns are repeated on it.
  rotanum(s.RotateNum);
  // If SkipChange is still set, as with no saved turns and a silent slider, the first call only
  // clears it and the second makes the preview.
  TrackBar1Change();
  TrackBar1Change();
}

// Image1 loads the source by its extension: "tempyy.bmp" in student mode, the
// BMP source in conversion mode.
void TForm1::LoadSource() {
  const WorkingState& s = state_;
  // The same test as in FormCreate, made again here, so the path loaded agrees with the mode
  // chosen there.
  const bool conversion = s.IsOneFile && FileExists(ToFsPath(s.SourceDir + s.SourceName));
  const QByteArray path = conversion ? s.SourceDir + s.SourceName : kSheetFile;
  const PictureKind kind = PictureKindOf(path);
  if (kind == PictureKind::Jpeg) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(ToFsPath(path), FromGbk(path));
    Image1->SetPicture(jpeg.Picture());
  } else if (kind == PictureKind::Bitmap) {
    Image1->SetPicture(LoadBmpFile(ToFsPath(path), FromGbk(path)));
  } else {
    // Icons and metafiles are known kinds but never a sheet to cut.
    throw Error(QStringLiteral("位图图象无效"));
  }
}

void TForm1::FormDestroy() {
  // Makes a second call harmless. The timer is stopped first so that it cannot fire during the
  // teardown, and the settings are updated before they are released.
  if (destroyed_) return;
  destroyed_ = true;
  if (Timer1) Timer1->stop();
  state_.CropBitmap.reset();
  if (state_.IniFile) {
    state_.IniFile->UpdateFile();
    state_.IniFile.reset();
  }
}

void TForm1::ShowCentred() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    // Centred on the whole screen, not just the part free of task bars. An 800 by 600 form on a
    // 1920 by 1080 screen at the origin lands at (559, 239), since the centre pixel is (959, 539).
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  activateWindow();
  TrackBar1->setFocus(Qt::OtherFocusReason);
}

void TForm1::closeEvent(QCloseEvent* event) {
  closed_ = true;
  event->accept();
}

// ---------------------------------------------------------------------------
// Layouts

void TForm1::ApplyConversionLayout() {
  const WorkingState& s = state_;
  setWindowTitle(QStringLiteral("转换所选的图片为JPG格式，可任意切分，并以原文件名存盘。"));
  SetLabelText(Labelfile, QStringLiteral("原文件：") + FromGbk(s.SourceName) +
                              QStringLiteral("    转换后的文件：") +
                              FromGbk(ConversionStem(s.SourceName)) + QStringLiteral(".jpg"));
  SetLabelText(LabelCUR, QStringLiteral("转换后的图片"));
  SetLabelText(LABELpath, QStringLiteral("图片文件存放的文件夹：") + FromGbk(s.SourceDir));
  ComboBox1->hide();
  Labelx1->hide();
  Labelx2->hide();
  Labelx3->hide();
  Image3->hide();
  ScrollBox3->hide();
  Labelx4->show();
  Button5->setText(QStringLiteral("确定"));
  Button1->setText(QStringLiteral("取消"));
  // Both buttons take the size and left edge of Button2 and keep their own height on the form,
  // which lines them up in one column.
  for (QPushButton* button : {Button5, Button1}) {
    button->resize(Button2->width(), button->height());
    button->resize(button->width(), Button2->height());
    button->move(Button2->x(), button->y());
  }
  // The slider group closes up to the box: with ScrollBox1 at 10 and 200 wide, the slider goes to
  // 240, Label6 to 230, Label3 to 275 and Label4 to 278.
  const int left = ScrollBox1->x() + ScrollBox1->width() + 30;
  TrackBar1->move(left, TrackBar1->y());
  Label6->move(left - 10, Label6->y());
  Label3->move(left + 35, Label3->y());
  Label4->move(left + 38, Label4->y());
}

void TForm1::ApplyStudentLayout() {
  setWindowTitle(QStringLiteral("Zubrelt"));
  SetLabelText(LabelCUR, QStringLiteral("该生当前的相片"));
  SetLabelText(LABELpath, QStringLiteral("当前学生相片存放的文件夹：") + FromGbk(state_.PhotoDir));
  // Only these two labels are set back, so this suits a freshly built form and does not undo the
  // conversion layout's hidden and moved controls.
  Labelx3->show();
  Labelx4->hide();
}

// ---------------------------------------------------------------------------
// Picture view

void TForm1::ApplyViewMode() {
  // The fitted picture fills the whole client area. Scroll bars left from the
  // actual-size view would otherwise stay, since the control is exactly as
  // large as the client area without them, and cut its right and bottom off.
  const Qt::ScrollBarPolicy bars = state_.IsCut ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  ScrollBox2->setHorizontalScrollBarPolicy(bars);
  ScrollBox2->setVerticalScrollBarPolicy(bars);
  // IsCut true means actual size; false fits the picture into kFitArea.
  Image1->SetActualSize(state_.IsCut, kFitArea);
}

void TForm1::Button3Click() {
  state_.IsCut = !state_.IsCut;
  ApplyViewMode();
  state_.IniFile->WriteBool("rotat", "iscut", state_.IsCut);
}

// ---------------------------------------------------------------------------
// Selection by dragging

// Removes the frame drawn last, with the pen it was drawn with, so a view
// switch or a lost release can never leave a frame in the picture.
void TForm1::EraseFrame(QVector<QRect>& changed) {
  // Drawing the same frame again removes it, so the stored corners and pen must be exactly those
  // of the first drawing. Touched areas are added to the caller's list, which may already hold
  // others.
  if (!frame_) return;
  if (Image1->HasPicture()) {
    changed += DrawFrame(Image1->Picture(), frame_->a, frame_->b, frame_->c, frame_->d, frame_->pen);
  }
  frame_.reset();
}

void TForm1::Image1MouseDown(int x, int y) {
  WorkingState& s = state_;
  // A frame can still be here if the last drag never saw its release; it goes before the new drag
  // starts.
  if (frame_) {
    QVector<QRect> changed;
    EraseFrame(changed);
    Image1->PictureChanged(changed, {});
  }
  s.Dragging = true;
  s.DownX = x;
  s.DownY = y;
  s.LastX = x;
  s.LastY = y;
}

// The three corners of a drag in picture pixels: where it began, where the
// last frame ended and where the pointer is now.
void TForm1::MapCorners() {
  WorkingState& s = state_;
  // Callers set CurX and CurY before this, since the third corner is taken from them.
  const QPoint p1 = ViewToPicture(s, s.DownX, s.DownY);
  const QPoint prev = ViewToPicture(s, s.LastX, s.LastY);
  const QPoint p2 = ViewToPicture(s, s.CurX, s.CurY);
  s.X1 = p1.x();
  s.Y1 = p1.y();
  s.PrevX2 = prev.x();
  s.PrevY2 = prev.y();
  s.X2 = p2.x();
  s.Y2 = p2.y();
}

void TForm1::Image1MouseMove(int x, int y) {
  WorkingState& s = state_;
  if (!s.Dragging) return;
  const int pen = FrameLineWidth();
  s.CurX = x;
  s.CurY = y;
  MapCorners();
  QVector<QRect> changed;
  EraseFrame(changed);
  s.PrevX2 = s.X2;
  s.PrevY2 = s.Y2;
  QVector<QRect> drawn;
  if (Image1->HasPicture()) drawn = DrawFrame(Image1->Picture(), s.X1, s.Y1, s.X2, s.Y2, pen);
  // Remembered in picture pixels, so the frame can still be removed after the view has switched
  // between fitted and actual size.
  frame_ = DrawnFrame{s.X1, s.Y1, s.X2, s.Y2, pen};
  changed += drawn;
  s.LastX = s.CurX;
  s.LastY = s.CurY;
  // The first list holds both the erased and the new areas, the second only the new ones.
  Image1->PictureChanged(changed, drawn);
}

void TForm1::Image1MouseUp(int x, int y) {
  WorkingState& s = state_;
  if (!s.Dragging) return;
  s.Dragging = false;
  s.CurX = x;
  s.CurY = y;
  MapCorners();
  QVector<QRect> changed;
  // Must come before MakeCrop, or the frame's lines would be cut out along with the photo.
  EraseFrame(changed);
  Image1->PictureChanged(changed, {});

  const Selection sel = OrderAndLock(s.X1, s.Y1, s.X2, s.Y2, s.Is3to4);
  s.X1 = sel.X1;
  s.Y1 = sel.Y1;
  s.X2 = sel.X2;
  s.Y2 = sel.Y2;
  s.SelRect = TRect{s.X1, s.Y1, s.X2, s.Y2};
  s.CropRect = TRect{0, 0, static_cast<std::int32_t>(s.SelRect.Width()),
                     static_cast<std::int32_t>(s.SelRect.Height())};
  // A click without a drag can end here. The earlier crop, its preview and the stored position
  // stay, though the selection in state_ has already been replaced.
  if (s.SelRect.Height() < 1 || s.SelRect.Width() < 1) return;

  MakeCrop(s, Image1->Picture());
  TrackBar1Change();
  s.IniFile->WriteInteger("position", "mex1", s.X1);
  s.IniFile->WriteInteger("position", "mey1", s.Y1);
  s.IniFile->WriteInteger("position", "mex2", s.X2);
  s.IniFile->WriteInteger("position", "mey2", s.Y2);
  // The new crop is unturned, so the count restarts; a stale count would turn it wrongly at the
  // next start.
  s.RotateNum = 0;
  s.IniFile->WriteInteger("rotat", "rotatenum", 0);
}

void TForm1::Image1CaptureLost() {
  if (!state_.Dragging) return;
  QVector<QRect> changed;
  EraseFrame(changed);
  Image1->PictureChanged(changed, {});
  // Ends the drag without a crop; a release that arrives later is then ignored by Image1MouseUp.
  state_.Dragging = false;
}

void TForm1::Button4Click() {
  // Takes effect at the next drag; the crop already made keeps its shape.
  state_.Is3to4 = !state_.Is3to4;
  Button4->setText(LockCaption(state_.Is3to4));
  state_.IniFile->WriteBool("rotat", "is3to4", state_.Is3to4);
}

// ---------------------------------------------------------------------------
// Crop and quarter turn

void TForm1::rotanum(std::int32_t n) {
  // Turns build on one another, so 3 gives three quarters, with the preview refreshed after each.
  // Zero or a negative count does nothing. RotateNum is left to the caller.
  for (std::int32_t i = 0; i < n; ++i) {
    TurnCropOnce(state_);
    TrackBar1Change();
  }
}

void TForm1::Button2Click() {
  rotanum(1);
  // Counts 0 to 3 and wraps, so a fourth turn stores 0. The sum is made in 64 bits because a
  // stored count may be the largest 32-bit value.
  state_.RotateNum = static_cast<std::int32_t>((std::int64_t{state_.RotateNum} + 1) % 4);
  state_.IniFile->WriteInteger("rotat", "rotatenum", state_.RotateNum);
}

// ---------------------------------------------------------------------------
// JPEG preview and quality

void TForm1::TrackBar1Change() {
  WorkingState& s = state_;
  // Swallows exactly one call, whoever makes it.
  if (s.SkipChange) {
    s.SkipChange = false;
    return;
  }
  const int position = TrackBar1->Position();
  // The slider measures compression, the encoder quality: position 30 gives quality 70. The
  // position is what gets stored.
  s.Quality = 100 - position;
  if (s.IniFile) s.IniFile->WriteInteger("compres", "comprerate", position);
  Bmp2Jpg(static_cast<std::uint8_t>(s.Quality));
  if (FileExists(ToFsPath(kPreviewFile))) Image2->LoadFromFile(kPreviewFile);
}

void TForm1::Bmp2Jpg(std::uint8_t q) {
  WorkingState& s = state_;
  ++encodeCount_;
  s.JpegImage = std::make_unique<TJPEGImage>();
  ResetOnExit release{s.JpegImage};
  s.JpegImage->CompressionQuality = q;
  // Without a crop an empty image is handed over instead of dereferencing an empty optional.
  s.JpegImage->Assign(s.CropBitmap ? *s.CropBitmap : QImage());
  // The preview is scratch, rewritten at every step of the slider: it is
  // renamed into place whole but not flushed to the disk.
  s.JpegImage->SaveToFile(ToFsPath(kPreviewFile), FromGbk(kPreviewFile), Durability::Scratch);
}

// ---------------------------------------------------------------------------
// Student list and saving

QByteArray TForm1::ChosenEntry() const {
  const int index = ComboBox1->currentIndex();
  // No choice gives an empty entry, which callers pass on to the number and name functions as it
  // is.
  if (index < 0) return {};
  return ComboBox1->itemData(index).toByteArray();
}

void TForm1::ComboBox1Change() {
  WorkingState& s = state_;
  const QByteArray entry = ChosenEntry();
  const QByteArray number = StudentNumberOf(entry, s.NumLen);
  // The parts are joined without a separator, so PhotoDir must end in its own: "photos/" and
  // "0012" give "photos/0012.jpg".
  const QByteArray path = s.PhotoDir + number + ".jpg";
  s.StudentName = StudentNameOf(entry, s.NumLen);
  if (FileExists(ToFsPath(path))) {
    Image3->LoadFromFile(path);
  } else {
    // Clears the previous student's photo, which would otherwise stand beside the new name.
    Image3->Clear();
  }
  SetLabelText(Labelfile, QStringLiteral("姓名：") + FromGbk(s.StudentName) +
                              QStringLiteral("  存放的文件名：") + FromGbk(number) +
                              QStringLiteral(".jpg"));
}

void TForm1::Button5Click() {
  WorkingState& s = state_;
  // Saves the JPEG that Image2 shows, without encoding the crop again. It reads TargetFile when
  // called, so each branch sets that first.
  auto writePreview = [this, &s] {
    TJPEGImage* preview = Image2->Jpeg();
    if (!preview) {
      // Nothing was ever previewed: writing nothing would look like success.
      throw Error(QStringLiteral("没有可存盘的相片"));
    }
    preview->SaveToFile(ToFsPath(s.TargetFile), FromGbk(s.TargetFile));
  };

  if (s.IsOneFile && FileExists(ToFsPath(s.SourceDir + s.SourceName))) {
    s.StudentNo = ConversionStem(s.SourceName);
    s.TargetFile = s.SourceDir + s.StudentNo + ".jpg";
    writePreview();
    // Reached only when the write succeeded; an error thrown by it leaves the form open.
    close();
    return;
  }

  s.StudentNo = StudentNumberOf(ChosenEntry(), s.NumLen);
  s.TargetFile = s.PhotoDir + s.StudentNo + ".jpg";
  // Checked before any file is touched, as an empty number would make the target just ".jpg" in
  // the photo folder.
  if (s.StudentNo.isEmpty()) {
    boxes_.Information(QStringLiteral("请在界面中选择某个学生，因为要用学号来保存相片。"));
    return;
  }
  if (FileExists(ToFsPath(s.TargetFile))) {
    // The stored photo is shown before the question so that the clerk can compare; any answer but
    // yes leaves the file as it was.
    Image3->LoadFromFile(s.TargetFile);
    const int answer = boxes_.Confirm(
        QStringLiteral("在学籍库中，这个学生原来已有相片，并显示在界面中。是否用新的相片覆盖？"));
    if (answer != kIdYes) return;
    writePreview();
    Image3->LoadFromFile(s.TargetFile);
    return;
  }
  writePreview();
  // Read back from the disk, so the box shows what was really stored.
  Image3->LoadFromFile(s.TargetFile);
}

// ---------------------------------------------------------------------------
// Window

void TForm1::Button1Click() { close(); }

void TForm1::Timer1Timer() {
  // The phase flips between 1 (blue) and 0 (red) at each tick. Only the text colour of each
  // label's palette is changed.
  state_.BlinkPhase = (state_.BlinkPhase + 1) % 2;
  const QColor colour = state_.BlinkPhase == 1 ? kBlue : kRed;
  for (QLabel* label : {LabelCUR, Labelfile}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
  }
}

}  // namespace zubrelt
