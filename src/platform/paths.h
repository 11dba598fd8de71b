#pragma once

#include <string>

#include <QByteArray>
#include <QString>

namespace zubrelt {

// The folder of the running program's real path, with its trailing "/", cut
// to its first 80 bytes. Bytes are in the file system's encoding.
QByteArray ProgramDir();

// Full real path of the running program.
QByteArray ProgramPath();

// A path held as GBK bytes (from the settings file) for the file system:
// "\" becomes "/", GBK becomes the locale's encoding. Bytes that do not
// convert are passed through unchanged.
std::string ToFsPath(const QByteArray& gbkPath);

// A file system path for display in a message.
QString FsPathForDisplay(const std::string& fsPath);

// True only for an existing regular file (a folder counts as missing).
bool FileExists(const std::string& fsPath);

}  // namespace zubrelt
