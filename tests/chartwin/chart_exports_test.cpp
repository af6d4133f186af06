// Saving, printing and the history export of the chart window.
#include "chart/paint.h"
#include "chartwin/chart_exports.h"
#include "chartwin/chart_settings_dialog.h"
#include "chartwin/chart_fixture.h"
#include "chartwin/imaging/gif.h"
#include "core/barload.h"
#include "runtime/error.h"
#include "runtime/ui/message_boxes.h"
#include "runtime/ui/shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Builds chart data whose bars are counted from 1: index 0 holds a blank record and barCount
// counts only the given bars, so chartOf({a, b}) holds three records with barCount 2.
ChartData chartOf(std::vector<BarRecord> bars) {
    ChartData d;
    d.bars.assign(1, BarRecord{});
    d.bars.insert(d.bars.end(), bars.begin(), bars.end());
    d.barCount = int16_t(bars.size());
    return d;
}

// Adds a RecordingShell per test; HistoryFile reads shell.calls to see whether the export passed
// the written CSV on.
class ChartExportsTest : public ChartWindowTest {
protected:
    // The chart of 2330 with `n` daily bars.
    void show(int n) {
        // The bars go into the store before the code and browse list are set, so selecting index 0
        // loads these n bars.
        store.writeBars("2330", 1, makeDailyBars(n, 1131202, 500, 0.5f));
        gCurCode = "2330";
        w->setBrowseList({QStringLiteral("2330  台積電")});
        w->setListIndex(0);
    }
    rt::RecordingShell shell;
};

} // namespace

TEST(ChartHistory, LinesAgainstThePreviousBar) {
    BarRecord a = makeBar(1031128, 50, 1000, 49, 51, 48.5f);
    a.MarginBal = 300;
    a.ShortBal = 20;
    BarRecord b = makeBar(1031201, 52.5f, 1234, 50, 53, 49.75f);
    b.MarginBal = 290.5f;
    b.ShortBal = 25;
    b.ForeignNet = -1200;
    b.DealerNet = 0.25f;
    b.TrustNet = 3;
    BarRecord zero = makeBar(1031202, 0, 0, 0, 0, 0);
    BarRecord c = makeBar(1031203, 10, 7, 10, 10, 10);
    // Columns are date, open, high, low, close, volume, change, per cent change, margin and short
    // changes, then the three net figures as they stand. The first bar only serves as the base.
    // For b: close 52.50 against a's 50 gives 2.50 and 5.00%, margin 290.5 - 300 = -9.5, short 25
    // - 20 = 5. For the zero bar: -52.50 and -100.00%.
    EXPECT_EQ(historyLines(chartOf({a, b, zero, c})),
              (QStringList{"日期,開盤,最高,最低,收盤,量,漲跌,漲跌幅,資+-,券+-,外資+-,自營+-,投信+-",
                           "2014-12-01,50.00,53.00,49.75,52.50,1234,2.50,5.00%,-9.5,5,-1200,0.25,3",
                           "2014-12-02,0.00,0.00,0.00,0.00,0,-52.50,-100.00%,-290.5,-25,0,0,0",
                           // A previous close of 0 leaves the per cent empty.
                           "2014-12-03,10.00,10.00,10.00,10.00,7,10.00,,0,0,0,0,0"}));
    // A lone bar has nothing to change from, so only the header comes out.
    EXPECT_EQ(historyLines(chartOf({a})).size(), 1);
}

// A bar of no date (a damaged month 13, loaded without figures) has no
// line of its own and gives the bar after it nothing to change from; as
// the newest bar it gives the picture's name no date.
TEST(ChartHistory, ABarOfNoDateHasNoLineAndNoName) {
    const BarRecord a = makeBar(1031128, 50, 1000, 49, 51, 48.5f);
    BarRecord undated = makeBar(1031301, 51, 1000);
    makeMissingBar(undated);
    const BarRecord c = makeBar(1031202, 10, 7, 10, 10, 10);
    // The undated bar gets no line, and c after it gets empty change, per cent, margin and short
    // columns. Its net figures still show as 0.
    EXPECT_EQ(historyLines(chartOf({a, undated, c})),
              (QStringList{"日期,開盤,最高,最低,收盤,量,漲跌,漲跌幅,資+-,券+-,外資+-,自營+-,投信+-",
                           "2014-12-02,10.00,10.00,10.00,10.00,7,,,,,0,0,0"}));
    // Here the newest bar is the undated one, so the name is just code plus chart type, with no
    // dashes.
    EXPECT_EQ(defaultPictureName(QStringLiteral("0050"), chartOf({a, undated}), QStringLiteral("Ｋ線")),
              QStringLiteral("0050Ｋ線"));
}

