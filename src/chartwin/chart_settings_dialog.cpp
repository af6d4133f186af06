/*
 * A settings window that edits the global indicator periods, line colours and display options in
 * place, then writes them to Orvw.ini. Each period box is a PeriodBox that ties a QLineEdit to a
 * table, a cell and a readable name. storeBox checks a box's text and writes the current tab's
 * period slot, and ShowINI refills every control from the globals. save stores the focused box and
 * checks the play interval before writing the file and redrawing a loaded chart. Switching tabs
 * stores the focused box first, so an edit lands on the period it was typed for.
 */
#include "chartwin/chart_settings_dialog.h"

#include "chartwin/chart_window.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/settings_writer.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/server_settings.h"
#include "runtime/text.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/single_window.h"
#include "runtime/ui/web_pages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

// The default picture order, which the 預設 button restores. The constructor also maps each stored
// order key 1..19 to one of these captions.
const char* const kIndicatorNames[19] = {
    "01.融資/融券", "02.外資",      "03.強弱指標-RSI", "04.隨機指標-KD",      "05.乖離率-BIAS",
    "06.ＭＡＣＤ",  "07.威廉指標",  "08.當沖",         "09.週轉率",           "10.動量指標-MTM",
    "11.震盪量指標-OSC", "12.外資買賣超", "13.自營商買賣超", "14.投信買賣超", "15.三法人買賣超",
    "16.ＤＭＩ",    "17.成交量比率-VR", "18.隨機指標-KD(二)", "19.中價指標",
};

namespace {

// Registers the server-setting defaults during static initialisation of this file, before the
// constructor defined here can read HOMEDEFAULT or LESSONPAGE.
const bool kDefaults = [] {
    // The start address offered for "自定" and the page of indicator lessons.
    rt::setServerDefault(QStringLiteral("HOMEDEFAULT"), QStringLiteral("https://"));
    rt::setServerDefault(QStringLiteral("LESSONPAGE"), QString());
    return true;
}();

using Table = SettingTable;

// Maps a table to its global integer array, with MA also taking any table that has no case of its
// own. p is the period slot; callers pass tab_ + 1, which is 1..3.
int16_t* intCell(Table table, int p, int cell) {
    switch (table) {
    case Table::Osc: return &gOscPeriods[p][cell];
    case Table::Macd: return &gMacdPeriods[p][cell];
    case Table::Mom: return &gMomPeriods[p][cell];
    default: return &gMAPeriods[p][cell];
    }
}

// Only SAR and Bollinger cells hold fractions. They live in float arrays and are shown without
// rounding.
bool realCell(Table table) { return table == Table::Sar || table == Table::Boll; }

// Any table other than Sar reads the Bollinger array, so callers check realCell before calling.
float* singleCell(Table table, int p, int cell) {
    return table == Table::Sar ? &gSarParams[p][cell] : &gBollParams[p][cell];
}

// A cell as its box shows it.
QString cellText(Table table, int p, int cell) {
    return realCell(table) ? rt::SingleText(*singleCell(table, p, cell)) : QString::number(*intCell(table, p, cell));
}

// Turns a box into a line-colour swatch: a black background with text in the line's colour, which
// textColour reads back as the stored colour.
void setTextColour(QLineEdit* e, rt::ColorRef c) {
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, rt::toQColor(c));
    e->setPalette(pal);
}

rt::ColorRef textColour(const QLineEdit* e) { return rt::fromQColor(e->palette().color(QPalette::Text)); }

// The caller passes one QBColor index to unmark the tab being left and another to mark the new
// one.
void setCaptionColour(QRadioButton* b, int paletteColour) {
    QPalette pal = b->palette();
    pal.setColor(QPalette::WindowText, rt::toQColor(rt::QBColor(paletteColour)));
    b->setPalette(pal);
}

} // namespace

