/*
 * A Qt window for screening stocks by condition. It loads the available condition lines from the
 * list file, and lets the user pick lines, edit their values and collect them into a sorted chosen
 * list. Chosen lists can be saved and loaded as named sets. A search is planned with planSearch,
 * then run with runSearch while the window yields to the event loop. The matching stocks fill the
 * result list, and each search writes a log that can later be reopened, charted, exported or
 * deleted. The flags searching_, cancel_ and closeAfterSearch_ tie closing to a running search;
 * listDirty_, currentLog_, tag_ and periodIndex_ carry state between the slots.
 */
#include "screening/screening_window.h"

#include "chartwin/handoff.h"
#include "core/globals.h"
#include "core/stock_list_file.h"
#include "screening/condition_list.h"
#include "screening/search_driver.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/server_settings.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/shell.h"
#include "runtime/ui/single_window.h"
#include "runtime/ui/web_pages.h"
#include "runtime/ui/yield.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace screening;

namespace {

// A search lets the window repaint at most this often.
constexpr int kYieldMs = 20;

// Captions offered in ageBox. deleteOlderLogs hands the chosen caption's text to ageDays, so each
// caption must be a text that ageDays accepts; the constructor selects the first one.
const char* const kAges[] = {"12個月", "9個月", "6個月", "3個月", "2個月", "1個月", "0.5個月"};
// Twelve captions. In dayButton, index 0 steps the bar count up and index 1 steps it down; indices
// 2 to 11 are parsed with toInt as fixed counts, so only those may hold plain numbers and their
// order must not change.
const char* const kDayButtons[] = {"＋", "－", "0", "3", "5", "7", "10", "15", "20", "30", "60", "90"};
// Seven captions. Index i is both the link text and the dialog title for the setting FINDREF<i>,
// so buildControls' loop of seven and openReference rely on this count and order.
const char* const kLinkCaptions[] = {"指標說明", "DMI", "選股學院", "技術面選股", "基本面選股", "財務面選股", "母子型態"};

// A deletion is asked with 否 as the default button: Enter keeps the files.
constexpr int kAskDelete = rt::vbYesNo | rt::vbQuestion | rt::vbDefaultButton2;

// Both helpers only show a message box. Callers here ignore the returned button, except where
// MsgBox is called directly to ask yes or no.
int warn(const QString& text, const QString& title) { return rt::MsgBox(text, rt::vbExclamation, title); }
int tell(const Notice& n) { return rt::MsgBox(n); }

// Copies the item texts in row order, giving the form that the search, the set file and the chart
// hand-off take.
QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Keeps a list sorted as text, as the chosen and result lists are.
void addSorted(QListWidget* list, const QString& text) {
    // Linear scan to the first item that sorts after the new text. A text equal to an existing one
    // goes after it. Example: in [A, C], inserting B stops at C and lands at row 1; inserting C
    // passes the old C and lands at the end. Filling a list of n lines this way costs about n²
    // comparisons.
    int i = 0;
    while (i < list->count() && !listTextLess(text, list->item(i)->text()))
        ++i;
    list->insertItem(i, text);
}

// Opens a text file in the desktop's text editor.
void openInEditor(const QString& path) {
    // Takes the first editor name that rt::findProgram reports. When none is found or it fails to
    // start, the path goes to rt::openPath and the desktop chooses.
    const QString editor = rt::findProgram({QStringLiteral("notepad"), QStringLiteral("gedit"), QStringLiteral("kate"),
                                            QStringLiteral("mousepad"), QStringLiteral("xed"), QStringLiteral("pluma")});
    if (editor.isEmpty() || !rt::startProgram(editor, {path}))
        rt::openPath(path);
}

} // namespace

// The window deletes itself when closed, so no caller may keep a pointer to it after close;
// screeningWindow() and closeEvent's release of the single window keep access going through
// rt::singleWindow.
ScreeningWindow::ScreeningWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("條件選股 (Find60.ini)"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Compact buttons: the window holds some forty of them.
    setStyleSheet(QStringLiteral("QPushButton { padding: 2px 5px; min-width: 0px; }"));
    // Must come before the start steps below, since every one of them fills widgets that
    // buildControls creates.
    buildControls();
    // Wider than the classic 12255 twips: today's fonts need the room for
    // the chosen conditions and the results side by side.
    // Centred across, a quarter of the free height down.
    rt::fitToScreen(*this, 15000, 9525, 2, 4);
    // Each start step on its own: one that fails leaves the others done.
    for (auto step : {&ScreeningWindow::openList, &ScreeningWindow::fillSetBox, &ScreeningWindow::fillGroupList,
                      &ScreeningWindow::refreshLogList}) {
        // A rt::Failure from one step is dropped, so for example a missing condition list still
        // leaves the sets, groups and logs filled.
        try {
            (this->*step)();
        } catch (const rt::Failure&) {
        }
    }
    // The first age caption is the default for deleting old logs.
    ageBox->setCurrentIndex(0);
    // Runs after openList so the buttons show line numbers of the loaded list; if loading failed
    // they stay disabled with their designed captions.
    updateJumpButtons();
}

// jumpLines turns the line count into four line numbers, or gives nothing.
void ScreeningWindow::updateJumpButtons() {
    // Without a list there is no line to jump to: the buttons keep their
    // designed captions and wait for one.
    const auto jumps = jumpLines(conditionList->count());
    // The fallback captions are shown only while the buttons are disabled; jumpTo reads the
    // captions of buttons 1 and 2 back as line numbers, so those captions are also the data.
    const char* designed[] = {"上", "中", "中", "下"};
    for (size_t i = 0; i < jumpButtons.size(); ++i) {
        jumpButtons[i]->setText(jumps ? QString::number((*jumps)[i]) : QString::fromUtf8(designed[i]));
        jumpButtons[i]->setEnabled(bool(jumps));
    }
}

