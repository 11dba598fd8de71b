// The form description of TForm1: every control with its designed name, place,
// size, text, font and colour, the tab order, and the wiring of the events.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include "ui/jpeg_view.h"
#include "ui/picture_view.h"
#include "ui/quality_slider.h"
#include "ui/scroll_stepper.h"
#include "ui/unit1.h"

namespace zubrelt {
namespace {

// Stands in for the designed "MS Sans Serif", which has no Chinese glyphs on
// Linux; the install script brings this face.
QFont ControlFont(int pixelSize) {
  // If this family is not installed, the style hint steers Qt to another sans-serif face. The size
  // is in pixels, not points, so text keeps its fit in the fixed coordinates whatever the screen's
  // DPI.
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

// Works on a copy of the widget's palette, so its other roles stay as they are. Labels paint with
// WindowText, while buttons and lists use ButtonText or Text, so setting all three lets one helper
// serve any of them. No colour group is named, so the disabled state gets the same colour.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

// The width and height count only for wrapped text. Label3 asks for 21 x 16, for example, but is
// not wrapped and takes the size its text needs.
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
    // Measures the text with the current font, so it has to come after setFont().
    label->adjustSize();
  }
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width,
                        int height, const QString& text) {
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
  // The filter is a child of the list it watches, so it is deleted with the list and list_ stays
  // valid while the filter lives.
  explicit OpenListEscape(QComboBox* list) : QObject(list), list_(list) {}

  bool eventFilter(QObject*, QEvent* event) override {
    // Qt sends ShortcutOverride before it tries shortcuts, the one moment at which Esc can be kept
    // from the window. Other events pass on untouched, so normal keys still work in the list.
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) return false;
    key->accept();
    list_->hidePopup();
    return true;
  }

 private:
  QComboBox* list_;
};

