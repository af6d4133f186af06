// The chart window's commands: toolbar, pop-up menu, keys of the stock
// box, mouse clicks, autoplay, stock groups and private notes.
#include "chart/paint.h"
#include "chart/price_redraw.h"
#include "chart/skip.h"
#include "chart/subpanels.h"
#include "chartwin/chart_commands.h"
#include "chartwin/chart_lists.h"
#include "chartwin/chart_window.h"
#include "chartwin/layout.h"
#include "chartwin/volume_profile_window.h"
#include "core/file_names.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "runtime/ui/application.h"
#include "runtime/text.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/ui/shell.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// All geometry in this file is written in twips and goes through this helper to become pixels.
int px(double twips) { return rt::toPixels(twips); }

// kToolTips and kFaces are parallel: entry i of each labels toolbar button i, and the same i
// reaches Toolbar_Click, so both must keep 22 entries to match the loop in buildToolbar.
const char* const kToolTips[22] = {
    "行情表", "類股比較", "量能分佈", "畫線 (取消按滑鼠右鍵)", "畫框 & 區間統計 (取消按滑鼠右鍵)", "日線圖", "週線圖",
    "月線圖", "最小線圖", "縮小線圖", "放大線圖", "最大線圖", "捲動指標 (向上)", "捲動指標 (向下)",
    "選擇股票群組 (自選股)", "壓力、支撐線", "計算機", "操作說明", "設定", "警示股", "網路相關資訊",
    "自動播放 (播放 / 停止)"};
// Short faces for the buttons, in place of pictures.
const char* const kFaces[22] = {"行", "類", "量", "╱", "□", "日", "週", "月", "⊟", "－", "＋", "⊞", "▲", "▼",
                                "群", "壓", "計", "？", "設", "警", "網", "▶"};

// The position of each entry is the index mnuShow_Click receives, separators included, so the "-"
// entries take indices 3, 10 and 13 and inserting or removing an entry shifts every later action.
const char* const kShowItems[26] = {"日  線",     "週  線",     "月  線",     "-",          "Ｋ　　線",
                                    "寶  塔  線", "新三價線",   "傻  瓜  線", "操  盤  線", "美  國  線",
                                    "-",          "加入警示股", "個股相關資訊", "-",        "融資融券",
                                    "外資持股",   "強弱指標（ＲＳＩ）", "隨機指標（ＫＤ）", "乖  離  率（ＢＩＡＳ）",
                                    "ＭＡＣＤ",   "威廉指標",   "當日沖銷",   "周  轉  率", "動量指標　（ＭＴＭ）",
                                    "震盪量指標（ＯＳＣ）", "每筆均張"};

// The names of the files in dir matching the pattern, without the extension.
QStringList fileStems(const QString& dir, const QString& pattern, int extLength) {
    // extLength strips that many trailing characters, so it must be the extension's length with
    // its dot: with "*.log" and 4, "abc.log" becomes "abc".
    QStringList names;
    for (const QString& f : QDir(dir).entryList({pattern}, QDir::Files))
        names << f.left(f.size() - extLength);
    return names;
}

// The path of a group file, kept inside its folder.
QString groupPath(const QString& group) {
    // When cleanFileName leaves nothing, the path is an empty QString, and openWatchGroup and
    // addToWatchGroup test for that before touching any file.
    const QString stem = cleanFileName(group);
    return stem.isEmpty() ? QString() : rt::resolvePath(gMePath, stem + QStringLiteral(".me"));
}

} // namespace

// A function-local static, so every caller shares one ChartWindowRequests, built on first use; the
// toolbar and menus emit its signals to ask for other windows.
ChartWindowRequests& chartWindowRequests() {
    static ChartWindowRequests requests;
    return requests;
}

// --- Toolbar and menus ---

void ChartWindow::buildToolbar() {
    // Button i sits at 60 + 375*i twips and is 360 wide, leaving 15 twips between buttons (button
    // 2 starts at 810); the lambda captures i so a click passes the button index.
    for (int i = 0; i < 22; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kFaces[i]), topStrip_);
        b->setObjectName(QStringLiteral("Toolbar_%1").arg(i));
        b->setToolTip(QString::fromUtf8(kToolTips[i]));
        b->setGeometry(px(60 + 375 * i), px(30), px(360), px(330));
        connect(b, &QPushButton::clicked, this, [this, i] { Toolbar_Click(i); });
        toolbar_[i] = b;
    }
}

