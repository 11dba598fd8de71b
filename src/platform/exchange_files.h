#pragma once

namespace zubrelt {

// The names of the files the tool shares with the records application, which
// writes and reads them under these names: they are the two programs'
// protocol and never change.

// The scanned sheet, left in the working directory before a student-mode start.
inline constexpr char kSheetFileName[] = "tempyy.bmp";

// The preview, rewritten in the working directory at every remake and read
// back by whoever wants the last photo made.
inline constexpr char kPreviewFileName[] = "tempyy.jpg";

// The settings file, in this folder of the program's folder.
inline constexpr char kSettingsFolderName[] = "sysx";
inline constexpr char kSettingsFileName[] = "xjpara.ini";

}  // namespace zubrelt
