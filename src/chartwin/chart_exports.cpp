/*
 * Turns the chart window's picture and bar table into files and print-outs. captureChart grabs the
 * window below its top strip after it moves the readout to the newest bar. SaveChartPicture and
 * PrintChart pass that image to pictureBytes or printPicture, and CreateHis writes historyLines as
 * a CSV file. Each command runs inside runCommand or its own try block, so an rt::Failure ends as
 * a message box and is not passed on.
 */
#include "chartwin/chart_exports.h"

#include "chartwin/chart_window.h"
#include "chartwin/imaging/bitmap.h"
#include "chartwin/imaging/gif.h"
#include "chartwin/imaging/jpeg.h"
#include "core/globals.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/shell.h"

#include <QPainter>
#include <QPrinter>

QByteArray pictureBytes(const QImage& picture, PictureFormat format) {
    switch (format) {
    // JPEG quality is fixed at 90. A value outside the enum breaks out of the switch like Bmp and
    // is written as a bitmap.
    case PictureFormat::Jpeg: return imaging::jpegBytes(picture, 90);
    case PictureFormat::Gif: return imaging::gifBytes(picture);
    case PictureFormat::Bmp: break;
    }
    return imaging::bmpBytes(picture);
}

namespace {
const char* const kExtensions[] = {".jpg", ".gif", ".bmp"};
}

QString pictureSavePath(const QString& chosen, PictureFormat format) {
    // The enum starts at 1, so Gif (2) picks ".gif". SaveChartPicture keeps the value within 1..3
    // before calling.
    const QString ext = QLatin1String(kExtensions[int(format) - 1]);
    const qsizetype slash = chosen.lastIndexOf(u'/');
    const qsizetype dot = chosen.lastIndexOf(u'.');
    // Only a dot after the last slash starts an extension. For "/a.b/chart" the dot comes before
    // the slash, so the extension is appended.
    if (dot > slash) {
        const QString typed = chosen.mid(dot).toLower();
        // The extension of a picture of another type gives way to the type's.
        for (const char* e : {".jpg", ".jpeg", ".gif", ".bmp"})
            if (typed == QLatin1String(e))
                return chosen.left(dot) + ext;
    }
    // Any other ending stays, so "chart.txt" saved as GIF becomes "chart.txt.gif".
    return chosen + ext;
}

QString fileNameSafe(const QString& text, QString* removed) {
    static const QString kBad = QStringLiteral("\\/:*?\"<>|");
    QString out;
    for (QChar c : text) {
        // Characters below 32 and the nine reserved characters are dropped. Each dropped character
        // is added to removed once, in the order first met.
        if (c.unicode() < 32 || kBad.contains(c)) {
            if (removed && !removed->contains(c))
                *removed += c;
        } else {
            out += c;
        }
    }
    return out;
}

QString defaultPictureName(const QString& browseText, const ChartData& d, const QString& chartType) {
    QString name = browseText;
    // The bar at index barCount is the newest one. This check keeps the index inside the vector;
    // with no bars the name carries no date.
    if (d.barCount > 0 && d.barCount < int(d.bars.size())) {
        const BarRecord& b = d.bars[size_t(d.barCount)];
        if (b.holdsDate())
            name += u'-' + rt::Format(b.Year, u"00") + rt::Format(b.Month, u"00") + rt::Format(b.Day, u"00") + u'-';
    }
    return fileNameSafe(name + chartType);
}

QStringList historyLines(const ChartData& d) {
    QStringList out{QStringLiteral("日期,開盤,最高,最低,收盤,量,漲跌,漲跌幅,資+-,券+-,外資+-,自營+-,投信+-")};
    // Starts at bar 2 because each line compares with the bar before it, so bar 1 only serves as
    // the first comparison.
    for (int i = 2; i <= d.barCount && i < int(d.bars.size()); ++i) {
        const BarRecord& b = d.bars[size_t(i)];
        const BarRecord& prev = d.bars[size_t(i - 1)];
        // A bar of no date has no line, and gives the bar after it nothing
        // to change from: those changes stay empty.
        if (!b.holdsDate())
            continue;
        const bool compared = prev.holdsDate();
        const float change = b.Close - prev.Close;
        QStringList f;
        // The stored ROC year plus 1911 gives the Western year.
        f << QStringLiteral("%1-%2-%3").arg(b.Year + 1911).arg(rt::Format(b.Month, u"00"), rt::Format(b.Day, u"00"))
          << rt::Format(b.Open, u"0.00") << rt::Format(b.High, u"0.00") << rt::Format(b.Low, u"0.00")
          << rt::Format(b.Close, u"0.00") << rt::Format(b.Volume, u"0")
          << (compared ? rt::Format(change, u"0.00") : QString())
          // A zero close has no change in per cent: the field stays empty.
          << (!compared || prev.Close == 0 ? QString() : rt::Format(double(change) / double(prev.Close), u"0.00%"))
          << (compared ? rt::SingleText(b.MarginBal - prev.MarginBal) : QString())
          << (compared ? rt::SingleText(b.ShortBal - prev.ShortBal) : QString())
          << rt::SingleText(b.ForeignNet) << rt::SingleText(b.DealerNet) << rt::SingleText(b.TrustNet);
        out << f.join(u',');
    }
    return out;
}

void printPicture(const QImage& picture, QPrinter& printer) {
    // In full-page mode the painter's origin is the paper's corner, not the printable area, so the
    // 5 mm margins below are measured from the paper's edge.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        rt::raise(rt::ErrPathFileAccess, QStringLiteral("無法列印：%1").arg(printer.printerName()));
    // Millimetres of the paper, at 140 per cent.
    const double perMm = printer.resolution() / 25.4 * 1.4;
    // At 600 dpi perMm is about 23.6 × 1.4 ≈ 33 device pixels, so the rectangle runs from 5 to 185
    // mm across and from 5 to 145 mm down, before the 1.4 scale.
    p.drawImage(QRectF(5 * perMm, 5 * perMm, 180 * perMm, 140 * perMm), picture);
    p.end();
}