void ChartWindow::buildMenus() {
    // Each action's lambda passes its kShowItems index to mnuShow_Click, not its position among
    // the visible actions.
    showMenu_ = new QMenu(QStringLiteral("技術指標"), this);
    showMenu_->setObjectName(QStringLiteral("mnuShow0"));
    for (int i = 0; i < 26; ++i) {
        const QString caption = QString::fromUtf8(kShowItems[i]);
        if (caption == QLatin1String("-")) {
            showMenu_->addSeparator();
            continue;
        }
        QAction* a = showMenu_->addAction(caption, this, [this, i] { mnuShow_Click(i); });
        a->setObjectName(QStringLiteral("mnuShow_%1").arg(i));
        // The last entry is added but hidden and disabled, so the menu never sends index 25.
        if (i == 25) {
            a->setVisible(false);
            a->setEnabled(false);
        }
    }

    groupMenu_ = new QMenu(QStringLiteral("股票群組"), this);
    groupMenu_->setObjectName(QStringLiteral("mnuGrp"));
    // This action has no slot; choosing it only closes the menu.
    groupMenu_->addAction(QStringLiteral("取　　消"));
    groupMenu_->addSeparator();
    groupWatch_ = groupMenu_->addMenu(QStringLiteral("自  選  股"));
    groupAdd_ = groupMenu_->addMenu(QStringLiteral("加入自選"));
    groupMenu_->addSeparator();
    groupLogs_ = groupMenu_->addMenu(QStringLiteral("條件選股"));
    groupMenu_->addSeparator();
    // All stocks use KdGrp1(0); markets 1 to 3 use gMarketNames[1..3] as captions.
    groupMenu_->addAction(QStringLiteral("全部股票"), this, [this] { KdGrp1(0); });
    for (int m = 1; m <= 3; ++m)
        groupMenu_->addAction(gMarketNames[m], this, [this, m] { fillMarket(m); });
    groupMenu_->addSeparator();
    // Sector indices and the 8800 group go through KdGrp's prefix rule, while 7701 goes through
    // KdGrp1's table range.
    groupMenu_->addAction(QStringLiteral("類股指數"), this, [this] { KdGrp(1000); });
    groupMenu_->addAction(QStringLiteral("期貨指數"), this, [this] { KdGrp1(7701); });
    groupMenu_->addAction(QStringLiteral("摩台指數"), this, [this] { KdGrp(8800); });
    // As the window was designed, before the first rebuild.
    groupLogs_->addAction(QStringLiteral("尚無選股結果！"))->setEnabled(false);
    // An empty first group name falls back to a fixed caption; the name is captured by value so
    // each lambda keeps its own copy.
    const QString first = groupNames_[0].isEmpty() ? QStringLiteral("交易股") : groupNames_[0];
    groupWatch_->addAction(first, this, [this, first] { openWatchGroup(first); });
    groupAdd_->addAction(first, this, [this, first] { addToWatchGroup(first); });
}