// Deleted on close, so each opening builds its controls afresh from the globals.
ChartSettingsDialog::ChartSettingsDialog(QWidget* parent) : QWidget(parent) {
    (void)kDefaults;
    setObjectName(QStringLiteral("Form2Set"));
    setWindowTitle(QStringLiteral("設定"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    buildControls();
    // Opening: the tab of the period shown, the order list, the values.
    tab_ = gPeriod >= 1 && gPeriod <= 3 ? gPeriod - 1 : 0;
    // The order list is filled from row 0 of gPanelOrder. A key outside 1..19 shows as its bare
    // number.
    for (int i = 1; i <= 19; ++i) {
        const int k = gPanelOrder[0][i];
        orderList_->addItem(k >= 1 && k <= 19 ? QString::fromUtf8(kIndicatorNames[k - 1]) : QString::number(k));
    }
    // selectPeriodTab also calls ShowINI, so the boxes stay empty until this point.
    selectPeriodTab(tab_);
}

// Paired with rt::singleWindow at the end of this file: the dialog deletes itself on close and
// releases its entry here.
ChartSettingsDialog::~ChartSettingsDialog() { rt::releaseSingleWindow(this); }

void ChartSettingsDialog::buildControls() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    auto* periodRow = new QHBoxLayout;
    static const char* const periodCaptions[3] = {"日線", "週線", "月線"};
    auto* periodGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        periodOptions_[i] = new QRadioButton(QString::fromUtf8(periodCaptions[i]), this);
        periodOptions_[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        periodGroup->addButton(periodOptions_[i], i);
        periodRow->addWidget(periodOptions_[i]);
        connect(periodOptions_[i], &QRadioButton::clicked, this, [this, i] { selectPeriodTab(i); });
    }
    periodRow->addStretch();
    periodRow->addWidget(new QLabel(QStringLiteral("不顯示的線可設：0"), this));
    grid->addLayout(periodRow, 0, 0, 1, 8);

    // One row of period boxes: caption, the boxes, a hint.
    int row = 1;
    // Creates one box per cell and records it in boxes_. row advances after each call, so the
    // order of the calls below is the grid's row order.
    auto addRow = [&](const QString& caption, const char* name, Table table, std::initializer_list<int> cells,
                      const QString& hint) {
        grid->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        int col = 1;
        // Every caption ends in the full-width colon. chopped(1) removes it to give the name used
        // in refusal messages.
        const QString rowName = caption.chopped(1); // without its "："
        for (int cell : cells) {
            auto* e = new QLineEdit(this);
            // eventFilter tells Bollinger boxes apart by the "txtBOLL" prefix of this name.
            e->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(cell));
            e->setFixedWidth(rt::toPixels(600));
            e->installEventFilter(this);
            QString boxName = rowName;
            if (table == Table::Sar)
                boxName += QStringLiteral(" %1").arg(QStringList{QStringLiteral("初值"), QStringLiteral("最大值"),
                                                                 QStringLiteral("週期")}[cell]);
            else if (table == Table::Boll)
                boxName += cell == 0 ? QStringLiteral(" 均線日數") : QStringLiteral(" 標準差倍數");
            else if (cells.size() > 1)
                boxName += QStringLiteral(" 第 %1 格").arg(col);
            grid->addWidget(e, row, col++);
            boxes_.push_back({e, table, cell, boxName});
            // Cells 0..5 and 6..9 of the two MA rows fill all ten maBoxes_ entries, which the
            // colour code indexes from 0 to 9.
            if (table == Table::MA)
                maBoxes_[cell] = e;
            // The lambda keeps its own copy of the box, not a reference into boxes_, which keeps
            // growing as later rows are added.
            const PeriodBox box = boxes_.back();
            connect(e, &QLineEdit::editingFinished, this, [this, box] { storeBox(box); });
        }
        if (!hint.isEmpty())
            grid->addWidget(new QLabel(hint, this), row, col, 1, 8 - col);
        ++row;
    };
    addRow(QStringLiteral("均線："), "txtMA", Table::MA, {0, 1, 2, 3, 4, 5}, QString());
    addRow(QStringLiteral("均量："), "txtMA", Table::MA, {6, 7, 8, 9}, QStringLiteral("↖點兩下設定顏色"));
    addRow(QStringLiteral("RSI："), "txtRSI", Table::Osc, {0, 1}, QStringLiteral("( 不可設 0 )"));
    addRow(QStringLiteral("KD："), "txtRSI", Table::Osc, {2}, QStringLiteral("( 不可設 0，條件選股以此組為準 )"));
    addRow(QStringLiteral("KD(二)："), "txtRSI", Table::Osc, {5}, QStringLiteral("( 不可設 0，第二組KD )"));
    addRow(QStringLiteral("乖離："), "txtRSI", Table::Osc, {3, 4}, QString());
    addRow(QStringLiteral("MACD："), "txtMACD", Table::Macd, {0, 1, 2}, QStringLiteral("( 不可設 0 )"));
    addRow(QStringLiteral("威廉："), "txtMACD", Table::Macd, {3, 4, 5}, QString());
    addRow(QStringLiteral("MTM："), "txtMTM", Table::Mom, {0, 1}, QStringLiteral("( 均線日數 )"));
    addRow(QStringLiteral("OSC："), "txtMTM", Table::Mom, {2, 3}, QStringLiteral("( 均線日數 )"));
    addRow(QStringLiteral("DMI："), "txtMTM", Table::Mom, {4}, QString());
    addRow(QStringLiteral("VR："), "txtMTM", Table::Mom, {5, 6}, QStringLiteral("( 一般設 14 或 26 )"));
    addRow(QStringLiteral("SAR："), "txtSAR", Table::Sar, {0, 1, 2}, QStringLiteral("( 初值/最大值/週期 )"));
    addRow(QStringLiteral("布林："), "txtBOLL", Table::Boll, {0, 1}, QStringLiteral("( 均線/標準差倍數   預設 20, 2 )"));
    for (const PeriodBox& b : boxes_)
        if (b.table == Table::Boll)
            b.edit->setToolTip(b.cell == 0 ? QStringLiteral("均線日數") : QStringLiteral("標準差倍數(可小數)"));
    grid->setRowStretch(row, 1);

    // The right side: the picture order, start page, alert list, options.
    auto* right = new QVBoxLayout;
    auto* orderRow = new QHBoxLayout;
    orderList_ = new QListWidget(this);
    orderList_->setObjectName(QStringLiteral("List1"));
    orderList_->setMinimumHeight(rt::toPixels(3600));
    orderRow->addWidget(orderList_, 1);
    auto* orderButtons = new QVBoxLayout;
    static const char* const orderCaptions[5] = {"預設", "移到最上", "↑ 上移", "↓  下移", "移到最下"};
    // Buttons are laid out in the order 1, 2, 3, 4, 0, so 預設 sits last while it still passes index
    // 0 to Command1_Click.
    for (int i : {1, 2, 3, 4, 0}) {
        auto* b = new QPushButton(QString::fromUtf8(orderCaptions[i]), this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        orderButtons->addWidget(b);
    }
    orderButtons->addStretch();
    orderRow->addLayout(orderButtons);
    right->addLayout(orderRow);

    auto* homeBox = new QGroupBox(QStringLiteral("首　頁："), this);
    auto* homeLayout = new QGridLayout(homeBox);
    static const char* const homeCaptions[4] = {"空白", "最新訊息", "ORV首頁", "自定"};
    for (int i = 0; i < 4; ++i) {
        homeOptions_[i] = new QRadioButton(QString::fromUtf8(homeCaptions[i]), homeBox);
        homeOptions_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        homeLayout->addWidget(homeOptions_[i], 0, i);
        connect(homeOptions_[i], &QRadioButton::clicked, this, [this, i] { homeOptionClicked(i); });
    }
    // The address box opens with the HOMEDEFAULT server setting. ShowINI replaces it with gHome
    // when a custom page is stored.
    homeBox_ = new QLineEdit(rt::serverSetting(QStringLiteral("HOMEDEFAULT")), homeBox);
    homeBox_->setObjectName(QStringLiteral("txtHome"));
    homeBox_->installEventFilter(this);
    homeLayout->addWidget(homeBox_, 1, 0, 1, 4);
    right->addWidget(homeBox);

    auto* warnBox = new QGroupBox(QStringLiteral("警示股："), this);
    auto* warnLayout = new QVBoxLayout(warnBox);
    warnLayout->setSpacing(0);
    static const char* const warnCaptions[3] = {"日資料轉完即顯示", "警示條件有符合時顯示", "不顯示"};
    for (int i = 0; i < 3; ++i) {
        warnOptions_[i] = new QRadioButton(QString::fromUtf8(warnCaptions[i]), warnBox);
        warnOptions_[i]->setObjectName(QStringLiteral("Option3_%1").arg(i));
        warnLayout->addWidget(warnOptions_[i]);
        // The warning choice goes into gWarn at the click, before and apart from any save.
        connect(warnOptions_[i], &QRadioButton::clicked, this, [i] { gWarn = int16_t(i); });
    }
    right->addWidget(warnBox);

    updateCheck_ = new QCheckBox(QStringLiteral("自動檢查更新程式"), this);
    updateCheck_->setObjectName(QStringLiteral("Check2"));
    // Shown but disabled; save still copies its state into gUpdate.
    updateCheck_->setEnabled(false);
    markerCheck_ = new QCheckBox(QStringLiteral("顯示扣抵標線"), this);
    markerCheck_->setObjectName(QStringLiteral("Check1"));
    // gKodi changes at the click, as gWarn does.
    connect(markerCheck_, &QCheckBox::clicked, this, [](bool on) { gKodi = on ? 1 : 0; });
    right->addWidget(updateCheck_);
    right->addWidget(markerCheck_);

    auto* playRow = new QHBoxLayout;
    playRow->addWidget(new QLabel(QStringLiteral("自動播放間隔 (秒)："), this));
    playBox_ = new QLineEdit(this);
    playBox_->setObjectName(QStringLiteral("txtPLAY"));
    playBox_->setFixedWidth(rt::toPixels(700));
    playBox_->installEventFilter(this);
    playRow->addWidget(playBox_);
    playRow->addWidget(new QLabel(QStringLiteral("( 最小 0.1 )"), this));
    playRow->addStretch();
    right->addLayout(playRow);

    auto* lessons = new QPushButton(QStringLiteral("技術指標教學"), this);
    lessons->setObjectName(QStringLiteral("Command2"));
    connect(lessons, &QPushButton::clicked, this, [this] {
        // Focus moves to the first average box before the window is minimised to make way for the
        // web page.
        maBoxes_[0]->setFocus();
        showMinimized();
        QString address = rt::serverSetting(QStringLiteral("LESSONPAGE"));
        // A blank LESSONPAGE stops here with a message, and the window stays minimised.
        if (address.trimmed().isEmpty()) {
            rt::MsgBox(QStringLiteral("尚未設定技術指標教學網頁：請在 INI 資料夾的 Server.ini 設定 LESSONPAGE   "),
                       rt::vbExclamation, QStringLiteral("技術指標教學"));
            return;
        }
        rt::OpenWeb(address);
        // Once the page is opened, the main window is asked for through chartWindowRequests.
        emit chartWindowRequests().mainWindowWanted();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lessons);
    buttons->addStretch();
    saveButton_ = new QPushButton(QStringLiteral("存檔 / 套用"), this);
    saveButton_->setObjectName(QStringLiteral("cmdSave_0"));
    exitButton_ = new QPushButton(QStringLiteral("離開"), this);
    exitButton_->setObjectName(QStringLiteral("cmdSave_1"));
    // A click saves without taking the focus from the box being edited: the
    // box's value is checked as part of the save, so that one it refuses
    // stops the save instead of being told while the rest is written.
    saveButton_->setFocusPolicy(Qt::TabFocus);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    connect(exitButton_, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(saveButton_);
    buttons->addWidget(exitButton_);
    right->addStretch();
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addSpacing(rt::toPixels(200));
    top->addLayout(right);
}

// Stores only the box that has focus and whose text changed since it was last set (setText clears
// isModified). With no such box it reports success.
bool ChartSettingsDialog::storeFocusedBox() {
    for (const PeriodBox& b : boxes_)
        if (b.edit == QApplication::focusWidget() && b.edit->isModified())
            return storeBox(b);
    return true;
}

void ChartSettingsDialog::selectPeriodTab(int tab) {
    // A tab outside 0..2 is ignored.
    if (tab < 0 || tab > 2)
        return;
    // The pending edit goes to the tab it was typed on before tab_ changes. A refused value has
    // already been reset in its box, and the switch goes on.
    storeFocusedBox();
    setCaptionColour(periodOptions_[tab_], 0);
    tab_ = tab;
    setCaptionColour(periodOptions_[tab_], 12);
    periodOptions_[tab_]->setChecked(true);
    ShowINI();
}

void ChartSettingsDialog::ShowINI() {
    // Only gPlaySpeed[0] is shown here, as it is the only entry save writes.
    playBox_->setText(rt::SingleText(gPlaySpeed[0]));
    if (gWarn >= 0 && gWarn <= 2)
        warnOptions_[gWarn]->setChecked(true);
    markerCheck_->setChecked(gKodi == 1);
    updateCheck_->setChecked(gUpdate == 1);
    // gHome holds either a one-character choice from "0" to "3" or the custom address itself. Any
    // text of two or more characters counts as custom, and "2" selects option 2.
    if (gHome.size() > 1) {
        homeOptions_[3]->setChecked(true);
        homeBox_->setText(gHome);
    } else {
        const double n = rt::Val(gHome);
        // A one-character choice other than 0..3 selects no option.
        if (n >= 0 && n <= 3 && n == int(n))
            homeOptions_[int(n)]->setChecked(true);
    }
    // Boxes show the slot of the period on the current tab: tab_ 1 reads p = 2.
    const int p = tab_ + 1;
    for (const PeriodBox& b : boxes_)
        b.edit->setText(cellText(b.table, p, b.cell));
    // All ten average boxes, across both rows, get their stored line colour.
    for (int j = 0; j < 10; ++j)
        setTextColour(maBoxes_[j], gMAColors[j]);
}

namespace {

QString rangeMessage(const QString& boxName, const SettingRange& range) {
    return boxName + QStringLiteral("：請輸入 ") + QString::fromUtf8(range.says) + QStringLiteral("！   ");
}

} // namespace

// Checks the box against its cell's SettingRange and writes the current tab's slot; a refusal
// leaves the global as it was. For an integer cell, "2.5" rounds half to even to 2 and "3.5" to 4
// before the range check.
bool ChartSettingsDialog::storeBox(const PeriodBox& box) {
    const int p = tab_ + 1;
    const bool single = realCell(box.table);
    const SettingRange& range = settingRange(box.table, box.cell);
    const std::optional<double> typed = settingNumber(box.edit->text());
    // Integer periods count as the whole number they round to ("2.5" is 2).
    const double v = !typed ? 0 : single ? *typed : rt::roundHalfEven(*typed);
    // Either way the box then shows the value in use: the kept one after a
    // refusal, the stored one ("2" for "2.5") after a store.
    if (!typed || !withinRange(v, range)) {
        box.edit->setText(cellText(box.table, p, box.cell));
        rt::MsgBox(rangeMessage(box.name, range), rt::vbExclamation, QStringLiteral("設定"));
        return false;
    }
    if (single) {
        *singleCell(box.table, p, box.cell) = float(v);
    } else {
        *intCell(box.table, p, box.cell) = int16_t(v);
        // An MA cell also takes the box's text colour, so the colour stays tied to the period that
        // was stored.
        if (box.table == Table::MA)
            gMAColors[box.cell] = textColour(box.edit);
    }
    box.edit->setText(cellText(box.table, p, box.cell));
    return true;
}

QString ChartSettingsDialog::playRefusal() const {
    // An empty box is written as it is and read back as 0, which autoplay
    // takes as its default interval: empty and 0 stay allowed.
    const std::optional<double> v = settingNumber(playBox_->text());
    if (v && withinRange(*v, playRange()))
        return QString();
    return rangeMessage(QStringLiteral("自動播放間隔"), playRange());
}

void ChartSettingsDialog::chooseLineColour(int j) {
    // The chooser starts from the box's current colour.
    const uint32_t c = rt::ChooseColor(textColour(maBoxes_[j]));
    // Black counts as cancelled: a black line could not be seen.
    if (c == 0) {
        exitButton_->setFocus();
        return;
    }
    setTextColour(maBoxes_[j], c);
    // Stored at once in gMAColors; save reads all ten again from the boxes.
    gMAColors[j] = c;
    saveButton_->setFocus();
}

void ChartSettingsDialog::homeOptionClicked(int index) {
    // Only 自定 gets special handling, with the caret moved to the end of the address. The other
    // choices take effect when save reads the options.
    if (index != 3)
        return;
    homeBox_->setFocus();
    homeBox_->setCursorPosition(int(homeBox_->text().size()));
}

QStringList ChartSettingsDialog::panelOrderNames() const {
    QStringList out;
    for (int i = 0; i < orderList_->count(); ++i)
        out << orderList_->item(i)->text();
    return out;
}

// Index 0 restores the default order. Indexes 1..4 move the selected row to the top, up one, down
// one or to the bottom.
void ChartSettingsDialog::Command1_Click(int index) {
    if (index == 0) {
        orderList_->clear();
        for (const char* name : kIndicatorNames)
            orderList_->addItem(QString::fromUtf8(name));
        return;
    }
    const int r = orderList_->currentRow();
    const int last = orderList_->count() - 1;
    // A current row that is not selected counts as no choice.
    if (r < 0 || !orderList_->currentItem()->isSelected()) {
        rt::MsgBox(QStringLiteral("請先點選指標名稱！   "), rt::vbExclamation, QStringLiteral("未選資料"));
        return;
    }
    int to = r;
    switch (index) {
    case 1: to = 0; break;
    case 2: to = r - 1; break;
    case 3: to = r + 1; break;
    case 4: to = last; break;
    default: return;
    }
    // A move that would leave the list or stay in place does nothing, for example 上移 on row 0.
    if (to < 0 || to > last || to == r)
        return;
    QListWidgetItem* item = orderList_->takeItem(r);
    orderList_->insertItem(to, item);
    orderList_->setCurrentRow(to);
}

void ChartSettingsDialog::save() {
    // A refused value saves nothing: the box says what it takes first.
    if (!storeFocusedBox())
        return;
    // The play interval is checked only here, not while it is being edited.
    if (const QString why = playRefusal(); !why.isEmpty()) {
        rt::MsgBox(why, rt::vbExclamation, QStringLiteral("設定"));
        playBox_->setFocus();
        playBox_->selectAll();
        return;
    }
    // An empty play box stores 0.
    gPlaySpeed[0] = float(settingNumber(playBox_->text()).value_or(0));
    int home = 0;
    for (int i = 0; i < 4; ++i)
        if (homeOptions_[i]->isChecked())
            home = i;
    // The start page in memory is what the file will hold: no line breaks.
    gHome = home == 3 ? settingLineText(homeBox_->text()) : QString::number(home);
    gUpdate = updateCheck_->isChecked() ? 1 : 0;
    // keys[0] stays 0. Entries 1..19 take the key read from each listed caption, and row 0 of
    // gPanelOrder gets the same values.
    int16_t keys[20] = {};
    for (int i = 1; i <= 19 && i <= orderList_->count(); ++i)
        gPanelOrder[0][i] = keys[i] = rt::wholeNumber(orderList_->item(i - 1)->text());
    ApplySortKeys(keys, 19);
    // All ten colours are read from the boxes again, including those changed by the chooser.
    for (int j = 0; j < 10; ++j)
        gMAColors[j] = textColour(maBoxes_[j]);
    // The globals above have already changed when writing fails; only the file keeps its old
    // contents, and the dialog stays open.
    try {
        WriteSettingsFile(rt::resolvePath(gIniPath, QStringLiteral("Orvw.ini")), playBox_->text());
    } catch (const rt::Failure& e) {
        rt::MsgBox(QStringLiteral("設定無法存檔，原來的 Orvw.ini 不變：") + e.description(), rt::vbExclamation,
                   QStringLiteral("存檔"));
        return;
    }
    // A loaded chart window is redrawn with the new values before settingsChanged is sent and the
    // dialog closes.
    if (ChartWindow* chart = loadedChartWindow()) {
        chart->paintChart();
        chart->drawSubPanels();
    }
    emit appEvents().settingsChanged();
    close();
}

void ChartSettingsDialog::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window; other keys go to the base handler.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

bool ChartSettingsDialog::eventFilter(QObject* watched, QEvent* e) {
    // Only line edits are handled here; other watched objects go to the base filter.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool boll = edit->objectName().startsWith(QLatin1String("txtBOLL"));
        // Bollinger boxes keep Enter for themselves, so focus stays in them.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !boll) {
            // Enter moves on to "存檔 / 套用"; leaving the box stores it.
            saveButton_->setFocus();
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonDblClick) {
        // A double click on any of the ten average boxes opens the colour chooser and is not
        // passed on to the box.
        for (int j = 0; j < 10; ++j)
            if (edit == maBoxes_[j]) {
                chooseLineColour(j);
                return true;
            }
    } else if (e->type() == QEvent::FocusIn && edit == homeBox_) {
        homeOptions_[3]->setChecked(true);
    }
    return QWidget::eventFilter(watched, e);
}

// Reached through rt::singleWindow; the dialog deletes itself on close and its destructor releases
// the entry.
ChartSettingsDialog& chartSettingsDialog() { return rt::singleWindow<ChartSettingsDialog>(); }