TEST(ChartPictureNames, UnsafeCharactersAreRemoved) {
    QString removed;
    // Removed characters are reported in the order they occur. Letters, digits and the double
    // space stay.
    EXPECT_EQ(fileNameSafe(QStringLiteral("2330  台*積/電:?\"<>|\\\t"), &removed), QStringLiteral("2330  台積電"));
    EXPECT_EQ(removed, QStringLiteral("*/:?\"<>|\\\t"));
    // The key in the name is that of the newest bar, 1031201 here. The slash inside the chart type
    // is removed like any other unsafe character.
    EXPECT_EQ(defaultPictureName(QStringLiteral("0050  元大50"), chartOf(makeDailyBars(3, 1031201)),
                                 QStringLiteral("日線/Ｋ線")),
              QStringLiteral("0050  元大50-1031201-日線Ｋ線"));
    // With no bars there is no date, so no dashes either.
    EXPECT_EQ(defaultPictureName(QStringLiteral("9999"), ChartData{}, QStringLiteral("Ｋ線")), QStringLiteral("9999Ｋ線"));
}

TEST(ChartPictureNames, TheExtensionFollowsTheType) {
    struct Case { const char* chosen; PictureFormat format; const char* saved; };
    const Case cases[] = {
        {"/p/a.jpg", PictureFormat::Gif, "/p/a.gif"},   // the type chosen after the name
        {"/p/a.JPEG", PictureFormat::Bmp, "/p/a.bmp"},
        {"/p/a.gif", PictureFormat::Gif, "/p/a.gif"},
        {"/p/a", PictureFormat::Jpeg, "/p/a.jpg"},
        {"/p/a.v2", PictureFormat::Gif, "/p/a.v2.gif"}, // not a picture's extension: kept
        {"/p.d/a", PictureFormat::Bmp, "/p.d/a.bmp"},   // a dot in the folder only
    };
    // Known picture extensions are matched case-insensitively (".JPEG" becomes ".bmp"). An unknown
    // suffix is kept and the extension appended, and a dot in the folder part is never taken as an
    // extension.
    for (const Case& c : cases)
        EXPECT_EQ(pictureSavePath(QString::fromLatin1(c.chosen), c.format), QString::fromLatin1(c.saved)) << c.chosen;
}

TEST_F(ChartExportsTest, HistoryFile) {
    show(10);
    // A '*' in the stock box triggers the warning box and is dropped from the file name.
    w->setStockBoxText(QStringLiteral("2330  台*積電"));
    w->cmdBaoTa_Click(4);
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("股名內含*號，檔名不允許有*號，會將*號去掉！  "));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("2330  台*積電"));
    const QStringList lines = store.readText(QStringLiteral("Me/歷史.2330  台積電.csv"));
    // Ten bars give ten lines: the header plus nine, since the oldest bar is only the base.
    // lines[1] is therefore the second bar's date.
    EXPECT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[1].left(11), QStringLiteral("2024-11-20,")) << lines[1].toStdString();
    // The export hands the written file to the shell once.
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, gMePath + QStringLiteral("歷史.2330  台積電.csv"));

    // Nine bars: only the message.
    dialogs.boxes.clear();
    // Nine bars are refused with the "too short" box, and nothing is handed to the shell, so the
    // count stays at 1.
    show(9);
    w->cmdBaoTa_Click(4);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("資料筆數過短！   "));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("資料過短"));
    EXPECT_EQ(shell.calls.size(), 1u);

    // A folder that cannot be written.
    dialogs.boxes.clear();
    show(12);
    // With gMePath pointing at a folder that does not exist, the write fails with a critical box
    // titled ErrHistory, and nothing reaches the shell.
    gMePath = store.path() + QStringLiteral("missing/");
    w->cmdBaoTa_Click(4);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("ErrHistory"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbCritical);
    EXPECT_EQ(shell.calls.size(), 1u);
}