// Creates every widget, places it in nested layouts and connects the slots. named sets an object
// name and returns the same pointer with its own type, so each widget is made, named and stored in
// a single expression.
void ScreeningWindow::buildControls() {
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto button = [&](const QString& text, const char* name, QWidget* parent) {
        return named(new QPushButton(text, parent), name);
    };

    // Available conditions.
    auto* available = new QGroupBox(QStringLiteral("可選條件"), this);
    conditionList = named(new QListWidget(available), "conditionList");
    termLabel = named(new QLabel(available), "termLabel");
    termLabel->setWordWrap(true);
    valueBox = named(new QLineEdit(available), "valueBox");
    // Hidden until pickCondition meets a line that carries a value.
    valueBox->hide();
    enterButton = button(QStringLiteral("Enter"), "enterButton", available);
    editListButton = button(QStringLiteral("編輯"), "editListButton", available);
    settingsButton = button(QStringLiteral("設定"), "settingsButton", available);
    auto* jumps = new QHBoxLayout;
    const char* jumpNames[] = {"jumpTopButton", "jumpQuarterButton", "jumpHalfButton", "jumpEndButton"};
    for (int i = 0; i < 4; ++i) {
        jumpButtons[size_t(i)] = button(QString(), jumpNames[i], available);
        jumpButtons[size_t(i)]->setMaximumWidth(rt::toPixels(700));
        jumps->addWidget(jumpButtons[size_t(i)]);
        // i is captured by value, so each button passes its own index 0 to 3 to jumpTo.
        connect(jumpButtons[size_t(i)], &QPushButton::clicked, this, [this, i] { jumpTo(i); });
    }
    jumps->addStretch();
    auto* av = new QVBoxLayout(available);
    av->addWidget(conditionList, 1);
    av->addLayout(jumps);
    av->addWidget(new QLabel(QStringLiteral("參數修改： 點條件 > 輸入新值 > [Enter]"), available));
    av->addWidget(termLabel);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(valueBox, 1);
    editRow->addWidget(enterButton);
    av->addLayout(editRow);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(editListButton);
    fileRow->addWidget(settingsButton);
    fileRow->addStretch();
    av->addLayout(fileRow);
    av->addWidget(new QLabel(QStringLiteral("( 兩參數時以逗號分隔 )"), available));
    av->addWidget(new QLabel(QStringLiteral("點條件兩下快速加入"), available));

    // Search settings.
    auto* settings = new QGroupBox(QStringLiteral("搜尋設定"), this);
    // The group makes the two code options exclusive. "All codes" starts checked, and startSearch
    // reads only the four-digit option.
    auto* codeOptions = new QButtonGroup(this);
    fourDigitOption = named(new QRadioButton(QStringLiteral("4位數(一般)"), settings), "fourDigitOption");
    allCodesOption = named(new QRadioButton(QStringLiteral("全部"), settings), "allCodesOption");
    codeOptions->addButton(fourDigitOption);
    codeOptions->addButton(allCodesOption);
    allCodesOption->setChecked(true);
    const char* periodNames[] = {"dayBox", "weekBox", "monthBox"};
    const char* periodCaptions[] = {"日線", "週線", "月線"};
    for (int j = 0; j < 3; ++j) {
        periodBoxes[size_t(j)] = named(new QCheckBox(QString::fromUtf8(periodCaptions[j]), settings), periodNames[j]);
        // Every toggle recolours all three boxes, so the red captions always match what the search
        // will read.
        connect(periodBoxes[size_t(j)], &QCheckBox::toggled, this, &ScreeningWindow::updatePeriodColors);
    }
    periodBoxes[0]->setChecked(true);
    partialBarBox = named(new QCheckBox(QStringLiteral("週、月線統計到今日"), settings), "partialBarBox");
    partialBarBox->setChecked(true);
    groupsOnlyBox = named(new QCheckBox(QStringLiteral("只搜尋特定群組"), settings), "groupsOnlyBox");
    groupList = named(new QListWidget(settings), "groupList");
    // MultiSelection lets a plain click toggle an item, so several groups can be marked;
    // startSearch sends the paths of all selected items.
    groupList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Bound to clicked, not toggled, so only a click by the user changes whether the group list is
    // enabled.
    connect(groupsOnlyBox, &QCheckBox::clicked, this, [this](bool on) { groupList->setEnabled(on); });
    auto* clearSelectionButton = button(QStringLiteral("取消選擇"), "clearSelectionButton", settings);
    auto* watchGroupsButton = button(QStringLiteral("自選設定"), "watchGroupsButton", settings);
    auto* refreshButton = button(QStringLiteral("重新整理"), "refreshButton", settings);
    auto* helpButton = button(QStringLiteral("說明"), "helpButton", settings);
    auto* exitButton = button(QStringLiteral("離開"), "exitButton", settings);
    connect(clearSelectionButton, &QPushButton::clicked, this, [this] { groupList->clearSelection(); });
    // The click is passed on as the window's own signal for whoever opens the watch-group editor.
    connect(watchGroupsButton, &QPushButton::clicked, this, &ScreeningWindow::watchGroupEditorWanted);
    connect(refreshButton, &QPushButton::clicked, this, &ScreeningWindow::fillGroupList);
    connect(helpButton, &QPushButton::clicked, this, &ScreeningWindow::showHelp);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    // Holds the count of bars back from the latest bar; dayButton rewrites it and the search reads
    // it as text.
    barsBackBox = named(new QLineEdit(QStringLiteral("0"), settings), "barsBackBox");
    barsBackBox->setMaximumWidth(rt::toPixels(600));
    auto* dayRow = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kDayButtons[i]), settings);
        b->setObjectName(QStringLiteral("dayButton%1").arg(i));
        b->setMaximumWidth(rt::toPixels(450));
        // Twelve buttons in two rows of six: index 7 lands at row 1, column 1.
        dayRow->addWidget(b, i / 6, i % 6);
        connect(b, &QPushButton::clicked, this, [this, i] { dayButton(i); });
    }
    progressBar = named(new QProgressBar(settings), "progressBar");
    progressBar->setTextVisible(false);

    // Chosen conditions and files, inside the search settings.
    auto* files = new QGroupBox(QStringLiteral("條件選擇／設定"), settings);
    setBox = named(new QComboBox(files), "setBox");
    // Editable but NoInsert: a typed name never becomes an item. saveSet uses the typed text as
    // the proposed name, and deleteSet accepts only text that matches the selected item.
    setBox->setEditable(true);
    setBox->setInsertPolicy(QComboBox::NoInsert);
    auto* deleteSetButton = button(QStringLiteral("刪除條件檔"), "deleteSetButton", files);
    prevDayOnlyBox = named(new QCheckBox(QStringLiteral("條件含 [連續幾日] 時只統計至前一日"), files), "prevDayOnlyBox");
    auto* removeOneButton = button(QStringLiteral("＜"), "removeOneButton", files);
    removeOneButton->setToolTip(QStringLiteral("移除一筆"));
    auto* removeAllButton = button(QStringLiteral("＜＜"), "removeAllButton", files);
    removeAllButton->setToolTip(QStringLiteral("移除全部"));
    auto* saveSetButton = button(QStringLiteral("存條件檔"), "saveSetButton", files);
    searchButton = button(QStringLiteral("開始搜尋"), "searchButton", files);
    chartButton = button(QStringLiteral("看線圖"), "chartButton", files);
    auto* notepadButton = button(QStringLiteral("記事本"), "notepadButton", files);
    auto* excelButton = button(QStringLiteral("Excel"), "excelButton", files);
    chosenList = named(new QListWidget(files), "chosenList");
    referenceDateLabel = named(new QLabel(files), "referenceDateLabel");
    resultCountBox = named(new QLineEdit(files), "resultCountBox");
    resultCountBox->setReadOnly(true);
    resultCountBox->setMaximumWidth(rt::toPixels(700));
    resultList = named(new QListWidget(files), "resultList");
    logCountLabel = named(new QLabel(files), "logCountLabel");
    auto* deleteMarkedButton = button(QStringLiteral("刪標記"), "deleteMarkedButton", files);
    auto* deleteAllButton = button(QStringLiteral("刪全部"), "deleteAllButton", files);
    auto* deleteOlderButton = button(QStringLiteral("刪超過"), "deleteOlderButton", files);
    ageBox = named(new QComboBox(files), "ageBox");
    for (const char* a : kAges)
        ageBox->addItem(QString::fromUtf8(a));
    logList = named(new QListWidget(files), "logList");
    // Several logs can be marked at once for deleteMarkedLogs.
    logList->setSelectionMode(QAbstractItemView::MultiSelection);

    // Rows 0 to 5 hold the set chooser, the previous-day option, chosen/buttons/results, the log
    // caption, the delete buttons and the log list. Only columns 0 and 2 and rows 2 and 5 stretch,
    // so the buttons column keeps its size.
    auto* fg = new QGridLayout(files);
    auto* setRow = new QHBoxLayout;
    setRow->addWidget(new QLabel(QStringLiteral("選擇條件檔："), files));
    setRow->addWidget(setBox, 1);
    setRow->addWidget(deleteSetButton);
    fg->addLayout(setRow, 0, 0, 1, 3);
    fg->addWidget(prevDayOnlyBox, 1, 0, 1, 3);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {removeOneButton, removeAllButton, saveSetButton, searchButton, chartButton, notepadButton,
                           excelButton})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* chosenCol = new QVBoxLayout;
    chosenCol->addWidget(new QLabel(QStringLiteral("已選條件："), files));
    chosenCol->addWidget(chosenList, 1);
    auto* resultCol = new QVBoxLayout;
    auto* refRow = new QHBoxLayout;
    refRow->addWidget(new QLabel(QStringLiteral("基準日："), files));
    refRow->addWidget(referenceDateLabel, 1);
    resultCol->addLayout(refRow);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("符合："), files));
    countRow->addWidget(resultCountBox, 1);
    resultCol->addLayout(countRow);
    resultCol->addWidget(resultList, 1);
    fg->addLayout(chosenCol, 2, 0);
    fg->addLayout(buttons, 2, 1);
    fg->addLayout(resultCol, 2, 2);
    auto* logTitle = new QHBoxLayout;
    logTitle->addWidget(new QLabel(QStringLiteral("符合條件歷史檔："), files));
    logTitle->addWidget(logCountLabel);
    logTitle->addStretch();
    logTitle->addWidget(new QLabel(QStringLiteral("( 點兩下檔案 = 看線圖 )"), files));
    fg->addLayout(logTitle, 3, 0, 1, 3);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(deleteMarkedButton);
    logRow->addWidget(deleteAllButton);
    logRow->addWidget(deleteOlderButton);
    logRow->addWidget(ageBox);
    logRow->addStretch();
    fg->addLayout(logRow, 4, 0, 1, 3);
    fg->addWidget(logList, 5, 0, 1, 3);
    fg->setColumnStretch(0, 1);
    fg->setColumnStretch(2, 1);
    fg->setRowStretch(2, 3);
    fg->setRowStretch(5, 1);

    auto* sg = new QGridLayout(settings);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("股票代碼："), settings));
    codeRow->addWidget(fourDigitOption);
    codeRow->addWidget(allCodesOption);
    codeRow->addStretch();
    sg->addLayout(codeRow, 0, 0);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(QStringLiteral("搜尋對象："), settings));
    for (QCheckBox* b : periodBoxes)
        periodRow->addWidget(b);
    periodRow->addStretch();
    sg->addLayout(periodRow, 1, 0);
    auto* note = new QHBoxLayout;
    note->addWidget(new QLabel(QStringLiteral("(可複選)"), settings));
    note->addWidget(partialBarBox);
    note->addStretch();
    sg->addLayout(note, 2, 0);
    sg->addWidget(groupsOnlyBox, 3, 0);
    sg->addWidget(groupList, 4, 0);
    auto* groupButtons = new QGridLayout;
    groupButtons->addWidget(clearSelectionButton, 0, 0);
    groupButtons->addWidget(watchGroupsButton, 0, 1);
    groupButtons->addWidget(refreshButton, 0, 2);
    groupButtons->addWidget(helpButton, 1, 0);
    groupButtons->addWidget(exitButton, 1, 2);
    sg->addLayout(groupButtons, 5, 0);
    auto* dayBox = new QHBoxLayout;
    dayBox->addWidget(new QLabel(QStringLiteral("基準日："), settings));
    dayBox->addWidget(barsBackBox);
    dayBox->addWidget(new QLabel(QStringLiteral("天前"), settings));
    dayBox->addStretch();
    sg->addLayout(dayBox, 6, 0);
    sg->addLayout(dayRow, 7, 0);
    sg->addWidget(progressBar, 8, 0);
    // The files box fills the whole right column beside the nine rows of settings.
    sg->addWidget(files, 0, 1, 9, 1);
    // The chosen conditions and the results take the room there is.
    sg->setColumnStretch(0, 0);
    sg->setColumnStretch(1, 1);
    sg->setRowStretch(4, 1);

    auto* links = new QHBoxLayout;
    links->addWidget(new QLabel(QStringLiteral("參考資料→"), this));
    for (int i = 0; i < 7; ++i) {
        // Each link points at "#" and is never followed; the label's activation signal calls
        // openReference with the link's index.
        auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(QString::fromUtf8(kLinkCaptions[i])), this);
        l->setObjectName(QStringLiteral("referenceLink%1").arg(i));
        connect(l, &QLabel::linkActivated, this, [this, i] { openReference(i); });
        links->addWidget(l);
    }
    links->addStretch();

    auto* top = new QHBoxLayout;
    // Narrow, but never narrower than its captions: "參數修改： 點條件 >
    // 輸入新值 > [Enter]" stands whole on one line.
    available->setMaximumWidth(std::max(rt::toPixels(3500), available->minimumSizeHint().width()));
    // The two boxes share extra width one to three.
    top->addWidget(available, 1);
    top->addWidget(settings, 3);
    auto* root = new QVBoxLayout(this);
    // Slim edges: with the captions whole the window still fits a small screen.
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(top, 1);
    root->addLayout(links);

    connect(conditionList, &QListWidget::itemClicked, this, &ScreeningWindow::pickCondition);
    connect(conditionList, &QListWidget::itemDoubleClicked, this, &ScreeningWindow::addCondition);
    // Lets eventFilter see keys on the list before the list handles them.
    conditionList->installEventFilter(this);
    connect(chosenList, &QListWidget::itemDoubleClicked, this, &ScreeningWindow::removeCondition);
    connect(valueBox, &QLineEdit::returnPressed, this, &ScreeningWindow::enterValue);
    connect(enterButton, &QPushButton::clicked, this, &ScreeningWindow::enterValue);
    connect(editListButton, &QPushButton::clicked, this, &ScreeningWindow::editListFile);
    // Focus goes back to the list before the signal is emitted, so it sits there once the settings
    // dialog closes.
    connect(settingsButton, &QPushButton::clicked, this, [this] {
        conditionList->setFocus();
        emit chartSettingsWanted();
    });
    connect(removeOneButton, &QPushButton::clicked, this, &ScreeningWindow::removeCondition);
    connect(removeAllButton, &QPushButton::clicked, this, &ScreeningWindow::removeAllConditions);
    connect(saveSetButton, &QPushButton::clicked, this, &ScreeningWindow::saveSet);
    connect(deleteSetButton, &QPushButton::clicked, this, &ScreeningWindow::deleteSet);
    // activated fires only on a choice by the user. The programmatic index changes in fillSetBox,
    // saveSet and deleteSet do not reload a set.
    connect(setBox, &QComboBox::activated, this, &ScreeningWindow::loadSet);
    connect(searchButton, &QPushButton::clicked, this, &ScreeningWindow::startSearch);
    connect(chartButton, &QPushButton::clicked, this, &ScreeningWindow::openChart);
    connect(notepadButton, &QPushButton::clicked, this, &ScreeningWindow::openNotepad);
    connect(excelButton, &QPushButton::clicked, this, &ScreeningWindow::openExcel);
    connect(deleteMarkedButton, &QPushButton::clicked, this, &ScreeningWindow::deleteMarkedLogs);
    connect(deleteAllButton, &QPushButton::clicked, this, &ScreeningWindow::deleteAllLogs);
    connect(deleteOlderButton, &QPushButton::clicked, this, &ScreeningWindow::deleteOlderLogs);
    connect(logList, &QListWidget::itemClicked, this, &ScreeningWindow::logClicked);
    // The single click before the double click has already run logClicked and filled the results
    // from that log. The chart opens only if the log file still exists.
    connect(logList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (rt::fileExists(logPath(item->text())))
            openChart();
    });
    // One call for the start state, since later calls come only from toggles.
    updatePeriodColors();
}

