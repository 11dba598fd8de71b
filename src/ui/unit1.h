#pragma once

#include <cstdint>
#include <new>
#include <optional>

#include <QByteArray>
#include <QVector>
#include <QWidget>

#include "platform/error.h"
#include "settings/working_state.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QFrame;
class QTimer;

namespace zubrelt {

class JpegView;
class MessageBoxes;
class PictureView;
class QualitySlider;

// What the process hands the window at start: its own path and first argument.
struct LaunchContext {
  QByteArray programPath;
  QByteArray firstArgument;
};

// The one window. Building it runs start-up; destroying it runs shut-down.
// Handlers are thin: they read the controls, call into the rooms below and
// show the results. Every handler is entered through Guard(), which turns an
// Error into the error box, so no exception crosses Qt's event loop.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(MessageBoxes& boxes, LaunchContext launch, QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, in the window's control order.
  QLabel* Labelx3 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* LabelCUR = nullptr;
  QLabel* Labelx1 = nullptr;
  QLabel* Labelx2 = nullptr;
  QLabel* LABELpath = nullptr;
  QLabel* Labelx4 = nullptr;
  QLabel* Labelfile = nullptr;
  QFrame* ScrollBox1 = nullptr;
  JpegView* Image2 = nullptr;
  QualitySlider* TrackBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  QScrollArea* ScrollBox2 = nullptr;
  PictureView* Image1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QFrame* ScrollBox3 = nullptr;
  JpegView* Image3 = nullptr;
  QTimer* Timer1 = nullptr;

  // Handlers, under the designer's names.
  void FormCreate();
  void FormDestroy();
  void Image1MouseDown(int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp(int x, int y);
  void Image1CaptureLost();
  void TrackBar1Change();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void ComboBox1Change();
  void Timer1Timer();

  void Bmp2Jpg(std::uint8_t q);
  void rotanum(std::int32_t n);
  void ApplyViewMode();

  // True when start-up refused the launch: the window must not be offered.
  bool Refused() const { return refused_; }
  // True once the window was asked to close (Button1, Esc, a conversion save).
  bool Closed() const { return closed_; }

  WorkingState& State() { return state_; }
  // How many times Bmp2Jpg ran (for tests and benchmarks).
  int EncodeCount() const { return encodeCount_; }
  const QByteArray& progDir() const { return ProgDir; }

  // Shows the window centred on its screen, with the focus on the slider.
  void ShowCentred();

  // Runs a handler; an Error becomes the error box.
  template <class F>
  void Guard(F&& handler) {
    try {
      handler();
    } catch (const Error& error) {
      ShowError(error.text());
    } catch (const std::bad_alloc&) {
      ShowError(QStringLiteral("内存不足"));
    }
  }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct DrawnFrame {
    std::int32_t a, b, c, d;
    int pen;
  };

  void BuildForm();
  void ApplyConversionLayout();
  void ApplyStudentLayout();
  void Refuse();
  void LoadSource();
  void EraseFrame(QVector<QRect>& changed);
  void MapCorners();
  void ShowError(const QString& text);
  int FrameLineWidth() const { return state_.IsCut ? 1 : 3; }
  void SetLabelText(QLabel* label, const QString& text);
  QByteArray ChosenEntry() const;

  MessageBoxes& boxes_;
  LaunchContext launch_;
  WorkingState state_;
  // The three private fields of the window.
  QByteArray ProgDir;
  QByteArray ProgPath;
  QByteArray Param1;

  std::optional<DrawnFrame> frame_;
  bool refused_ = false;
  bool closed_ = false;
  bool destroyed_ = false;
  int encodeCount_ = 0;
};

}  // namespace zubrelt
