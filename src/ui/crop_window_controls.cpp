// The window's controls: each one's place, size, text, font and colour, the
// tab order, and the wiring of their events to the handlers.

#include "ui/crop_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include "imaging/fit.h"
#include "ui/photo_view.h"
#include "ui/quality_slider.h"
#include "ui/scroll_stepper.h"
#include "ui/sheet_view.h"
#include "ui/window_metrics.h"
#include "ui/window_style.h"

namespace zubrelt {
namespace {

// Labels draw their text with WindowText, while a combo box uses Text or ButtonText depending on
// the style, so setting all three lets one helper serve both. Starting from the widget's own
// palette keeps its other colours.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

// The width and height count only for wrapped text. An unwrapped label takes its size from its
// text, so the 7 by 16 passed for worstQualityMark has no effect. A wrapped one keeps the given
// box, and text too long for it is cut off.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& text, bool wrapped) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(ControlFont(13));
  label->setWordWrap(wrapped);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->move(left, top);
  if (wrapped) {
    label->resize(width, height);
  } else {
    // Measures the text in the font set above, so it has to come after setFont.
    label->adjustSize();
  }
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(ControlFont(13));
  button->setGeometry(left, top, width, height);
  // Enter presses the focused button only: no default button on the window.
  button->setAutoDefault(true);
  button->setDefault(false);
  return button;
}

// While the student list is open, Esc only closes the list. The list's own
// handling closes it during the shortcut check but leaves the key unclaimed, so
// the window's Esc shortcut would then close the window as well.
class OpenListEscape : public QObject {
 public:
  // The list is also the filter's parent and deletes it, so list_ is a plain pointer and the
  // caller keeps none.
  explicit OpenListEscape(QComboBox* list) : QObject(list), list_(list) {}

  bool eventFilter(QObject*, QEvent* event) override {
    // Qt sends ShortcutOverride before it looks for a matching shortcut, which makes this the one
    // moment to claim the key.
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) return false;
    // An accepted override tells Qt that the key is taken, so the window's Esc shortcut does not
    // fire.
    key->accept();
    list_->hidePopup();
    // Stops the event here, so the list's own handling does not act on it after the popup is
    // hidden.
    return true;
  }

 private:
  QComboBox* list_;
};