// --- Start and close ---

void ScreeningWindow::openList() {
    // openConditionList is given both the local path and a download address. When it reports
    // nothing found, any fetch problem is added on a new line of the warning, and the list keeps
    // whatever it held.
    const ListOpen o = openConditionList(conditionListPath(), conditionListUrl());
    if (!o.found) {
        warn(QStringLiteral("找不到原始條件檔：Find60.ini！  ") +
                 (o.fetchProblem.isEmpty() ? QString() : QStringLiteral("\n") + o.fetchProblem),
             QStringLiteral("無條件檔"));
        return;
    }
    conditionList->clear();
    conditionList->addItems(o.lines);
}

// Reloads the list from the local file only: there is no download and no warning when the file is
// missing. It also refreshes the jump buttons for the new line count.
void ScreeningWindow::DL_LoadINI() {
    if (!rt::fileExists(conditionListPath()))
        return;
    conditionList->clear();
    conditionList->addItems(loadConditionList(conditionListPath()));
    updateJumpButtons();
}

// Keeps the typed text across the refill. With index -1 no item is selected, yet the edit field
// shows the old text again: a typed "abc" is still "abc" afterwards.
void ScreeningWindow::fillSetBox() {
    const QString text = setBox->currentText();
    setBox->clear();
    setBox->addItems(setNames());
    setBox->setCurrentIndex(-1);
    setBox->setEditText(text);
}