TEST_F(ChartExportsTest, PictureFiles) {
    show(120);
    const QImage picture = captureChart(*w);
    // The capture is the window's own drawing below the top strip: a
    // point of the chart surface is the same pixel in the picture.
    const int top = rt::toPixels(390);
    EXPECT_EQ(picture.size(), QSize(w->width(), w->height() - top));
    // The alpha byte is masked off, so only RGB is compared.
    for (QPoint p : {QPoint(40, 300), QPoint(900, 200), QPoint(1500, 600)})
        EXPECT_EQ(picture.pixel(p) & 0xFFFFFF, w->canvas().image().pixel(p + QPoint(0, top)) & 0xFFFFFF) << p.x();

    // A name without a known extension gets the chosen filter's.
    struct Case { const char* name; const char* saved; QByteArray magic; };
    // Expected file starts are the well-known signatures: "GIF87a", "BM" for BMP, and FF D8 for
    // JPEG. Files with no extension or an unknown one ("noext", "d.v2") get ".jpg", the extension
    // of the filter the dialog starts on.
    const Case cases[] = {{"a.gif", "a.gif", "GIF87a"}, {"b.bmp", "b.bmp", "BM"}, {"c.jpg", "c.jpg", "\xFF\xD8"},
                          {"noext", "noext.jpg", "\xFF\xD8"}, {"d.v2", "d.v2.jpg", "\xFF\xD8"}};
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        // The queued path is the answer the scripted save dialog gives.
        dialogs.files.push_back(store.path() + QString::fromLatin1(c.name));
        w->cmdBaoTa_Click(1);
        // Two boxes: the save dialog itself, then the "saved to" message.
        ASSERT_EQ(dialogs.boxes.size(), 2u) << c.name;
        const auto& dlg = dialogs.boxes[0];
        EXPECT_EQ(dlg.file, rt::ScriptedDialogs::Box::SaveFile);
        EXPECT_EQ(dlg.text, QStringLiteral("存檔"));
        EXPECT_EQ(dlg.filterIndex, 1);
        EXPECT_EQ(dlg.filter, QString::fromUtf8(kPictureFilter));
        // The proposed name is gAppPath, the stock box text, the newest bar's key, the chart type
        // text and ".jpg".
        EXPECT_EQ(dlg.initialPath, gAppPath + QStringLiteral("2330  台積電-1131202-") + w->chartTypeText() +
                                       QStringLiteral(".jpg"));
        const QString path = store.path() + QString::fromLatin1(c.saved);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("已存檔至：") + path);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("存檔"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith(c.magic)) << c.name;
        const QImage back = QImage::fromData(bytes);
        EXPECT_EQ(back.size(), picture.size()) << c.name;
        if (c.magic == "GIF87a") {
            // The GIF is checked against a fixed colour cube: the saved pixel must equal the cube
            // palette colour chosen for the source pixel.
            EXPECT_EQ(back.pixel(900, 200) & 0xFFFFFF, imaging::cubePalette()[imaging::cubeIndex(picture.pixel(900, 200))] & 0xFFFFFF);
        }
    }

    // Cancelling does nothing; a failed write says so and no success follows.
    dialogs.boxes.clear();
    // With no file queued, the dialog is cancelled, so only the dialog itself is recorded.
    w->cmdBaoTa_Click(1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    dialogs.boxes.clear();
    // Writing into a folder that does not exist gives an exclamation box titled with the
    // ErrPathNotFound number.
    dialogs.files.push_back(store.path() + QStringLiteral("missing/x.gif"));
    w->cmdBaoTa_Click(1);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(dialogs.last().title, QString::number(rt::ErrPathNotFound));
    EXPECT_FALSE(dialogs.last().text.startsWith(QStringLiteral("已存檔至")));
}

// The toolkit's own save dialog, worked by keyboard: choosing the GIF type
// changes the proposed name's extension, and the file written is a GIF.
TEST_F(ChartExportsTest, TheSaveDialogsTypeDecidesTheFile) {
    // Message boxes from the script, the file dialog the real one.
    struct RealFileDialog : rt::ScriptedDialogs {
        // Only the file dialog is the toolkit's own; message boxes still come from the script and
        // are recorded.
        QString fileDialog(bool save, const QString& title, const QString& filter, int filterIndex,
                           const QString& initialPath, int* chosenFilter) override {
            return rt::toolkitDialogs().fileDialog(save, title, filter, filterIndex, initialPath, chosenFilter);
        }
    } boxes;
    show(120);
    gAppPath = store.path();
    QString proposed, shown;
    // The mouse click below blocks in the modal dialog's loop, so this zero timer runs once that
    // loop starts and drives the dialog from inside it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* type = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(name && type);
        proposed = name->text();
        type->setFocus();
        // One step down the type list selects the second filter, GIF. The name field is read right
        // after to see its extension follow.
        QTest::keyClick(type, Qt::Key_Down); // "GIF 格式 (*.gif)  -->  較慢"
        shown = name->text();
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(w->findChild<QAbstractButton*>(QStringLiteral("cmdBaoTa_1")), Qt::LeftButton);
    const QString stem = QStringLiteral("2330  台積電-1131202-") + w->chartTypeText();
    EXPECT_EQ(proposed, stem + QStringLiteral(".jpg"));
    EXPECT_EQ(shown, stem + QStringLiteral(".gif"));
    const QString path = store.path() + stem + QStringLiteral(".gif");
    // The real file dialog is not recorded, so the one box is the "saved to" message.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("已存檔至：") + path) << boxes.last().text.toStdString() << " / " << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("GIF8"));
    // Only the GIF is written; no JPEG is left under the first proposed name.
    EXPECT_FALSE(QFile::exists(store.path() + stem + QStringLiteral(".jpg")));
}

