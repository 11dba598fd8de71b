#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>

#include "imaging/bmp_reader.h"
#include "settings/startup_settings.h"

namespace zubrelt {

// Which picture a start-up cuts from, as the disk stands now.
struct SourceChoice {
  enum class Kind {
    None,         // neither a sheet nor a conversion source: nothing to do
    Sheet,        // student mode: "tempyy.bmp" in the working directory
    JpgSource,    // conversion mode on a JPEG
    BmpSource,    // conversion mode on a bitmap
    WrongSuffix,  // conversion mode on a file that is neither
  };
  Kind kind = Kind::None;
  QByteArray gbkPath;
};

// The scanned sheet's name, in the working directory the tool was started in.
extern const QByteArray kSheetFile;

// Conversion mode holds when the settings ask for it and the source file
// exists; the mode is a question to the disk, asked anew whenever it matters.
bool ConversionSourcePresent(const StartupSettings& settings);

SourceChoice ChooseSource(const StartupSettings& settings);

// Loads the chosen picture as RGB888. Throws Error with the clerk's text when
// it cannot be read; not for None or WrongSuffix.
QImage LoadSourcePicture(const SourceChoice& choice);

// The chosen picture opened to be decoded in two steps, when it is one that
// LoadSourcePicture decodes as a bitmap; nullopt for any other (a JPEG, a
// name of another kind), which LoadSourcePicture then loads. Throws as
// LoadSourcePicture does for a file it cannot open or whose headers it
// refuses.
std::optional<BmpFile> OpenSourceBitmap(const SourceChoice& choice);

// A sheet named by its file-system path, loaded as a start-up loads the
// scanned sheet: by the kind its extension names, BMP or JPEG. Throws Error
// with the clerk's text when it cannot be read.
QImage LoadSheetFile(const std::string& fsPath);

}  // namespace zubrelt
