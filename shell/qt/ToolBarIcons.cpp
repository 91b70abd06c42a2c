/*
 * Draws the tool bar images with QPainter on a small pixel grid. toolBarIcon() picks a drawing
 * function by command id, prepares a transparent pixmap and lets the function paint on it. The
 * functions share only the palette; each sets the pens and brushes it needs on a fresh painter.
 * Coordinates are whole pixels for nearly everything, so they depend on the pixmap's size and on
 * antialiasing being off.
 */
#include "shell/qt/ToolBarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "shell/CommandIds.h"

namespace vq {

namespace {

const QColor kInk(32, 32, 32);
const QColor kPaper(255, 255, 255);
const QColor kFolder(230, 190, 70);
const QColor kGreen(0, 150, 40);
const QColor kRed(200, 20, 20);
const QColor kBlue(30, 70, 190);
const QColor kLcd(170, 200, 150);

// Leaves the ink pen set, which readStart() relies on for the outline of the folder's front.
void folder(QPainter& p) {
  p.setPen(kInk);
  p.setBrush(kFolder);
  p.drawPolygon(QPolygon({{1, 3}, {5, 3}, {6, 4}, {13, 4}, {13, 12}, {1, 12}}));
}

void readStart(QPainter& p) {  // an open folder with an arrow out of it
  folder(p);
  p.setBrush(QColor(250, 220, 120));
  p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {13, 12}, {1, 12}}));
  p.setPen(QPen(kBlue, 2));
  p.drawLine(9, 6, 9, 1);
  p.drawLine(7, 3, 9, 1);
  p.drawLine(11, 3, 9, 1);
}

void closeFile(QPainter& p) {  // a sheet with a red cross
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawRect(2, 1, 9, 12);
  p.setPen(QPen(kRed, 2));
  p.drawLine(7, 7, 14, 14);
  p.drawLine(14, 7, 7, 14);
}

void saveOnFile(QPainter& p) {  // a diskette
  p.setPen(kInk);
  p.setBrush(kBlue);
  // With a one-pixel pen the outline is one pixel larger than the size given: 13 by 12 from (1, 1)
  // covers columns 1 to 14 and rows 1 to 13, which fits the 16 by 15 image.
  p.drawRect(1, 1, 13, 12);
  p.setBrush(kPaper);
  p.drawRect(3, 1, 9, 5);
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(4, 9, 7, 4);
}

void start(QPainter& p) {  // a green "play" triangle
  p.setPen(kInk);
  p.setBrush(kGreen);
  p.drawPolygon(QPolygon({{3, 1}, {13, 7}, {3, 13}}));
}

void startGdm705(QPainter& p) {  // a meter's graphic display with a curve
  p.setPen(kInk);
  p.setBrush(kLcd);
  p.drawRect(1, 2, 13, 10);
  p.setPen(QPen(kInk, 1));
  p.drawPolyline(QPolygon({{3, 9}, {5, 5}, {7, 8}, {9, 4}, {12, 7}}));
}

void stop(QPainter& p) {  // a red square
  p.setPen(kInk);
  p.setBrush(kRed);
  p.drawRect(3, 2, 9, 9);
}

void bigText(QPainter& p) {  // a large "8" as on a display
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawRect(1, 1, 13, 12);
  QFont f(QStringLiteral("Arial"));
  // A pixel size keeps the figure within its frame whatever the screen's resolution; a point size
  // would grow with it.
  f.setPixelSize(12);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(1, 1, 14, 13), Qt::AlignCenter, QStringLiteral("8"));
}

void barGraph(QPainter& p) {  // three bars on a base line
  p.setPen(kInk);
  p.drawLine(1, 13, 14, 13);
  p.setBrush(kGreen);
  // For each bar, top plus height is 13 (7+6, 3+10, 5+8), so all stand on the base line. Change
  // both numbers together.
  p.drawRect(2, 7, 3, 6);
  p.setBrush(kRed);
  p.drawRect(6, 3, 3, 10);
  p.setBrush(kBlue);
  p.drawRect(10, 5, 3, 8);
}

void pointerMeter(QPainter& p) {  // a dial with a needle
  p.setPen(kInk);
  p.setBrush(kPaper);
  // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so 180 * 16 is
  // the upper half. The ellipse runs from row 2 over 20 rows, which puts the flat side at row 12,
  // where the needle starts.
  p.drawPie(QRect(0, 2, 15, 20), 0, 180 * 16);
  p.setPen(QPen(kRed, 2));
  p.drawLine(7, 12, 11, 5);
}

void xyDisplay(QPainter& p) {  // two axes and a curve
  p.setPen(kInk);
  p.drawLine(2, 1, 2, 13);
  p.drawLine(2, 13, 15, 13);
  QPainterPath curve;
  curve.moveTo(3, 12);
  // The control points lie level with the ends, at 12 and at 2, so the curve leaves and arrives
  // flat, as an S.
  curve.cubicTo(6, 12, 8, 2, 14, 2);
  p.setPen(QPen(kBlue, 1.5));
  // drawPath() fills with the current brush, which would turn the curve into a solid shape.
  p.setBrush(Qt::NoBrush);
  p.drawPath(curve);
}

void print(QPainter& p) {  // a printer with its sheet
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawRect(4, 1, 7, 5);
  p.setBrush(QColor(190, 190, 190));
  p.drawRect(1, 6, 13, 5);
  p.setBrush(kPaper);
  // Drawn last, over the printer's body, so that the sheet seems to come out of it.
  p.drawRect(4, 9, 7, 4);
  p.setPen(kGreen);
  p.drawPoint(12, 8);
}

void help(QPainter& p) {  // a question mark in a circle
  p.setPen(kInk);
  p.setBrush(QColor(255, 240, 120));
  p.drawEllipse(QRect(1, 0, 13, 13));
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(kBlue);
  p.drawText(QRect(1, 0, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

QPixmap toolBarIcon(int commandId) {
  void (*draw)(QPainter&) = nullptr;
  switch (commandId) {
    case cmd::ReadStart:
      draw = readStart;
      break;
    case cmd::Close:
      draw = closeFile;
      break;
    case cmd::SaveOnFile:
      draw = saveOnFile;
      break;
    case cmd::Start:
      draw = start;
      break;
    case cmd::StartGdm705:
      draw = startGdm705;
      break;
    case cmd::Stop:
      draw = stop;
      break;
    case cmd::BigText:
      draw = bigText;
      break;
    case cmd::BarGraph:
      draw = barGraph;
      break;
    case cmd::PointerMeter:
      draw = pointerMeter;
      break;
    case cmd::XYDisplay:
      draw = xyDisplay;
      break;
    case cmd::Print:
      draw = print;
      break;
    case cmd::HelpTopics:
      draw = help;
      break;
    default:
      // An unknown id leaves before a pixmap is made, so draw is never null below.
      return {};
  }
  QPixmap pixmap(kToolBarIconWidth, kToolBarIconHeight);
  // A new pixmap's content is undefined until filled; this also lets the tool bar show around the
  // drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, false);
  draw(painter);
  return pixmap;
}

}  // namespace vq