TEST_F(ChartExportsTest, PrintingOnALandscapePage) {
    show(120);
    const QString pdf = store.path() + QStringLiteral("chart.pdf");
    // The queued path is the printer the scripted printer pick returns. The output lands as a PDF
    // there.
    dialogs.printers.push_back(pdf);
    w->cmdBaoTa_Click(2);
    // From the black background: the warning, then the white chart.
    ASSERT_EQ(dialogs.boxes.size(), 3u) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("列印圖形時，底色將自動改為白色！   "));
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("印圖"));
    EXPECT_EQ(dialogs.boxes[1].file, rt::ScriptedDialogs::Box::PrinterPick);
    EXPECT_EQ(dialogs.boxes[2].text, QStringLiteral("已列印至印表機！  "));
    EXPECT_EQ(dialogs.boxes[2].title, QStringLiteral("列印"));
    // The chart background stays white (QBColor(15)) after printing.
    EXPECT_EQ(w->colours().chart[0], rt::QBColor(15));
    ASSERT_TRUE(QFile::exists(pdf));

    // Printing again: no warning; a cancelled printer dialog prints nothing.
    dialogs.boxes.clear();
    // The background is already white now, so there is no warning. With no printer queued, the
    // pick is cancelled and no success box follows.
    w->cmdBaoTa_Click(2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().file, rt::ScriptedDialogs::Box::PrinterPick);
    EXPECT_EQ(w->colours().chart[0], rt::QBColor(15));

    // The page as a reader shows it, at 30 dots per inch.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const QString png = store.path() + QStringLiteral("page");
    ASSERT_EQ(QProcess::execute(pdftoppm, {"-r", "30", "-png", "-singlefile", pdf, png}), 0);
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // At 30 dpi, landscape A4 is 297 mm / 25.4 × 30 ≈ 351 pixels across and 210 mm ≈ 248 down.
    EXPECT_NEAR(page.width(), 351, 2); // A4 across
    EXPECT_NEAR(page.height(), 248, 2);
    // The picture covers 7 to 259 mm across and 7 to 203 mm down (5, 5,
    // 180 by 140 mm at 140 per cent); the paper around it stays white.
    auto mm = [](double v) { return int(v / 25.4 * 30); };
    int inked = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool ink = (page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
            const bool in = x >= mm(7) - 1 && x <= mm(259) + 1 && y >= mm(7) - 1 && y <= mm(203) + 1;
            (in ? inked : outside) += ink;
        }
    EXPECT_EQ(outside, 0);
    // Requiring over 2000 inked pixels inside shows the chart was actually drawn, not just a blank
    // page.
    EXPECT_GT(inked, 2000);
}

TEST_F(ChartExportsTest, SavedSettingsRepaintTheOpenChart) {
    show(120);
    // maPeriods[1] starts at 5, and the dialog's txtMA_0 field feeds it.
    EXPECT_EQ(w->data().maPeriods[1], 5);
    ChartSettingsDialog& dlg = chartSettingsDialog();
    auto* ma = dlg.findChild<QLineEdit*>(QStringLiteral("txtMA_0"));
    ma->setText(QStringLiteral("8"));
    // Marking the field modified and emitting editingFinished mimics a user edit; setText alone
    // leaves the field unmodified.
    ma->setModified(true);
    emit ma->editingFinished();
    dlg.save();
    // Runs any pending deleteLater from saving before the chart is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->data().maPeriods[1], 8);
    // Saving also writes the settings file under INI.
    EXPECT_TRUE(store.exists(QStringLiteral("INI/Orvw.ini")));
}