// startSearch reads the stored paths back from Qt::UserRole; a refresh drops any group selection.
void ScreeningWindow::fillGroupList() {
    groupList->clear();
    // Watch groups, then screening logs; each item keeps its file's path.
    for (const screening::ListFile& f : screening::groupAndLogFiles()) {
        auto* item = new QListWidgetItem(f.name, groupList);
        item->setData(Qt::UserRole, f.path);
    }
}

// The count label is updated together with the list so the two never disagree.
void ScreeningWindow::refreshLogList() {
    logList->clear();
    logList->addItems(logNames());
    updateLogCount();
}

void ScreeningWindow::updateLogCount() { logCountLabel->setText(QString::number(logList->count())); }

// Checked periods show in red, unchecked ones return to the default style.
void ScreeningWindow::updatePeriodColors() {
    for (QCheckBox* b : periodBoxes)
        b->setStyleSheet(b->isChecked() ? QStringLiteral("color: red;") : QString());
}

void ScreeningWindow::closeEvent(QCloseEvent* e) {
    // A search in progress stops and writes nothing; the window closes once
    // the search has returned (it is still running inside this window).
    if (searching_) {
        cancel_ = true;
        closeAfterSearch_ = true;
        // Hidden at once while the event is ignored; the Done guard in startSearch queues the real
        // close after the search returns.
        hide();
        e->ignore();
        return;
    }
    // Edited values are written back only on close. If writing fails, the user is warned and the
    // window still closes, so those edits are lost.
    if (listDirty_) {
        try {
            writeConditionList(conditionListPath(), items(conditionList));
            listDirty_ = false;
        } catch (const rt::Failure& f) {
            warn(f.description(), QStringLiteral("Find60.ini"));
        }
    }
    // The next opening makes a new window, even before this one is deleted.
    rt::releaseSingleWindow(this);
    QWidget::closeEvent(e);
}

