#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/message_boxes.h"

namespace zubrelt::test {

// A picture with distinct, non-trivial pixels: gradients plus a hash of the
// position, so any shifted, turned or mirrored copy differs from the original.
QImage MakeTestPicture(int width, int height, unsigned seed = 1);

// A 24-bit bottom-up BMP of the picture (what a scanner driver writes).
QByteArray MakeBmp24(const QImage& picture);

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// libjpeg's own encoder on the same pixels: the oracle for every preview.
// Runs `cjpeg -baseline -dct float -quality Q` on the picture written as PPM.
QByteArray CjpegOracle(const QImage& picture, int quality);

// libjpeg's own decoder: `djpeg -dct float` to PPM, read back as RGB888.
QImage DjpegOracle(const QByteArray& jpeg);

// Writes a settings file (GBK bytes already) under dir/sysx/xjpara.ini.
void WriteSettings(const QString& progDir, const QByteArray& content);

// Message boxes that a test answers in advance and that remember every text.
class ScriptedMessageBoxes : public MessageBoxes {
 public:
  struct Shown {
    QString kind;  // "plain", "information", "confirm", "error"
    QString text;
  };

  void Plain(const QString& text) override;
  int Information(const QString& text) override;
  int Confirm(const QString& text) override;
  void ErrorBox(const QString& text) override;

  // Answers for the confirmation boxes, in order; kIdNo once they run out.
  std::vector<int> confirmAnswers;
  // Runs while a box is "open", to check what happens meanwhile.
  std::function<void(const Shown&)> onShow;
  std::vector<Shown> shown;

  int Count(const QString& kind) const;
};

}  // namespace zubrelt::test