// Every branch runs inside the try, so an rt::Failure from any button ends in a message box titled
// ToolBar, and focus returns to the stock box after either outcome.
void ChartWindow::Toolbar_Click(int index) {
    try {
        switch (index) {
        case 0: emit chartWindowRequests().quoteTableWanted(); break;
        case 1: emit chartWindowRequests().sectorComparisonWanted(); break;
        case 2: {
            // The volume profile window is shown and raised before it draws from this window's
            // current data_ and frame_.
            VolumeProfileWindow& v = volumeProfileWindow(this);
            v.show();
            v.raise();
            v.DrawVolumeProfile(data_, frame_);
            break;
        }
        // Button 3 passes 1 and button 4 passes 0 to startTool.
        case 3: startTool(1); break;
        case 4: startTool(0); break;
        case 5:
        case 6:
        case 7:
            // Buttons 5, 6 and 7 give gPeriod 1, 2 and 3, the same values mnuShow_Click gives for
            // menu items 0 to 2, and the legend is redrawn before the chart.
            gPeriod = int16_t(index - 4);
            DrawPriceLegend(canvas(), data_, frame_);
            paintChart();
            break;
        case 8:
        case 9:
        case 10:
        // zoom receives the button index itself, 8 to 11.
        case 11: zoom(index); break;
        case 12: scrollPictures(-1); break;
        case 13: scrollPictures(1); break;
        case 14:
            // referenceDate_ is cleared and the menus rebuilt on every press, so log and group
            // files that appeared since the last press are listed.
            referenceDate_.clear();
            RebuildGroupMenus();
            popUpGroupMenu();
            break;
        case 15: RedrawPriceOverlays(); break;
        case 16: rt::startCalculator(); break;
        case 17: HelpForm2(); break;
        case 18: emit chartWindowRequests().settingsWanted(); break;
        case 19: emit chartWindowRequests().alertListWanted(); break;
        // Button 20 reuses the menu's stock-link item, index 12.
        case 20: mnuShow_Click(12); break;
        case 21: toggleAutoplay(); break;
        default: break;
        }
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("ToolBar"));
    }
    focusStockBox();
}

void ChartWindow::zoom(int button) {
    // zoomedBars gets the button, the bars now shown and gMaxBars; zoomChanged_ is already set
    // while Form_Resize runs, and the legend and chart are redrawn after it.
    gBarsShown = zoomedBars(button, gBarsShown, gMaxBars);
    zoomChanged_ = true;
    Form_Resize();
    DrawPriceLegend(canvas(), data_, frame_);
    paintChart();
}

void ChartWindow::scrollPictures(int delta) {
    // Only a value inside 0..maximum is applied, so a press at either end does nothing: value 0
    // with delta -1 gives -1 and is dropped.
    const int v = pictureScroll_->value() + delta;
    if (v >= 0 && v <= pictureScroll_->maximum())
        pictureScroll_->setValue(v);
}

void ChartWindow::mnuShow_Click(int index) {
    // Item indices map to settings: 0–2 set gPeriod to 1–3, 4–9 set gChartType to 0–5 (item 7
    // gives 3), 14–25 set gPanelType to 1–12; separators 3, 10 and 13 match no branch.
    if (index >= 0 && index <= 2) {
        gPeriod = int16_t(index + 1);
        DrawPriceLegend(canvas(), data_, frame_);
        paintChart();
    } else if (index >= 4 && index <= 9) {
        // A chart-type change repaints the chart but, unlike a period change, leaves the legend as
        // drawn.
        gChartType = int16_t(index - 4);
        paintChart();
    } else if (index == 11) {
        emit appEvents().alertEntryWanted(stockBoxText());
    } else if (index == 12) {
        // The stock box text is read before the window is minimized and is carried by the request.
        const QString text = stockBoxText();
        showMinimized();
        emit chartWindowRequests().stockLinksWanted(text);
    } else if (index >= 14 && index <= 25) {
        gPanelType = int16_t(index - 13);
        drawSubPanels();
    }
    focusStockBox();
}

void ChartWindow::RedrawPriceOverlays() {
    // Whatever ends the redraw is told; what it drew before stays.
    rt::runTellingFailure(QStringLiteral("壓/撐"), [this] {
        // A loadedLevelsRedraw_ set on this window takes the place of the default redraw of the
        // loaded levels.
        if (loadedLevelsRedraw_)
            loadedLevelsRedraw_(canvas(), data_, frame_);
        else
            RedrawPressureSupport(canvas(), data_, frame_, PressureLevels::Loaded);
    });
    focusStockBox();
}