// The 2-pixel border leaves 144 - 4 = 140 by 192 - 4 = 188 inside, which is the size and the (2,
// 2) offset BuildForm gives the view in each box. Change these numbers together.
QFrame* MakePreviewBox(QWidget* parent, const char* name, int left, int top) {
  auto* box = new QFrame(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  box->setLineWidth(2);
  box->setGeometry(left, top, 144, 192);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace

// Creates the controls and fills the public pointers, so it must run once, before any code that
// uses them. Qt's parent links own the controls; nothing here is deleted by hand.
void TForm1::BuildForm() {
  setObjectName(QStringLiteral("Form1"));
  // Asks for a title bar without a close button, which leaves Button1 and its Esc shortcut as the
  // ways out offered here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Controls sit at absolute coordinates with no layout to move them, so the window must not be
  // resized.
  setFixedSize(787, 511);
  setWindowTitle(QStringLiteral("Zubrelt"));
  QFont windowFont = ControlFont(11);
  setFont(windowFont);
  QPalette palette = this->palette();
  // Window and Base both take the tooltip background, so plain areas and list fields match. Child
  // controls inherit this palette.
  palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
  setPalette(palette);
  setAutoFillBackground(true);

  Labelx3 = MakeLabel(this, "Labelx3", 378, 372, 376, 87,
                      QStringLiteral("操作方法：用鼠标左键在左面的原始图象中拖动选择一个矩形框，释放按钮选择图象到<该生当前的相片>框中，点下拉框<选择某个学生>，再点<相片存盘>则对当前相片存盘，然后又可在此界面中选择另一个学生的相片，直到把左面的图片中的相片切分完毕，最后点<退出>。"),
                      true);
  Label3 = MakeLabel(this, "Label3", 754, 26, 21, 16, QStringLiteral("100"), false);
  Label4 = MakeLabel(this, "Label4", 757, 172, 7, 16, QStringLiteral("0"), false);
  Label6 = MakeLabel(this, "Label6", 719, 197, 52, 13, QStringLiteral("图片质量"), false);
  LabelCUR = MakeLabel(this, "LabelCUR", 400, 197, 91, 16, QStringLiteral("该生当前的相片"), false);
  SetTextColour(LabelCUR, QColor(0, 0, 255));
  Labelx1 = MakeLabel(this, "Labelx1", 528, 32, 193, 41,
                      QStringLiteral("这张相片属于哪个学生？请在下框中选择："), true);
  Labelx2 = MakeLabel(this, "Labelx2", 581, 301, 91, 16, QStringLiteral("该生原有的相片"), false);
  SetTextColour(Labelx2, QColor(0, 0, 255));
  LABELpath = MakeLabel(this, "LABELpath", 383, 326, 169, 16,
                        QStringLiteral("当前学生相片所在的文件夹："), false);
  SetTextColour(LABELpath, QColor(0, 128, 255));
  // Shares the corner (378, 372) with Labelx3, so the two texts overlap unless one of them is
  // hidden.
  Labelx4 = MakeLabel(this, "Labelx4", 378, 372, 394, 88,
                      QStringLiteral("操作方法：用鼠标左键在左面的原始图象中拖动选择一个矩形框，再释放按钮，选择想要的图象到<转换后的图片>框中，点按钮<确定>对转换后的图片以原文件名存盘，并自动存为JPG格式（如果原文件也为JPG格式，则自动覆盖原文件），按<取消>不存盘。"),
                      true);
  Labelfile = MakeLabel(this, "Labelfile", 383, 346, 91, 16, QStringLiteral("存放的文件名："), false);
  SetTextColour(Labelfile, QColor(0, 0, 255));

  ScrollBox1 = MakePreviewBox(this, "ScrollBox1", 374, 0);
  Image2 = new JpegView(ScrollBox1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(2, 2, 140, 188);

  TrackBar1 = new QualitySlider(this);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  TrackBar1->setGeometry(721, 17, 33, 177);

  Button1 = MakeButton(this, "Button1", 404, 473, 85, 34, QStringLiteral("退出"));

  ScrollBox2 = new QScrollArea(this);
  ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
  ScrollBox2->setGeometry(0, 0, 372, 465);
  ScrollBox2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ScrollBox2->setLineWidth(2);
  ScrollBox2->setFocusPolicy(Qt::NoFocus);
  // The picture keeps its own size instead of being stretched to the viewport, so a larger one can
  // be scrolled.
  ScrollBox2->setWidgetResizable(false);
  ScrollBox2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox2->viewport()->setAutoFillBackground(true);
  Image1 = new PictureView;
  Image1->setObjectName(QStringLiteral("Image1"));
  // The box less its 2-pixel border: 372 - 4 = 368 by 465 - 4 = 461. At this size the picture
  // fills the viewport and needs no scroll bars.
  Image1->resize(368, 461);
  // The scroll area takes ownership here, which is why Image1 was created without a parent.
  ScrollBox2->setWidget(Image1);
  new ScrollStepper(ScrollBox2->horizontalScrollBar());
  new ScrollStepper(ScrollBox2->verticalScrollBar());

  Button2 = MakeButton(this, "Button2", 410, 223, 87, 33, QStringLiteral("相片旋转"));
  Button3 = MakeButton(this, "Button3", 9, 470, 144, 34, QStringLiteral("改变图片的显示方式"));
  Button4 = MakeButton(this, "Button4", 216, 470, 141, 34, QStringLiteral("当前切取比例：1寸"));
  Button5 = MakeButton(this, "Button5", 408, 279, 89, 34, QStringLiteral("相片存盘"));

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setFont(ControlFont(13));
  ComboBox1->setGeometry(529, 72, 184, 24);
  ComboBox1->setEditable(false);
  ComboBox1->setMaxVisibleItems(20);
  SetTextColour(ComboBox1, QColor(0, 0, 255));
  // Qt calls the filter installed last first, so this one sees Esc before filters already on the
  // view.
  ComboBox1->view()->installEventFilter(new OpenListEscape(ComboBox1));

  ScrollBox3 = MakePreviewBox(this, "ScrollBox3", 555, 104);
  Image3 = new JpegView(ScrollBox3);
  Image3->setObjectName(QStringLiteral("Image3"));
  Image3->setGeometry(2, 2, 140, 188);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(200);

  // Tab order: the slider first, so the arrow keys move it as the window opens.
  setTabOrder(TrackBar1, Button1);
  // A call places its second widget right after its first, so the pairs must be chained in this
  // order.
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button4);
  setTabOrder(Button4, Button5);
  setTabOrder(Button5, ComboBox1);

  // Esc presses Button1 from any control; an open list keeps its Esc (above).
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  // Going through click() makes Esc follow the same guarded path as the mouse, and it does nothing
  // while Button1 is disabled.
  connect(escape, &QShortcut::activated, Button1, &QPushButton::click);

  // Guard runs its handler before returning, so the inner lambda may hold x and y by reference. It
  // catches Error and bad_alloc only; a handler must not let other exceptions out.
  connect(Image1, &PictureView::pressed, this, [this](int x, int y) { Guard([&] { Image1MouseDown(x, y); }); });
  connect(Image1, &PictureView::moved, this, [this](int x, int y) { Guard([&] { Image1MouseMove(x, y); }); });
  connect(Image1, &PictureView::released, this, [this](int x, int y) { Guard([&] { Image1MouseUp(x, y); }); });
  connect(Image1, &PictureView::captureLost, this, [this] { Guard([&] { Image1CaptureLost(); }); });
  connect(TrackBar1, &QualitySlider::reported, this, [this] { Guard([&] { TrackBar1Change(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Guard([&] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guard([&] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guard([&] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Guard([&] { Button4Click(); }); });
  connect(Button5, &QPushButton::clicked, this, [this] { Guard([&] { Button5Click(); }); });
  // The activated signal comes from the user's choice, even of the same entry again. Setting the
  // index from code does not run ComboBox1Change.
  connect(ComboBox1, &QComboBox::activated, this, [this](int) { Guard([&] { ComboBox1Change(); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { Guard([&] { Timer1Timer(); }); });
  // A paint failure arrives as text rather than as an exception, so it goes to ShowError directly,
  // without Guard.
  for (JpegView* view : {Image2, Image3}) {
    // A decode failure found while painting is shown once painting is over.
    connect(view, &JpegView::drawFailed, this, [this](const QString& text) { ShowError(text); },
            Qt::QueuedConnection);
  }
  // Ticks come from the event loop, the first after 200 ms, so Timer1Timer cannot run while the
  // form is still being built.
  Timer1->start();
}

}  // namespace zubrelt