// Returning true consumes the key, so the list does not also act on Enter.
bool ScreeningWindow::eventFilter(QObject* watched, QEvent* e) {
    // Enter on a line of the available conditions adds it, as a double click
    // does.
    if (watched == conditionList && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addCondition();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// rt::closeOnEscape reports whether it handled the key; other keys go to the base class.
void ScreeningWindow::keyPressEvent(QKeyEvent* e) {
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

// --- Choosing conditions ---

void ScreeningWindow::pickCondition() {
    // Nothing happens without a current item, for example after jumpTo cleared it.
    const QListWidgetItem* item = conditionList->currentItem();
    if (!item)
        return;
    // pickLine splits the line into a label and a value. The label stays in termLabel, where
    // enterValue uses it to find the line to change.
    const PickedLine p = pickLine(item->text());
    termLabel->setText(p.label);
    valueBox->setText(p.value);
    valueBox->setVisible(p.hasValue);
    if (p.hasValue)
        valueBox->setFocus();
}

// The trimmed text is written back into the box, so the user sees the value exactly as it was
// stored.
void ScreeningWindow::enterValue() {
    valueBox->setText(valueBox->text().trimmed());
    QStringList lines = items(conditionList);
    // writeBackValue edits a copy of all lines, matched through the label. When it returns false
    // nothing was changed, and neither the list nor listDirty_ is touched.
    if (!writeBackValue(lines, termLabel->text(), valueBox->text()))
        return;
    // Only rows whose text differs are reset, so every other item and the current row stay as they
    // were.
    for (int i = 0; i < lines.size(); ++i)
        if (conditionList->item(i)->text() != lines[i])
            conditionList->item(i)->setText(lines[i]);
    // Marks the list for writing back to the file in closeEvent.
    listDirty_ = true;
    conditionList->setFocus();
}

void ScreeningWindow::addCondition() {
    const QListWidgetItem* item = conditionList->currentItem();
    // Requires a current item that is also selected; after jumpTo clears the selection, Enter on
    // the list gives this warning.
    if (!item || !item->isSelected()) {
        warn(QStringLiteral("請先點選要加入條件檔之條件！   "), QStringLiteral("錯誤"));
        return;
    }
    const QString line = item->text();
    const int slot = lineSlot(line);
    // The two sampling-day lines only set sample lengths and may not be chosen as conditions.
    if (slot == kChipDaysSlot || slot == kPriceDaysSlot) {
        warn(QStringLiteral("32及59項僅作為取樣日數之設定，不可列為搜尋條件！   "), QStringLiteral("錯誤"));
        return;
    }
    // At most one chosen line per three-character prefix. Adding "012xyz" while "012abc" is chosen
    // removes the old line first, so a condition re-added with a new value replaces itself.
    for (int i = 0; i < chosenList->count(); ++i)
        if (chosenList->item(i)->text().left(3) == line.left(3)) {
            delete chosenList->takeItem(i);
            break;
        }
    addSorted(chosenList, line);
}

// Reached from the button and from a double click on the chosen list; either way a selected
// current item is needed.
void ScreeningWindow::removeCondition() {
    QListWidgetItem* item = chosenList->currentItem();
    if (!item || !item->isSelected()) {
        warn(QStringLiteral("請先點選條件檔內要移除的條件！   "), QStringLiteral("錯誤"));
        return;
    }
    delete chosenList->takeItem(chosenList->row(item));
}

void ScreeningWindow::removeAllConditions() {
    if (chosenList->count() == 0) {
        warn(QStringLiteral("尚未選定任何條件！   "), QStringLiteral("無條件"));
        return;
    }
    chosenList->clear();
    // The set name is cleared too, so a following save must be given a name.
    setBox->setEditText(QString());
}

// Buttons 0 and 3 scroll to the ends. Buttons 1 and 2 read their caption as a 1-based line number:
// "120" scrolls item 119 to the top, and a number outside 1..count is ignored.
void ScreeningWindow::jumpTo(int button) {
    const int n = conditionList->count();
    if (n > 0) {
        if (button == 0) {
            conditionList->scrollToTop();
        } else if (button == 3) {
            conditionList->scrollToBottom();
        } else {
            const int line = jumpButtons[size_t(button)]->text().toInt();
            if (line >= 1 && line <= n)
                conditionList->scrollToItem(conditionList->item(line - 1), QAbstractItemView::PositionAtTop);
        }
        // The current item and selection are cleared, so no line that scrolled out of view stays
        // picked for addCondition.
        conditionList->clearSelection();
        conditionList->setCurrentItem(nullptr);
    }
    conditionList->setFocus();
}

// The file opens in an outside editor. This method does not reload it; DL_LoadINI reads it again.
void ScreeningWindow::editListFile() {
    const QString path = conditionListPath();
    if (!rt::fileExists(path)) {
        warn(QStringLiteral("找不到檔案：Find60.ini"), QStringLiteral("記事本"));
        return;
    }
    // The reminder is shown before the editor opens because full-width colons are what separates
    // the parameters in each line.
    warn(QStringLiteral("全形冒號(：)為判斷參數用，修改條件文字時勿增加或刪除全形冒號！ "), QStringLiteral("編輯提醒"));
    openInEditor(path);
}

// Indices 2 to 11 set a fixed count. Index 0 and index 1 read the box, round half to even, then
// add one or subtract one, but only subtract while the value is above zero. Example: "2.5" with
// index 1 gives 2, then 1; "0" with index 1 stays 0; "3.5" with index 0 gives 4, then 5.
void ScreeningWindow::dayButton(int index) {
    // A typed number too large for a count of bars ("1e400", "&H" and
    // seventeen digits, 99999999999) is refused and stays in the box.
    try {
        double v = index >= 2 ? QString::fromUtf8(kDayButtons[index]).toInt()
                              : rt::roundHalfEven(rt::Val(barsBackBox->text()));
        if (index == 0)
            v += 1;
        else if (index == 1 && v > 0)
            v -= 1;
        // rt::toInt32 throws for values out of range, which sends control to the warning with the
        // text left in the box.
        barsBackBox->setText(QString::number(rt::toInt32(v)));
    } catch (const rt::Failure& f) {
        warn(f.description() + QStringLiteral("：") + barsBackRule(barsBackBox->text()), QStringLiteral("基準日"));
    }
    // Focus returns to the box in both outcomes so the user can keep typing.
    barsBackBox->setFocus();
}

// --- The search ---

void ScreeningWindow::startSearch() {
    // Guards against a second search started while DoEvents lets input run during a search.
    if (searching_)
        return;
    SearchSetup setup;
    setup.chosen = items(chosenList);
    setup.available = items(conditionList);
    for (int j = 0; j < 3; ++j)
        setup.periods[j] = periodBoxes[size_t(j)]->isChecked();
    setup.fromGroups = groupsOnlyBox->isChecked();
    for (const QListWidgetItem* item : groupList->selectedItems())
        setup.groupPaths << item->data(Qt::UserRole).toString();
    setup.fourDigitOnly = fourDigitOption->isChecked();
    setup.barsBackText = barsBackBox->text();
    setup.partialBar = partialBarBox->isChecked();
    // The option travels as 1 or 0, not as a bool.
    setup.prevDayOnly = prevDayOnlyBox->isChecked() ? 1 : 0;
    setup.setName = setBox->currentText().trimmed();

    SearchPlan plan;
    try {
        // planSearch checks the setup against table_ before any result is touched; a throw stops
        // with nothing changed.
        plan = planSearch(setup, table_);
    } catch (const rt::Failure& f) {
        warn(f.description(), QStringLiteral("Error"));
        return;
    }
    // A refusal stops the search. Only plans marked refusedAfterClearing empty the results first,
    // and a refused bar count puts focus on the box with its text selected.
    if (plan.refusal) {
        if (plan.refusedAfterClearing)
            clearResults();
        tell(*plan.refusal);
        if (plan.barsBackRefused) {
            barsBackBox->setFocus();
            barsBackBox->selectAll();
        }
        return;
    }
    // Warnings are only shown; the search goes on after them.
    for (const Notice& n : plan.warnings)
        tell(n);
    clearResults();

    searching_ = true;
    cancel_ = false;
    searchButton->setEnabled(false);
    // Every return from here on runs this destructor: it clears searching_, enables the search
    // button and, when closeEvent asked, queues close so it runs after this method has left, while
    // the window still exists.
    struct Done {
        ScreeningWindow* w;
        ~Done() {
            w->searching_ = false;
            w->searchButton->setEnabled(true);
            if (w->closeAfterSearch_)
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        }
    } done{this};
    progressBar->setValue(0);
    // One pass of the event loop so the cleared results and empty bar show; a close during that
    // pass cancels before the search starts.
    rt::DoEvents();
    if (cancel_)
        return;

    QElapsedTimer sinceYield;
    sinceYield.start();
    SearchOutcome o;
    try {
        // The callback updates the bar and yields only after 20 ms have passed since the last
        // yield, and returns false once cancel_ is set so runSearch stops. The maximum is never
        // below 1, since a 0..0 range makes QProgressBar show a busy bar.
        o = runSearch(setup, plan, [&](int n, int total) {
            if (sinceYield.elapsed() >= kYieldMs) {
                progressBar->setRange(0, std::max(1, total));
                progressBar->setValue(n);
                rt::DoEvents();
                sinceYield.restart();
            }
            return !cancel_;
        });
    } catch (const rt::Failure& f) {
        warn(f.description(), QStringLiteral("FindStart"));
        return;
    }
    if (o.cancelled)
        return;
    progressBar->setValue(progressBar->maximum());
    // Stored zero-based; openChart adds the one back.
    periodIndex_ = o.lastPeriod - 1;
    referenceDateLabel->setText(o.referenceDate);
    // With no matches, the date is shown but no log is listed or opened.
    if (o.resultLines.isEmpty()) {
        warn(QStringLiteral("無符合條件個股，請放寬條件或檢查條件是否矛盾！   "), QStringLiteral("搜尋完畢"));
        return;
    }
    resultList->addItems(o.resultLines);
    resultCountBox->setText(QString::number(o.resultLines.size()));
    const QString name = QFileInfo(o.logPath).fileName();
    // A search that rewrites a log of the same name lists it once.
    bool listed = false;
    for (int i = 0; i < groupList->count() && !listed; ++i)
        listed = QFileInfo(groupList->item(i)->data(Qt::UserRole).toString()) == QFileInfo(o.logPath);
    if (!listed) {
        auto* groupItem = new QListWidgetItem(name, groupList);
        groupItem->setData(Qt::UserRole, o.logPath);
    }
    tell(searchDoneNotice(o));
    // The log list is rebuilt so it shows the new log. The last exact match is selected, and
    // openLog reloads the results from it, which also sets currentLog_ and tag_.
    refreshLogList();
    const auto found = logList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) {
        found.last()->setSelected(true);
        logList->setCurrentItem(found.last());
        openLog(name);
    }
    // Focus on the chart button, so Enter then opens the chart.
    chartButton->setFocus();
}

// Only clears the selection in the log list: currentLog_ and tag_ keep their last values.
void ScreeningWindow::clearResults() {
    resultList->clear();
    resultCountBox->clear();
    referenceDateLabel->clear();
    logList->clearSelection();
}

// --- Sets and logs ---

void ScreeningWindow::saveSet() {
    if (chosenList->count() == 0) {
        warn(QStringLiteral("尚未選擇任何條件！   "), QStringLiteral("錯誤"));
        return;
    }
    // Starts from the current set name. Cancel or an empty name stops without a message.
    const QString name = rt::InputBox(QStringLiteral("請輸入易於辨識之條件檔名稱 (例：KD低檔向上)\n\n若名稱與現有條件檔相同，將取代原條件檔！"),
                                      QStringLiteral("條件檔存檔"), setBox->currentText())
                             .trimmed();
    if (name.isEmpty())
        return;
    // The first non-empty reason from the two checks is shown, and the set is not written.
    for (const QString& why : {setNameRefusal(name), setNameTaken(name)})
        if (!why.isEmpty()) {
            warn(why, QStringLiteral("錯誤"));
            return;
        }
    try {
        writeSet(name, items(chosenList));
    } catch (const rt::Failure& f) {
        warn(f.description(), QStringLiteral("錯誤"));
        return;
    }
    // A new name takes its place in the sorted list, as the next opening
    // lists it.
    fillSetBox();
    // Setting the index does not emit activated, so loadSet does not run again.
    setBox->setCurrentIndex(setBox->findText(name));
    rt::MsgBox(QStringLiteral("存檔完成！   "), rt::vbInformation, QStringLiteral("存檔"));
}

void ScreeningWindow::deleteSet() {
    // The typed text must equal the selected item: after choosing "A" and typing "A2" the delete
    // is refused.
    const int i = setBox->currentIndex();
    if (i < 0 || setBox->itemText(i) != setBox->currentText()) {
        warn(QStringLiteral("請先點選條件檔才能刪除！   "), QStringLiteral("錯誤"));
        return;
    }
    const QString name = setBox->itemText(i);
    if (rt::MsgBox(name + QStringLiteral("：確定刪除此條件檔嗎？   "), kAskDelete,
                   QStringLiteral("刪除確認")) != rt::vbYes)
        return;
    // The file goes first: a set whose file stays stays listed, and is named.
    try {
        rt::removeFile(setPath(name));
    } catch (const rt::Failure& f) {
        warn(QStringLiteral("條件檔無法刪除，仍留在原處：") + f.description() + QStringLiteral("   "),
             QStringLiteral("錯誤"));
        return;
    }
    // After deletion no set is chosen, and the chosen and result lists empty.
    setBox->removeItem(i);
    setBox->setCurrentIndex(-1);
    chosenList->clear();
    resultList->clear();
}

void ScreeningWindow::loadSet() {
    const QString name = setBox->currentText();
    // The lists are cleared before the name is checked, so an invalid name leaves them empty. The
    // count box is not refilled here.
    chosenList->clear();
    resultList->clear();
    resultCountBox->clear();
    if (!validSetName(name))
        return;
    try {
        // The set file fills the chosen list and the log of the same name fills the results. A
        // failure drops silently whatever is left to read.
        for (const QString& line : readListLines(setPath(name)))
            addSorted(chosenList, line);
        for (const QString& line : readListLines(logPath(name)))
            addSorted(resultList, line);
    } catch (const rt::Failure&) {
    }
}

void ScreeningWindow::logClicked() {
    QListWidgetItem* item = logList->currentItem();
    // With MultiSelection a click may unmark the item; only a click that leaves it marked opens
    // the log.
    if (item && item->isSelected())
        openLog(item->text());
}

void ScreeningWindow::openLog(const QString& name) {
    const QString path = logPath(name);
    if (!rt::fileExists(path))
        return;
    // Recorded before reading, so openNotepad and openExcel refer to this log even if reading
    // fails.
    currentLog_ = path;
    resultList->clear();
    try {
        for (const QString& line : readLogLines(path))
            addSorted(resultList, line);
    } catch (const rt::Failure&) {
    }
    resultCountBox->setText(QString::number(resultList->count()));
    // tag_ goes with the results to the chart in openChart.
    tag_ = logTag(name);
}

void ScreeningWindow::openChart() {
    if (resultList->count() == 0) {
        warn(QStringLiteral("請先搜尋 或 點選符合條件歷史檔！   "), QStringLiteral("無資料"));
        return;
    }
    ChartHandOff h;
    h.items = items(resultList);
    // The chart opens on the first result, for the period of the last search.
    h.pick = 0;
    h.period = int16_t(periodIndex_ + 1);
    h.tag = tag_;
    h.repaint = ChartHandOff::LegendAndPaint;
    ChartListHandOff(h);
}

void ScreeningWindow::openNotepad() {
    if (currentLog_.isEmpty() || !rt::fileExists(currentLog_)) {
        warn(QStringLiteral("無資料！  "), QStringLiteral("記事本"));
        return;
    }
    openInEditor(currentLog_);
    // The group list is refreshed after the editor is started.
    fillGroupList();
}

void ScreeningWindow::openExcel() {
    // Only a log that a search wrote or the user opened can be exported.
    if (resultList->count() == 0 || currentLog_.isEmpty() || !rt::fileExists(currentLog_)) {
        warn(QStringLiteral("無資料！  "), QStringLiteral("Excel"));
        return;
    }
    try {
        // writeFindCsv returns the path of the file it wrote, and the desktop opens that path.
        rt::openPath(writeFindCsv(currentLog_));
    } catch (const rt::Failure& f) {
        warn(f.description(), QStringLiteral("Excel"));
    }
    fillGroupList();
}

void ScreeningWindow::deleteMarkedLogs() {
    if (rt::MsgBox(QStringLiteral("確定要刪除已標記之歷史檔嗎？  "), kAskDelete,
                   QStringLiteral("刪除確認")) != rt::vbYes)
        return;
    // The confirmation comes before the selection is checked. With nothing marked, deleteLogs
    // removes nothing and leaves nothing, which gives the warning.
    QStringList names;
    for (const QListWidgetItem* item : logList->selectedItems())
        names << item->text();
    const LogRemoval r = deleteLogs(names);
    if (r.removed == 0 && r.stayed.isEmpty()) {
        warn(QStringLiteral("請先點選要刪除之歷史檔！   "), QStringLiteral("錯誤"));
    } else {
        refreshLogList();
        resultList->clear();
        resultCountBox->clear();
    }
    updateLogCount();
    // Logs that could not be deleted are listed after the list refresh.
    if (!r.stayed.isEmpty())
        warn(stayedLogsText(r), QStringLiteral("錯誤"));
}

void ScreeningWindow::deleteAllLogs() {
    if (rt::MsgBox(QStringLiteral("確定刪除全部歷史檔嗎？   "), rt::vbYesNo | rt::vbExclamation | rt::vbDefaultButton2,
                   QStringLiteral("全部刪除！")) != rt::vbYes)
        return;
    // Every listed log is passed on; the list and results are refreshed whatever the outcome.
    const LogRemoval r = deleteLogs(logNames());
    refreshLogList();
    resultList->clear();
    resultCountBox->clear();
    if (!r.stayed.isEmpty())
        warn(stayedLogsText(r), QStringLiteral("全部刪除！"));
}

void ScreeningWindow::deleteOlderLogs() {
    const QString age = ageBox->currentText();
    if (rt::MsgBox(QStringLiteral("確定要刪除超過 ") + age + QStringLiteral(" 之歷史檔嗎？  "), kAskDelete,
                   QStringLiteral("刪除確認")) != rt::vbYes)
        return;
    // ageDays turns the chosen caption into a day count for deleteLogsOlderThan.
    const LogRemoval r = deleteLogsOlderThan(ageDays(age));
    const QString title = QStringLiteral("刪>") + age;
    if (r.removed == 0 && r.stayed.isEmpty()) {
        warn(QStringLiteral("無符合之歷史檔！   "), title);
    } else {
        refreshLogList();
        resultList->clear();
        resultCountBox->clear();
        // The count is reported only when something was removed; logs that stayed are reported
        // below.
        if (r.removed > 0)
            rt::MsgBox(QStringLiteral("刪除檔案數： %1").arg(r.removed), rt::vbInformation, title);
    }
    updateLogCount();
    if (!r.stayed.isEmpty())
        warn(stayedLogsText(r), title);
}

// --- Help and references ---

void ScreeningWindow::showHelp() {
    // The empty strings become blank lines between the numbered points once joined.
    const QStringList lines = {
        QStringLiteral("1. 在條件上點兩下滑鼠，可快速新增／移除條件。"), QString(),
        QStringLiteral("2. 選好要使用之條件後，可點選 [存條件檔]存檔，供日後直接點選使用。"), QString(),
        QStringLiteral("3. 點 [開始搜尋] 可將符合條件個股列於右框內，點 [看線圖] 即可查Ｋ線圖   "),
        QStringLiteral("    亦可於Ｋ線畫面，點：選擇股票群組 -> 條件選股 -> 條件檔之名稱"), QString(),
        QStringLiteral("4. 點選符合條件歷史檔 -> 點 [看線圖]，可查尋曾搜尋過之符合條件個股。"), QString(),
        QStringLiteral("5. 若有新增或移除條件，須點 [存條件檔] 才能保存異動後之結果！"), QString(),
        QStringLiteral("6. 條件值可自行修改，但不影響修改前所存條件檔內之條件值 !")};
    rt::MsgBox(lines.join(QLatin1Char('\n')), rt::vbInformation, QStringLiteral("條件選股說明"));
}

void ScreeningWindow::openReference(int index) {
    // The pages are settings: FINDREF0 .. FINDREF6 in "Server.ini".
    const QString key = QStringLiteral("FINDREF%1").arg(index);
    QString address = rt::serverSetting(key);
    // A blank setting warns with the key to set and the link caption as the title.
    if (address.trimmed().isEmpty()) {
        warn(QStringLiteral("尚未設定參考網頁：請在 INI 資料夾的 Server.ini 設定 ") + key + QStringLiteral("   "),
             QString::fromUtf8(kLinkCaptions[index]));
        return;
    }
    rt::OpenWeb(address);
}

// Each call goes through rt::singleWindow; once closeEvent has released the window, the next call
// makes a new one.
ScreeningWindow& screeningWindow() { return rt::singleWindow<ScreeningWindow>(); }