void ChartWindow::RedrawPriceOverlaysChecked() {
    // Fewer than kRangeThirdsMinBars bars gives only the message; nothing is drawn and data_ keeps
    // its levels.
    if (data_.barCount < kRangeThirdsMinBars) {
        rt::MsgBox(QStringLiteral("資料數不足 12 筆！   "), rt::vbExclamation, QStringLiteral("Cancel"));
    } else {
        skipFailing([&] {
            // data_ is changed only when the redraw returns levels; an empty result, or a failure
            // caught by skipFailing, leaves the old ones.
            if (auto levels = RedrawPressureSupport(canvas(), data_, frame_, PressureLevels::RangeThirds)) {
                // The readout shows these levels until the next load.
                data_.pressure = std::move(levels->pressure);
                data_.support = std::move(levels->support);
            }
        });
    }
    focusStockBox();
}

void ChartWindow::HelpForm2() { rt::MsgBox(chartHelpText(), rt::vbInformation, QStringLiteral("操作說明")); }

void ChartWindow::popUpShowMenu() { showMenu_->popup(QCursor::pos()); }

void ChartWindow::popUpGroupMenu() {
    // The menu drops from below toolbar button 14: its x and 400 twips down, mapped to screen
    // coordinates.
    groupMenu_->popup(mapToGlobal(QPoint(toolbar_[14]->x(), px(400))));
}

void ChartWindow::nextPanel() {
    // The leading :: reaches the free function of the same name, which gives the panel type that
    // follows the current one.
    gPanelType = ::nextPanel(gPanelType);
    drawSubPanels();
}

// --- Mouse ---

void ChartWindow::Form_MouseDown(Qt::MouseButton button, float x, float y) {
    // While a drawing tool is active (gDrawMode nonzero) every button goes to toolClick; otherwise
    // right opens the menu, left cycles the panel and other buttons do nothing.
    if (gDrawMode != 0) {
        toolClick(button, x, y);
        return;
    }
    if (button == Qt::RightButton) {
        popUpShowMenu();
    } else if (button == Qt::LeftButton) {
        nextPanel();
        focusStockBox();
    }
}

void ChartWindow::Pic_MouseDown(int, Qt::MouseButton button) {
    // In draw mode clicks on the pictures are ignored; outside it any button but the right one,
    // middle included, cycles the panel.
    if (gDrawMode != 0)
        return;
    if (button == Qt::RightButton)
        popUpShowMenu();
    else
        nextPanel();
}

void ChartWindow::Pic_MouseMove(int, float x) {
    // Only x between 1151 twips and the window's width in twips is forwarded, and y is fixed at
    // 540 twips above the top of picture frame 1, so the move acts at that height whatever the
    // pointer's height.
    if (x > 1151 && x < rt::toTwips(width()))
        Form_MouseMove(0, 0, x, float(rt::toTwips(pictureFrames_[1]->y()) - 540));
}

void ChartWindow::Form_DblClick() {
    if (gDrawMode == 0)
        nextPanel();
}

// --- Autoplay ---

bool ChartWindow::autoplaying() const { return playTimer_->isActive(); }

void ChartWindow::toggleAutoplay() {
    // gPlaySpeed[0] is the speed, reset to 2 when below 0.1; gPlaySpeed[1] nonzero marks play as
    // running, so a press while running stops it.
    if (gPlaySpeed[0] < 0.1f)
        gPlaySpeed[0] = 2;
    if (gPlaySpeed[1] != 0) {
        stopAutoplay();
        return;
    }
    // Play needs at least two stocks in the box to step between.
    if (stockBox_->count() < 2) {
        rt::MsgBox(QStringLiteral("下拉清單內之股票數量須大於1才能播放！   "), rt::vbCritical, QStringLiteral("播放"));
        return;
    }
    gPlaySpeed[1] = 1;
    playTicks_ = 0;
    // The step length is taken once at start, so a speed change applies from the next start.
    ticksPerStep_ = ticksPerStep(gPlaySpeed[0]);
    playTimer_->start();
}

void ChartWindow::stopAutoplay() {
    gPlaySpeed[1] = 0;
    playTimer_->stop();
}