namespace {

// A command's failure: the focus back in the stock box and the description
// under the failure's number.
template <class F> void runCommand(ChartWindow& w, F&& f) {
    try {
        f();
    } catch (const rt::Failure& e) {
        // Focus goes back to the stock box before the message is shown. The failure's number
        // becomes the message box title.
        w.focusStockBox();
        rt::MsgBox(e.description(), rt::vbExclamation, QString::number(e.number()));
    }
}

} // namespace

QImage captureChart(ChartWindow& w) {
    // A mouse move at the newest bar's x puts the readout on that bar, so the picture shows its
    // figures.
    w.Form_MouseMove(0, 0, w.frame().lastBarX(w.data().barCount), 100);
    // 390 twips are converted to pixels. The height is kept at 1 or more, so the grab rectangle is
    // never empty.
    const int top = rt::toPixels(390); // below the top strip
    return w.grab(QRect(0, top, w.width(), std::max(1, w.height() - top))).toImage();
}

void SaveChartPicture(ChartWindow& w) {
    runCommand(w, [&] {
        const QImage picture = captureChart(w);
        // Starts at 1 and is passed to the dialog by address. The index follows the order of
        // kPictureFilter: 1 JPG, 2 GIF, 3 BMP.
        int filter = 1;
        // The proposed name carries the first type's extension, which the
        // dialog changes with the type chosen.
        const QString proposed = defaultPictureName(w.stockBoxText(), w.data(), w.chartTypeText());
        QString path = rt::GetSaveFileName(QStringLiteral("存檔"), QString::fromUtf8(kPictureFilter), 1,
                                           gAppPath + pictureSavePath(proposed, PictureFormat::Jpeg), &filter);
        if (path.isEmpty())
            return; // cancelled
        // An index outside 1..3 falls back to JPEG, so PictureFormat(filter) names a format and
        // kExtensions stays within bounds.
        if (filter < 1 || filter > 3)
            filter = 1;
        // The chosen type decides the extension, so "a.jpg" saved as BMP becomes "a.bmp".
        path = pictureSavePath(path, PictureFormat(filter));
        QByteArray bytes;
        try {
            bytes = pictureBytes(picture, PictureFormat(filter));
        } catch (const rt::Failure& e) {
            // Only a JPEG encoding failure is shown here, under the JPEG error title. Other
            // encoders' failures go on to runCommand's message.
            if (filter == int(PictureFormat::Jpeg)) {
                rt::MsgBox(e.description(), rt::vbExclamation, QString::fromLatin1(imaging::kJpegErrorTitle));
                return;
            }
            throw;
        }
        // The file is written only after encoding succeeded, so a failed encode writes nothing.
        rt::writeAtomic(path, bytes);
        rt::MsgBox(QStringLiteral("已存檔至：") + path, rt::vbInformation, QStringLiteral("存檔"));
    });
}

void PrintChart(ChartWindow& w) {
    runCommand(w, [&] {
        // A background other than white is switched before captureChart runs, so the captured
        // picture already has the white ground the message promises.
        if (w.colours().chart[0] != rt::QBColor(15)) {
            rt::MsgBox(QStringLiteral("列印圖形時，底色將自動改為白色！   "), rt::vbExclamation, QStringLiteral("印圖"));
            w.cmdBaoTa_Click(0);
        }
        const QImage picture = captureChart(w);
        const QString target = rt::ChoosePrinter();
        if (target.isEmpty())
            return; // cancelled
        QPrinter printer(QPrinter::HighResolution);
        // A target that is an absolute path is treated as a PDF file to write, not as a printer
        // name.
        if (target.startsWith(u'/')) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
        } else {
            printer.setPrinterName(target);
        }
        printPicture(picture, printer);
        rt::MsgBox(QStringLiteral("已列印至印表機！  "), rt::vbInformation, QStringLiteral("列印"));
    });
}

void CreateHis(ChartWindow& w) {
    try {
        const ChartData& d = w.data();
        // A table of fewer than 10 bars is refused with a message and writes nothing.
        if (d.barCount < 10) {
            rt::MsgBox(QStringLiteral("資料筆數過短！   "), rt::vbExclamation, QStringLiteral("資料過短"));
            return;
        }
        const QString text = w.stockBoxText();
        QString removed;
        const QString name = fileNameSafe(text, &removed);
        // A lone '*' gets its own message. Any other set of removed characters is listed in the
        // general one, and both go on to write the file.
        if (removed == u"*")
            rt::MsgBox(QStringLiteral("股名內含*號，檔名不允許有*號，會將*號去掉！  "), rt::vbExclamation, text);
        else if (!removed.isEmpty())
            rt::MsgBox(QStringLiteral("股名內含 %1 ，檔名不允許有這些字元，會將它們去掉！  ").arg(removed),
                       rt::vbExclamation, text);
        // When every character is removed, the name is empty and the file becomes "歷史..csv".
        const QString path = gMePath + QStringLiteral("歷史.") + name + QStringLiteral(".csv");
        // Written whole through a temporary file: a failure leaves any
        // earlier export as it was.
        rt::writeTextLines(path, historyLines(d));
        // Opened only after the write returns. A failure in either step reaches the catch below
        // and is shown as critical.
        rt::openPath(path);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("ErrHistory"));
    }
}
