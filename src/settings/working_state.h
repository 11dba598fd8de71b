#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>

#include "platform/rect.h"
#include "settings/inifile.h"

namespace zubrelt {

class TForm1;
class TJPEGImage;

// The state every handler of the window shares. The names are the system's
// own; everything starts at zero. One instance lives with its window, so a
// test can make as many windows as it likes.
struct WorkingState {
  WorkingState();
  ~WorkingState();
  WorkingState(const WorkingState&) = delete;
  WorkingState& operator=(const WorkingState&) = delete;

  TForm1* Form1 = nullptr;
  std::unique_ptr<TIniFile> IniFile;
  std::int32_t BoxWidth = 0;
  std::int32_t BoxHeight = 0;
  std::int32_t PicWidth = 0;
  std::int32_t PicHeight = 0;
  double ScaleX = 0;
  double ScaleY = 0;
  QByteArray PhotoDir;
  QByteArray SourceDir;
  QByteArray SourceName;
  std::unique_ptr<TJPEGImage> JpegImage;
  QByteArray StudentNo;
  QByteArray TargetFile;
  QByteArray StudentName;
  std::int32_t Quality = 0;
  std::int32_t BlinkPhase = 0;
  bool Dragging = false;
  bool IsCut = false;
  bool IsOneFile = false;
  std::int32_t DownX = 0, DownY = 0;
  std::int32_t LastX = 0, LastY = 0;
  std::int32_t CurX = 0, CurY = 0;
  std::int32_t X1 = 0, Y1 = 0;
  std::int32_t PrevX2 = 0, PrevY2 = 0;
  std::int32_t X2 = 0, Y2 = 0;
  // Absent until start-up makes it; a null QImage inside is the empty picture.
  std::optional<QImage> CropBitmap;
  std::optional<QImage> TurnBitmap;
  TRect SelRect;
  TRect CropRect;
  bool Is3to4 = false;
  std::int32_t SavedLeft = 0, SavedRight = 0, SavedTop = 0, SavedBottom = 0;
  std::int32_t RotateNum = 0;
  std::int32_t CompreRate = 0;
  std::int32_t NumLen = 0;
  bool SkipChange = false;
};

}  // namespace zubrelt