void ChartWindow::Timer1_Timer() {
    // Only every ticksPerStep_-th tick moves on: with ticksPerStep_ 4, ticks 4, 8 and 12 step and
    // the others return.
    ++playTicks_;
    if (playTicks_ % ticksPerStep_ != 0)
        return;
    const int n = stockBox_->count();
    // A box emptied while playing stops play instead of selecting nothing.
    if (n < 1) {
        stopAutoplay();
        return;
    }
    const int next = stockBox_->currentIndex() + 1;
    // After the last stock play wraps to the first: with 5 items and index 4, next is 5, which
    // becomes 0.
    setListIndex(next >= n ? 0 : next);
}

// --- Stock groups ---

void ChartWindow::RebuildGroupMenus() {
    // Screening logs are sorted with listTextLess, stably so equal names keep their directory
    // order; the submenu is cleared and rebuilt, with a disabled placeholder when none exist.
    QStringList logs = fileStems(screeningFolder(), QStringLiteral("*.log"), 4);
    std::stable_sort(logs.begin(), logs.end(), listTextLess);
    groupLogs_->clear();
    if (logs.isEmpty())
        groupLogs_->addAction(QStringLiteral("尚無選股結果！"))->setEnabled(false);
    for (const QString& name : logs)
        groupLogs_->addAction(name, this, [this, name] { openScreeningLog(name); });

    // The fixed group names and the .me file stems are merged by groupMenuNames, and the watch and
    // add submenus get the same list in the same order.
    const QStringList fixed(std::begin(groupNames_), std::end(groupNames_));
    const QStringList names = groupMenuNames(fixed, fileStems(gMePath, QStringLiteral("*.me"), 3));
    groupWatch_->clear();
    groupAdd_->clear();
    for (const QString& name : names) {
        groupWatch_->addAction(name, this, [this, name] { openWatchGroup(name); });
        groupAdd_->addAction(name, this, [this, name] { addToWatchGroup(name); });
    }
}

void ChartWindow::fillBrowseList(const QStringList& items, bool repaint) {
    // The box is replaced outright; selecting item 0 loads its stock, and only the log and watch
    // group paths ask for a repaint.
    stockBox_->clear();
    stockBox_->addItems(items);
    // An empty list keeps the chart shown.
    if (items.isEmpty())
        return;
    setListIndex(0);
    if (repaint) {
        DrawPriceLegend(canvas(), data_, frame_);
        paintChart();
    }
}

void ChartWindow::openScreeningLog(const QString& logName) {
    // gPeriod follows the log name before the file is checked, so a missing log still changes the
    // period.
    gPeriod = logPeriod(logName);
    // The path is joined by plain concatenation, so screeningFolder() has to end in a separator.
    const QString path = screeningFolder() + cleanFileName(logName) + QStringLiteral(".log");
    if (!rt::fileExists(path)) {
        rt::MsgBox(QStringLiteral("此搜尋檔無資料！   "), rt::vbExclamation, path);
        return;
    }
    try {
        fillBrowseList(browseItemsFromLines(readStockListFile(path)), true);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("自選股錯誤"));
    }
}

void ChartWindow::openWatchGroup(const QString& group) {
    const QString path = groupPath(group);
    if (path.isEmpty() || !rt::fileExists(path)) {
        rt::MsgBox(QStringLiteral("找不到此自選檔！   "), rt::vbExclamation, group);
        return;
    }
    // A file shorter than 8 bytes counts as an empty group.
    if (rt::fileLength(path) < 8) {
        rt::MsgBox(QStringLiteral("此自選檔內尚無資料！   "), rt::vbExclamation, group);
        return;
    }
    try {
        const QStringList lines = readStockListFile(path);
        // Lines whose code is no longer in the stock table are left out and named.
        QStringList items, gone;
        for (const QString& item : browseItemsFromLines(lines)) {
            // Only an index above 0 counts as found; 0 or below sends the item to the dropped
            // list.
            if (FindCodeIndex(stockListCode(item)) > 0)
                items << item;
            else
                gone << item;
        }
        // The box is filled with the kept items before the dropped ones are named.
        fillBrowseList(items, true);
        if (!gone.isEmpty())
            rt::MsgBox(QStringLiteral("下列股票已不在股票清單中，未列入：\n") + gone.join(QLatin1Char('\n')),
                       rt::vbExclamation, group);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("自選股錯誤"));
    }
}

