#pragma once

#include <string>

#include <QImage>

namespace zubrelt {

// A sheet named on the pass's command line, loaded as a start-up loads the
// scanned sheet (session/preview/source_picture.h) when it is a BMP or JPG
// file by its extension. A folder, or a file of any other kind, throws an
// Error that says which files the pass takes, before anything is read.
QImage LoadPassSheet(const std::string& fsPath);

}  // namespace zubrelt
