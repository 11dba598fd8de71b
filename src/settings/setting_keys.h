#pragma once

#include <cstdint>

namespace zubrelt {

// A key of the settings file: its section, its name and the value a missing
// or unreadable key reads as. Names match without regard to letter case.
struct TextSetting {  // missing reads as ""
  const char* section;
  const char* key;
};
struct IntSetting {
  const char* section;
  const char* key;
  std::int32_t fallback;
};
struct BoolSetting {  // an integer key: 0 is false, any other number true
  const char* section;
  const char* key;
  bool fallback;
};
// A section whose key names are the data and whose values are never read.
struct KeyListSetting {
  const char* section;
};

// Every key the tool reads or writes, in the order start-up reads them. The
// records application writes the students, the folders, the source, the mode
// and the number length, the photo office the [photo] rules; the tool writes
// back only the last selection, the quarter turns, the lock, the view and the
// slider, each the moment it changes.
namespace setting {

// One student per key: the number (its first kNumberLength bytes), a
// separator byte, then the name.
inline constexpr KeyListSetting kStudents{"student"};
// Folders are plain prefixes: nothing is added between them and a file name.
inline constexpr TextSetting kPhotoFolder{"xppath", "pathx"};
inline constexpr TextSetting kSourceFolder{"xppath", "pathy"};
inline constexpr TextSetting kSourceName{"xppath", "namex"};
inline constexpr BoolSetting kConversionAsked{"xppath", "isonefile", false};
// The last selection in sheet pixels, right and bottom one past the last
// column and row; by default the 144 x 192 (3:4) corner of the sheet.
inline constexpr IntSetting kSelectionLeft{"position", "mex1", 0};
inline constexpr IntSetting kSelectionRight{"position", "mex2", 144};
inline constexpr IntSetting kSelectionTop{"position", "mey1", 0};
inline constexpr IntSetting kSelectionBottom{"position", "mey2", 192};
// The angle the sheet was turned by about the selection's centre before it
// was cut, so that a print lying turned comes out level: degrees, clockwise
// on the screen, as decimal text. Written only once a turned photo has been
// taken, and 0 again when the cut is upright; missing, unreadable, not
// finite or beyond 45 degrees it reads as 0.
inline constexpr TextSetting kSelectionAngle{"position", "meangle"};
inline constexpr IntSetting kQuarterTurns{"rotat", "rotatenum", 0};
inline constexpr IntSetting kNumberLength{"position", "xhrightlenx", 4};
inline constexpr BoolSetting kAspectLocked{"rotat", "is3to4", true};
inline constexpr BoolSetting kActualSizeView{"rotat", "iscut", true};
// The quality slider's position; the JPEG quality is 100 minus it.
inline constexpr IntSetting kSliderPosition{"compres", "comprerate", 0};
// The photo office's rules, each optional and only ever read, in a section
// the records application does not know: the photo's size in pixels, the
// range of its file size in KB (1024 bytes), its resolution in dots per inch.
// A missing or unreadable value reads as 0, which counts as absent.
inline constexpr IntSetting kPhotoWidth{"photo", "width", 0};
inline constexpr IntSetting kPhotoHeight{"photo", "height", 0};
inline constexpr IntSetting kPhotoMinKb{"photo", "minkb", 0};
inline constexpr IntSetting kPhotoMaxKb{"photo", "maxkb", 0};
inline constexpr IntSetting kPhotoDpi{"photo", "dpi", 0};
// The office's rules on the head, each a range of two numbers with either end
// left open ("7-21", "60-", "-207"): the top of the hair from the photo's top
// edge and the eye line from its bottom edge, in the saved photo's pixels;
// the head (crown to chin) in per cent of its height; the face's width in
// pixels. Text, so that a range reads as the office writes it.
inline constexpr TextSetting kPhotoCrown{"photo", "crown"};
inline constexpr TextSetting kPhotoHead{"photo", "head"};
inline constexpr TextSetting kPhotoFaceWidth{"photo", "facewidth"};
inline constexpr TextSetting kPhotoEyeLine{"photo", "eyeline"};
// The office's rule on the backdrop: the colours it allows, by name (GBK
// bytes, as the file holds them) or as sRGB with a tolerance ("淡蓝,白",
// "#64C5FF±20"). Only ever checked, never painted.
inline constexpr TextSetting kPhotoBackdrop{"photo", "backdrop"};

}  // namespace setting

}  // namespace zubrelt