void ChartWindow::addToWatchGroup(const QString& group) {
    const QString path = groupPath(group);
    const QString item = stockBoxText();
    // No group path or a blank stock box ends the call with no message.
    if (path.isEmpty() || rt::trim(item).isEmpty())
        return;
    try {
        // A missing group file starts from an empty list; linesWithItem decides the new lines, and
        // the change signal tells other views the list files moved.
        const QStringList old = rt::fileExists(path) ? readStockListFile(path) : QStringList();
        writeStockListFile(path, linesWithItem(old, item));
        emit appEvents().stockListFilesChanged();
        rt::MsgBox(item + QStringLiteral(" ->  已加入：") + group + QStringLiteral("   "), rt::vbInformation,
                   QStringLiteral("加入自選檔"));
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("自選股錯誤"));
    }
}

void ChartWindow::KdGrp(int prefixCode) {
    // Prefix 1000 gives "000"; other codes are divided by 100, so 8800 gives "88".
    fillBrowseList(itemsWithPrefix(prefixCode == 1000 ? QStringLiteral("000") : QString::number(prefixCode / 100)),
                   false);
}

void ChartWindow::fillMarket(int market) { fillBrowseList(marketGroupLines(market), false); }

void ChartWindow::KdGrp1(int k) {
    try {
        const TableRange r = tableRangeFor(k);
        // A range whose last entry is below 1 is reported with the code as the title and leaves
        // the box as it was.
        if (r.last < 1) {
            rt::MsgBox(QStringLiteral("設定代號時發生錯誤！   "), rt::vbCritical, QString::number(k));
            return;
        }
        fillBrowseList(itemsOfRange(r), false);
    } catch (const rt::Failure& e) {
        rt::MsgBox(QStringLiteral("錯誤：") + e.description(), rt::vbExclamation, QStringLiteral("KdGrp1()"));
    }
}

// --- Private notes ---

void ChartWindow::buildNoteFrame() {
    // The frame starts hidden; the event filter sends its events to this window, and the size-all
    // cursor goes with the drag hint.
    noteFrame_ = new QFrame(this);
    noteFrame_->setObjectName(QStringLiteral("frmNote"));
    noteFrame_->setFrameShape(QFrame::Box);
    noteFrame_->setGeometry(px(936), px(7584), px(9705), px(2880));
    noteFrame_->setCursor(Qt::SizeAllCursor);
    noteFrame_->setAutoFillBackground(true);
    noteFrame_->installEventFilter(this);
    noteFrame_->hide();
    // The frame's caption is the note file's path, on its own line above the
    // drag hint, the modified mark and the buttons.
    noteCaption_ = new QLabel(noteFrame_);
    noteCaption_->setObjectName(QStringLiteral("frmNote_caption"));
    noteCaption_->setGeometry(px(120), px(30), px(9465), px(270));
    // Labels let mouse events pass to the frame beneath, so dragging works over them too.
    noteCaption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hint = new QLabel(QStringLiteral("游標為十字箭頭時，可按滑鼠左鍵移動位置"), noteFrame_);
    hint->setObjectName(QStringLiteral("Label5_0"));
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    noteMark_ = new QLabel(QStringLiteral("有修改記得存檔！"), noteFrame_);
    noteMark_->setObjectName(QStringLiteral("Label5_1"));
    noteMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both labels as wide as their text, side by side left of the buttons.
    const int hintWidth = hint->fontMetrics().horizontalAdvance(hint->text()) + 4;
    hint->setGeometry(px(120), px(345), hintWidth, px(270));
    noteMark_->setGeometry(hint->geometry().right() + px(120), px(345),
                           noteMark_->fontMetrics().horizontalAdvance(noteMark_->text()) + 4, px(270));
    noteEdit_ = new QPlainTextEdit(noteFrame_);
    noteEdit_->setObjectName(QStringLiteral("txtNote"));
    noteEdit_->setGeometry(px(120), px(690), px(9465), px(2070));
    noteEdit_->setCursor(Qt::IBeamCursor);
    // textChanged also fires when a load calls setPlainText; loadingNote_ keeps those changes from
    // setting the mark.
    connect(noteEdit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loadingNote_)
            updateNoteMark(true);
    });
    // A button's position in this table is the index cmdNote_Click receives; left and width are in
    // twips.
    struct Button {
        const char* caption;
        const char* tip;
        int left, width;
    } buttons[6] = {{"╳", "關閉", 9285, 300},
                    {"存檔", "", 6600, 600},
                    {"刪檔", "", 7230, 600},
                    {"記事本", "開啟記事本", 7860, 630},
                    {"重載入", "重新載入已存之檔案內容", 5850, 720},
                    {"資料夾", "開啟存檔之資料夾", 8520, 720}};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(buttons[i].caption), noteFrame_);
        b->setObjectName(QStringLiteral("cmdNote_%1").arg(i));
        b->setToolTip(QString::fromUtf8(buttons[i].tip));
        b->setGeometry(px(buttons[i].left), px(330), px(buttons[i].width), px(300));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdNote_Click(i); });
        noteButtons_[i] = b;
    }
    // noteCheck_ must exist before this runs; checking shows and raises the frame, unchecking
    // hides it.
    connect(noteCheck_, &QCheckBox::clicked, this, [this](bool on) {
        noteFrame_->setVisible(on);
        if (on)
            noteFrame_->raise();
        focusStockBox();
    });
}