// The 2 pixel frame on each side leaves 140 by 188 of the 144 by 192 box, which is why the photo
// views inside are placed at 2, 2.
QFrame* MakePreviewBox(QWidget* parent, const char* name, int left, int top) {
  auto* box = new QFrame(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  box->setLineWidth(2);
  box->setGeometry(left, top, 144, 192);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// Each group in the order the controls stack and were designed in.

void BuildLabels(CropWindow& w) {
  // Lies at the same place as conversionInstructions below, so the two are alternatives and only
  // one can be read at a time. Neither is hidden here.
  w.studentInstructions = MakeLabel(
      &w, "studentInstructions", 378, 372, 376, 87,
      QStringLiteral("操作方法：用鼠标左键在左面的原始图象中拖动选择一个矩形框，释放按钮选择图象到<"
                     "该生当前的相片>框中，点下拉框<选择某个学生>，再点<相片存盘>"
                     "则对当前相片存盘，然后又可在此界面中选择另一个学生的相片，直到把左面的图片中"
                     "的相片切分完毕，最后点<退出>。"),
      true);
  // The two marks stand beside the ends of the slider, whose right edge is at 721 + 33 = 754.
  // Moving the slider means moving them too.
  w.bestQualityMark =
      MakeLabel(&w, "bestQualityMark", 754, 26, 21, 16, QStringLiteral("100"), false);
  w.worstQualityMark =
      MakeLabel(&w, "worstQualityMark", 757, 172, 7, 16, QStringLiteral("0"), false);
  w.qualityCaption =
      MakeLabel(&w, "qualityCaption", 719, 197, 52, 13, QStringLiteral("图片质量"), false);
  w.previewCaption =
      MakeLabel(&w, "previewCaption", 400, 197, 91, 16, QStringLiteral("该生当前的相片"), false);
  SetTextColour(w.previewCaption, kBlue);
  w.studentQuestion = MakeLabel(&w, "studentQuestion", 528, 32, 193, 41,
                                QStringLiteral("这张相片属于哪个学生？请在下框中选择："), true);
  w.existingPhotoCaption = MakeLabel(&w, "existingPhotoCaption", 581, 301, 91, 16,
                                     QStringLiteral("该生原有的相片"), false);
  SetTextColour(w.existingPhotoCaption, kBlue);
  w.folderLabel = MakeLabel(&w, "folderLabel", 383, 326, 169, 16,
                            QStringLiteral("当前学生相片所在的文件夹："), false);
  SetTextColour(w.folderLabel, kFolderBlue);
  w.conversionInstructions =
      MakeLabel(&w, "conversionInstructions", 378, 372, 394, 88,
                QStringLiteral("操作方法：用鼠标左键在左面的原始图象中拖动选择一个矩形框，再释放按"
                               "钮，选择想要的图象到<转换后的图片>框中，点按钮<确定>"
                               "对转换后的图片以原文件名存盘，并自动存为JPG格式（如果原文件也为JPG"
                               "格式，则自动覆盖原文件），按<取消>不存盘。"),
                true);
  w.fileNameLabel =
      MakeLabel(&w, "fileNameLabel", 383, 346, 91, 16, QStringLiteral("存放的文件名："), false);
  SetTextColour(w.fileNameLabel, kBlue);
}

void BuildPreviewAndSlider(CropWindow& w) {
  w.previewBox = MakePreviewBox(&w, "previewBox", 374, 0);
  // A child of the box and not of the window, so its position counts from the box's corner and it
  // moves and hides with the box.
  w.previewView = new PhotoView(w.previewBox);
  w.previewView->setObjectName(QStringLiteral("previewView"));
  w.previewView->setGeometry(2, 2, kPreviewWidth, kPreviewHeight);

  w.qualitySlider = new QualitySlider(&w);
  w.qualitySlider->setObjectName(QStringLiteral("qualitySlider"));
  w.qualitySlider->setGeometry(721, 17, 33, 177);

  w.quitButton = MakeButton(&w, "quitButton", 404, 473, 85, 34, QStringLiteral("退出"));
}

void BuildSheetBox(CropWindow& w) {
  w.sheetBox = new QScrollArea(&w);
  w.sheetBox->setObjectName(QStringLiteral("sheetBox"));
  w.sheetBox->setGeometry(QRect(QPoint(0, 0), kSheetBoxOuterSize));
  w.sheetBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  w.sheetBox->setLineWidth(2);
  w.sheetBox->setFocusPolicy(Qt::NoFocus);
  // The sheet view keeps the size the code gives it. When that is larger than the viewport, the
  // box scrolls instead of squeezing the view.
  w.sheetBox->setWidgetResizable(false);
  // A sheet smaller than the box sits in the top left corner, so its origin and the viewport's
  // coincide.
  w.sheetBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  w.sheetBox->viewport()->setAutoFillBackground(true);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  w.sheetView = new SheetView;
  w.sheetView->setObjectName(QStringLiteral("sheetView"));
  w.sheetView->resize(kSheetFitArea);
  w.sheetBox->setWidget(w.sheetView);
  new ScrollStepper(w.sheetBox->horizontalScrollBar());
  new ScrollStepper(w.sheetBox->verticalScrollBar());
}

void BuildButtonsAndList(CropWindow& w) {
  w.turnButton = MakeButton(&w, "turnButton", 410, 223, 87, 33, QStringLiteral("相片旋转"));
  w.viewModeButton =
      MakeButton(&w, "viewModeButton", 9, 470, 144, 34, QStringLiteral("改变图片的显示方式"));
  w.aspectLockButton =
      MakeButton(&w, "aspectLockButton", 216, 470, 141, 34, QStringLiteral("当前切取比例：1寸"));
  w.saveButton = MakeButton(&w, "saveButton", 408, 279, 89, 34, QStringLiteral("相片存盘"));

  w.studentList = new QComboBox(&w);
  w.studentList->setObjectName(QStringLiteral("studentList"));
  w.studentList->setFont(ControlFont(13));
  w.studentList->setGeometry(529, 72, 184, 24);
  w.studentList->setEditable(false);
  w.studentList->setMaxVisibleItems(20);
  SetTextColour(w.studentList, kBlue);
  // The filter goes on the popup's view, which receives the keys while the list is open. Giving
  // the list another view later would leave the filter behind.
  w.studentList->view()->installEventFilter(new OpenListEscape(w.studentList));

  w.existingPhotoBox = MakePreviewBox(&w, "existingPhotoBox", 555, 104);
  w.existingPhotoView = new PhotoView(w.existingPhotoBox);
  w.existingPhotoView->setObjectName(QStringLiteral("existingPhotoView"));
  w.existingPhotoView->setGeometry(2, 2, kPreviewWidth, kPreviewHeight);

  w.blinkTimer = new QTimer(&w);
  w.blinkTimer->setObjectName(QStringLiteral("blinkTimer"));
  // Milliseconds, so five ticks a second. The timer is started in ConnectControls, not here.
  w.blinkTimer->setInterval(200);
}

}  // namespace

// Has to run before ConnectControls, which uses the pointers set here. The controls are children
// of the window, directly or through a box, so Qt deletes them with it.
void CropWindow::BuildControls() {
  setObjectName(QStringLiteral("cropWindow"));
  // With CustomizeWindowHint only the hints named are asked for: a title bar, but no close button
  // or system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // The controls have fixed coordinates and no layout, so the window must not be resized.
  setFixedSize(787, 511);
  setWindowTitle(QStringLiteral("Zubrelt"));
  QFont windowFont = ControlFont(11);
  setFont(windowFont);
  QPalette palette = this->palette();
  // Setting a role without a group covers the active, inactive and disabled groups, so the
  // background stays the same when the window loses focus. Done before the controls are made, so
  // the palettes SetTextColour copies already hold these colours.
  palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
  setPalette(palette);
  setAutoFillBackground(true);

  // Siblings made later lie above earlier ones, so changing the order of these calls can change
  // what covers what.
  BuildLabels(*this);
  BuildPreviewAndSlider(*this);
  BuildSheetBox(*this);
  BuildButtonsAndList(*this);
}

void CropWindow::ConnectControls() {
  // Tab order: the slider first, so the arrow keys move it as the window opens.
  setTabOrder(qualitySlider, quitButton);
  // Each call puts its second control right after its first, so the pairs must be linked from
  // front to back. Out of order, a later call can undo an earlier one.
  setTabOrder(quitButton, turnButton);
  setTabOrder(turnButton, viewModeButton);
  setTabOrder(viewModeButton, aspectLockButton);
  setTabOrder(aspectLockButton, saveButton);
  setTabOrder(saveButton, studentList);

  // Esc presses the quit button from any control; an open list keeps its Esc.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  // Going through click() makes Esc take the same path as the mouse, into OnQuitClicked, and do
  // nothing while the button is disabled.
  connect(escape, &QShortcut::activated, quitButton, &QPushButton::click);

  connect(sheetView, &SheetView::pressed, this, &CropWindow::OnSheetPressed);
  connect(sheetView, &SheetView::moved, this, &CropWindow::OnSheetDragged);
  connect(sheetView, &SheetView::released, this, &CropWindow::OnSheetReleased);
  connect(sheetView, &SheetView::captureLost, this, &CropWindow::OnSheetCaptureLost);
  connect(qualitySlider, &QualitySlider::reported, this, &CropWindow::OnQualityStepped);
  connect(quitButton, &QPushButton::clicked, this, &CropWindow::OnQuitClicked);
  connect(turnButton, &QPushButton::clicked, this, &CropWindow::OnTurnClicked);
  connect(viewModeButton, &QPushButton::clicked, this, &CropWindow::OnViewModeClicked);
  connect(aspectLockButton, &QPushButton::clicked, this, &CropWindow::OnAspectLockClicked);
  connect(saveButton, &QPushButton::clicked, this, &CropWindow::OnSaveClicked);
  // activated comes only from the user's choice, even of the entry already current. The
  // setCurrentIndex call in OnSaveAndMoveOnPressed therefore does not enter OnStudentChosen, and
  // that handler refreshes the window itself.
  connect(studentList, &QComboBox::activated, this, &CropWindow::OnStudentChosen);
  connect(blinkTimer, &QTimer::timeout, this, &CropWindow::OnBlinkTick);
  for (PhotoView* view : {previewView, existingPhotoView}) {
    // A decode failure found while painting is shown once painting is over.
    connect(view, &PhotoView::drawFailed, this, &CropWindow::ShowError, Qt::QueuedConnection);
  }
  // Started last, once its timeout is connected and the controls exist.
  blinkTimer->start();
}

}  // namespace zubrelt
