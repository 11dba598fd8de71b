#pragma once

#include <string>

#include <QByteArray>
#include <QString>

namespace zubrelt {

// The folder of the running program's real path, with its trailing "/", in
// full: an installed program is started through a link, and what lies beside
// it (its modules) lies beside the real file. Empty when the path cannot be
// read. Bytes are in the file system's encoding.
QByteArray ProgramFolder();

// ProgramFolder() cut to its first 80 bytes: the folder the settings file is
// looked up in.
QByteArray ProgramDir();

// Full real path of the running program.
QByteArray ProgramPath();

// The folder part of a file-system path, with its trailing "/"; empty for a
// bare name.
std::string FolderOf(const std::string& fsPath);

// A path held as GBK bytes (from the settings file) for the file system:
// "\" becomes "/", GBK becomes the locale's encoding. Bytes that do not
// convert are passed through unchanged.
std::string ToFsPath(const QByteArray& gbkPath);

// A file system path for display in a message.
QString FsPathForDisplay(const std::string& fsPath);

// True only for an existing regular file (a folder counts as missing).
bool FileExists(const std::string& fsPath);

}  // namespace zubrelt