QString ChartWindow::noteText() const { return noteEdit_->toPlainText(); }
void ChartWindow::setNoteText(const QString& text) { noteEdit_->setPlainText(text); }
// isVisibleTo(this) answers relative to this window, so it stays true while the window itself is
// hidden.
bool ChartWindow::noteVisible() const { return noteFrame_->isVisibleTo(this); }
QString ChartWindow::noteCaption() const { return noteCaption_->text(); }

void ChartWindow::updateNoteMark(bool modified) {
    // Only the mark's colour changes, red for unsaved edits and blue otherwise; its text stays.
    noteModified_ = modified;
    noteMark_->setStyleSheet(modified ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
}

// The editor keeps line feeds; the file keeps CR LF.
static QString noteForFile(const QString& edited) {
    QString t = edited;
    // Line ends are first folded to LF so CR LF pairs do not become CR CR LF: "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

void ChartWindow::showLoadedNote(const QString& text) {
    // What a load puts in the editor is no edit of the user's.
    loadingNote_ = true;
    // The guard clears the flag on every exit, including an exception from setPlainText.
    const auto loaded = qScopeGuard([this] { loadingNote_ = false; });
    noteEdit_->setPlainText(text);
}

void ChartWindow::loadNote() {
    // Tooltip and caption follow the new path even when it is empty.
    notePath_ = noteFilePath(noteDir_, stockBoxText());
    noteFrame_->setToolTip(notePath_);
    noteCaption_->setText(QDir::toNativeSeparators(notePath_));
    QString text;
    if (!notePath_.isEmpty()) {
        try {
            // A failed read is reported and leaves the editor empty.
            text = readNote(notePath_).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("私房筆記"));
        }
    }
    showLoadedNote(text);
    updateNoteMark(false);
    // The frame shows only when the check box is on and the note has text, so an empty note hides
    // it.
    noteFrame_->setVisible(noteCheck_->isChecked() && !text.isEmpty());
    if (noteFrame_->isVisibleTo(this))
        noteFrame_->raise();
}

void ChartWindow::cmdNote_Click(int index) {
    // Each case matches a row of the button table in buildNoteFrame.
    switch (index) {
    case 0: noteFrame_->hide(); break;
    case 1: saveNote(); break;
    case 2: deleteNote(); break;
    case 3: rt::openPath(notePath_); break;
    case 4: reloadNote(); break;
    case 5: rt::openPath(noteDir_); break;
    default: break;
    }
    focusStockBox();
}

void ChartWindow::saveNote() {
    const QString text = noteText();
    // Checks run in order: no text, no usable path, characters cp950 cannot hold; each stops
    // before anything is written.
    if (text.isEmpty()) {
        rt::MsgBox(QStringLiteral("無任何內容可存！  "), rt::vbExclamation, QStringLiteral("存檔"));
        return;
    }
    if (notePath_.isEmpty()) {
        rt::MsgBox(QStringLiteral("此股票名稱無法作為檔名，筆記未存檔！  "), rt::vbExclamation, QStringLiteral("存檔"));
        return;
    }
    if (!noteFitsCp950(text)) {
        rt::MsgBox(QStringLiteral("筆記內有無法存入之字元，請修改後再存檔！  "), rt::vbExclamation, QStringLiteral("存檔"));
        return;
    }
    try {
        // The note is written before the stock is added to the note group; a failure at either
        // step returns before the mark is cleared, leaving it red.
        writeNote(notePath_, noteForFile(text));
        // The group path is joined directly from gMePath and kNoteGroup, without groupPath.
        const QString group = gMePath + kNoteGroup + QStringLiteral(".me");
        const QStringList old = rt::fileExists(group) ? readStockListFile(group) : QStringList();
        writeStockListFile(group, linesWithItem(old, stockBoxText()));
        emit appEvents().stockListFilesChanged();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("私房筆記"));
        return;
    }
    rt::MsgBox(QStringLiteral("已存檔至：") + notePath_ + QStringLiteral("，並加入自選股群組：[私房筆記]   "),
               rt::vbInformation, QStringLiteral("私房筆記"));
    updateNoteMark(false);
}

