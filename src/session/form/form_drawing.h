#pragma once

#include <cstddef>

#include <QColor>
#include <QImage>

#include "session/form/form_plan.h"

class QPainter;

namespace zubrelt {

// How the form is drawn: the same calls make the PDF's pages (vector: the
// codes filled paths, the texts real text) and a raster of a page at any
// resolution, which is what a scanner would see of a perfect print.

// The hatch inside every box: thin diagonal lines of a saturated green, a
// texture no print's backdrop has (white, grey, blue or red, all smooth),
// grey scans and black-and-white printers included.
namespace form_tint {
inline constexpr QColor kColour = QColor(0, 150, 70);
inline constexpr double kLineMm = 0.3;
// Between neighbouring lines, across them.
inline constexpr double kPitchMm = 1.0;
}  // namespace form_tint

// The family the form's texts are set in: the window's, which the program's
// package depends on; fontconfig stands another in where it is missing.
inline constexpr char kFormFamily[] = "WenQuanYi Micro Hei";

// The texts of a page, for the PDF's searchable text and the tests.
QString FormHeaderText(const FormPlan& plan);
QString FormSubheaderText(const FormPlan& plan, std::size_t page);

// Draws page `page` of the plan with the painter's device `dotsPerMm`
// device units a millimetre, the page's top-left at the device's origin.
// The page is taken to be white already.
void DrawFormPage(QPainter& painter, const FormPlan& plan, std::size_t page, double dotsPerMm);

// The page as RGB888 pixels at `dotsPerInch`, white under the drawing, its
// resolution written in it.
QImage RenderFormPage(const FormPlan& plan, std::size_t page, int dotsPerInch);

}  // namespace zubrelt
