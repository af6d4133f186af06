#pragma once
// The chart saved as a picture file, printed, and the stock's history
// written as a comma-separated file.
#include "chart/chart_data.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class ChartWindow;
class QPrinter;

// The formats of the save dialog's filter, in its order.
enum class PictureFormat { Jpeg = 1, Gif = 2, Bmp = 3 };
inline constexpr const char* kPictureFilter =
    "JPG 格式 (*.jpg)|*.jpg|GIF 格式 (*.gif)  -->  較慢|*.gif|點陣圖 (*.bmp)|*.bmp";

// The file's bytes (JPEG at quality 90).
QByteArray pictureBytes(const QImage& picture, PictureFormat format);

// The path a picture of `format` is saved at: the chosen path with that
// format's extension, in place of a picture extension it has (".jpg",
// ".jpeg", ".gif", ".bmp", any case) or added.
QString pictureSavePath(const QString& chosen, PictureFormat format);

// The text without the characters a file name cannot hold (\ / : * ? " < >
// | and control characters); `removed` receives those it took out.
QString fileNameSafe(const QString& text, QString* removed = nullptr);

// The name the save dialog proposes: the browse-list text, the newest bar's
// ROC date between dashes (none when it holds no date) and the chart-type
// caption, made file-name safe.
QString defaultPictureName(const QString& browseText, const ChartData& d, const QString& chartType);

// The history file's lines: the header, then bars 2..barCount each against
// the bar before it. A previous close of 0 leaves the change in per cent
// empty; a bar of no date has no line, and the changes of the bar after it
// stay empty.
QStringList historyLines(const ChartData& d);

// Prints the picture on one landscape page at its place: 5 mm from the top
// and left, 180 by 140 mm, all at 140 per cent. Raises rt::Failure when the
// printer cannot start.
void printPicture(const QImage& picture, QPrinter& printer);

// The commands of the chart window's top strip. Failures are shown, never
// passed on.
// "存圖形檔": captures the chart and saves it where the user chooses.
void SaveChartPicture(ChartWindow& w);
// "列印圖形": switches to the white background, captures and prints.
void PrintChart(ChartWindow& w);
// "歷史行情": writes "歷史.<browse text>.csv" in the Me folder and opens it.
void CreateHis(ChartWindow& w);
// What saving and printing capture: the window below its top strip, drawn
// by the window itself after the readout is put on the newest bar.
QImage captureChart(ChartWindow& w);