void ChartWindow::deleteNote() {
    const QString item = stockBoxText();
    // Cancelling also clears the mark, whatever was edited.
    if (rt::MsgBox(item + QStringLiteral(" → 確定刪除此筆記檔嗎？  "), rt::vbOKCancel | rt::vbQuestion,
                   QStringLiteral("刪檔確認")) != rt::vbOK) {
        updateNoteMark(false);
        return;
    }
    // The note goes first: one that stays (a read-only folder) keeps its
    // place in the group and on screen, and is named.
    const bool existed = !notePath_.isEmpty() && rt::fileExists(notePath_);
    if (existed) {
        try {
            rt::removeFile(notePath_);
        } catch (const rt::Failure& e) {
            rt::MsgBox(QStringLiteral("筆記檔無法刪除，仍留在原處：") + e.description() + QStringLiteral("   "),
                       rt::vbExclamation, QStringLiteral("刪檔"));
            // The mark keeps its state, since the editor still holds the note.
            updateNoteMark(noteModified_);
            return;
        }
    }
    // The editor is cleared only once the file is gone or was never there, and the group update is
    // tried either way.
    showLoadedNote(QString());
    try {
        const QString group = gMePath + kNoteGroup + QStringLiteral(".me");
        const QStringList old = rt::fileExists(group) ? readStockListFile(group) : QStringList();
        writeStockListFile(group, linesWithoutItem(old, item));
        emit appEvents().stockListFilesChanged();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("私房筆記"));
    }
    // Only a deleted file hides the frame; a note that never existed leaves it shown.
    if (existed) {
        rt::MsgBox(QStringLiteral("檔案已刪除！  "), rt::vbInformation, notePath_);
        noteFrame_->hide();
    } else {
        rt::MsgBox(QStringLiteral("檔案不存在！  "), rt::vbExclamation, notePath_);
    }
    updateNoteMark(false);
}

void ChartWindow::reloadNote() {
    // A missing file is reported; otherwise the user is asked only when there are unsaved edits,
    // and on OK the file replaces the editor text.
    if (notePath_.isEmpty() || !rt::fileExists(notePath_)) {
        rt::MsgBox(QStringLiteral("檔案不存在！  "), rt::vbExclamation, notePath_);
    } else if (!noteModified_ ||
               rt::MsgBox(QStringLiteral("將重新載入現存之檔案內容，若您剛有修改而未存檔，修改部分將消失，確定要載入嗎？  "),
                          rt::vbOKCancel | rt::vbQuestion, QStringLiteral("重載入確認")) == rt::vbOK) {
        try {
            showLoadedNote(readNote(notePath_).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("私房筆記"));
        }
    }
    // The mark is cleared on every path, including a cancelled reload.
    updateNoteMark(false);
}
