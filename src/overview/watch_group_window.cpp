/*
 * Manages the watch groups: the left half picks stocks from a sector's members or from matches for
 * a typed code or name, and the right half lists the groups, the open group's entries and a name
 * filter. Every edit goes through model_, which holds the open group and its pending change, and
 * showEntries then redraws the entry list and the count. Pending changes are saved by SaveChg when
 * the window loses activation, on close, after an import and before a filter run. openWindow
 * reloads everything on the first show after each close, and watchGroupWindow hands out the one
 * shared instance.
 */
#include "overview/watch_group_window.h"

#include "core/file_names.h"
#include "core/globals.h"
#include "core/stock_list_file.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/server_settings.h"
#include "runtime/text.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/shell.h"
#include "runtime/ui/single_window.h"
#include "overview/list_keys.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("自選股");

// h defaults to 240 in place's units.
QLabel* label(QWidget* parent, const QString& text, double x, double y, double w, double h = 240) {
    return rt::place(new QLabel(text, parent), x, y, w, h);
}

QPushButton* button(QWidget* parent, const QString& text, const char* name, double x, double y, double w) {
    return rt::place(new QPushButton(text, parent), name, x, y, w, 360);
}

QListWidget* list(QWidget* parent, const char* name, double x, double y, double w, double h, bool multi) {
    auto* l = rt::place(new QListWidget(parent), name, x, y, w, h);
    if (multi)
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

// Sorted so that entries are added in list order and removeAt receives the rows in ascending
// order.
std::vector<int> selectedRows(const QListWidget* l) {
    std::vector<int> rows;
    for (const QListWidgetItem* it : l->selectedItems())
        rows.push_back(l->row(it));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void fill(QListWidget* l, const QStringList& items) {
    l->clear();
    l->addItems(items);
}

} // namespace

WatchGroupWindow::WatchGroupWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmInfSet"));
    setWindowTitle(QStringLiteral("自選股設定"));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // A fixed size of 11400 x 7200 twips.
    setFixedSize(rt::twipsRect(0, 0, 11400, 7200).size());

    auto* pick = rt::place(new QGroupBox(QStringLiteral("選擇個股"), this), 60, 0, 5640, 7140);
    label(pick, QStringLiteral("點選類股(group.ini)"), 120, 240, 2400);
    sectorList = list(pick, "List3", 120, 480, 2500, 5600, false);
    // Clicks and the rows passed by clickOnKeyMoves both go to clickSector, which lists the chosen
    // sector's members.
    connect(sectorList, &QListWidget::itemClicked, this, [this] { clickSector(sectorList->currentRow()); });
    clickOnKeyMoves(sectorList, [this](int row) { clickSector(row); });
    label(pick, QStringLiteral("點選個股(可複選)"), 2760, 240, 2700);
    sectorMembers = list(pick, "List4_0", 2760, 480, 2760, 2500, true);
    label(pick, QStringLiteral("自行輸入代號 / 名稱"), 2760, 3460, 2700);
    typedBox = rt::place(new QLineEdit(pick), "Text1", 2760, 3700, 2760, 300);
    typedMatchList = list(pick, "List4_1", 2760, 4040, 2760, 2040, true);
    // textEdited, unlike textChanged, is not emitted by setText, so the trimmed text that
    // setTypedText writes back does not call it again.
    connect(typedBox, &QLineEdit::textEdited, this, [this](const QString& t) { setTypedText(t); });
    connect(typedBox, &QLineEdit::returnPressed, this, &WatchGroupWindow::pressEnterInTypedBox);
    QListWidget* stockLists[2] = {sectorMembers, typedMatchList};
    // k = 0 wires the sector-member list with its buttons at y 3020, and k = 1 the typed-match
    // list at 6100; addSelected passes k on to matches, which uses the same order.
    for (int k = 0; k < 2; ++k) {
        QListWidget* l = stockLists[k];
        const double y = k == 0 ? 3020 : 6100;
        connect(button(pick, QStringLiteral("全選"), k ? "cmd4_3" : "cmd4_0", 2760, y, 880), &QPushButton::clicked, l,
                &QListWidget::selectAll);
        connect(button(pick, QStringLiteral("取消"), k ? "cmd4_4" : "cmd4_1", 3700, y, 880), &QPushButton::clicked, l,
                &QListWidget::clearSelection);
        connect(button(pick, QStringLiteral("加入"), k ? "cmd4_5" : "cmd4_2", 4640, y, 880), &QPushButton::clicked, this,
                [this, k, l] { addSelected(k, selectedRows(l)); });
        connect(l, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { addEntries({it->text()}); });
        // Enter in either list is handled in eventFilter.
        l->installEventFilter(this);
    }
    label(pick, QStringLiteral("( 可搭Ctrl 或 Shift 複選, 點兩下或 Enter 可加入)"), 120, 6560, 5400);

    auto* mine = rt::place(new QGroupBox(QStringLiteral("自選群組設定"), this), 5760, 0, 5580, 7140);
    label(mine, QStringLiteral("點選群組："), 120, 240, 2000);
    groupList = list(mine, "Combo1", 120, 480, 2000, 2500, false);
    connect(groupList, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { openGroup(it->text()); });
    clickOnKeyMoves(groupList, [this](int row) { openGroup(groupList->item(row)->text()); });
    connect(groupList, &QListWidget::itemDoubleClicked, this, [this] { openInEditor(); });
    connect(button(mine, QStringLiteral("新增"), "cmdSetDel_0", 120, 3040, 640), &QPushButton::clicked, this,
            &WatchGroupWindow::newGroup);
    connect(button(mine, QStringLiteral("刪除"), "cmdSetDel_1", 800, 3040, 640), &QPushButton::clicked, this,
            &WatchGroupWindow::deleteGroup);
    connect(button(mine, QStringLiteral("記事本"), "cmdSetDel_2", 1480, 3040, 640), &QPushButton::clicked, this,
            &WatchGroupWindow::openInEditor);

    contentList = list(mine, "List1", 2240, 480, 3220, 4100, true);
    label(mine, QStringLiteral("筆數："), 2240, 4640, 700);
    countLabel = label(mine, QStringLiteral("0"), 2900, 4640, 900);
    countLabel->setObjectName(QStringLiteral("Label4"));
    // Removes every selected row, so a double-click also removes the other marked entries; the
    // list is redrawn only when removeAt reports a change.
    auto removeMarked = [this] {
        if (model_.removeAt(selectedRows(contentList)))
            showEntries();
    };
    connect(contentList, &QListWidget::itemDoubleClicked, this, removeMarked);
    connect(button(mine, QStringLiteral("刪標選"), "cmdAdd_0", 2240, 4940, 840), &QPushButton::clicked, this,
            removeMarked);
    connect(button(mine, QStringLiteral("刪全部"), "cmdAdd_1", 3140, 4940, 840), &QPushButton::clicked, this, [this] {
        // An empty group returns before the confirmation is shown.
        if (model_.entries().isEmpty())
            return;
        if (rt::MsgBox(QStringLiteral("確定要刪除 [") + model_.openGroup() + QStringLiteral("] 群組 全部內容嗎？   "),
                       rt::vbYesNo | rt::vbExclamation, QStringLiteral("刪除確認")) != rt::vbYes)
            return;
        model_.clearEntries();
        showEntries();
    });
    auto* importButton = button(mine, QStringLiteral("匯入TXT / CSV"), "cmdAdd_2", 4040, 4940, 1420);
    importButton->setToolTip(QStringLiteral("代號須在第一欄，只要代號即可！"));
    connect(importButton, &QPushButton::clicked, this, &WatchGroupWindow::importFile);

    auto* filter = rt::place(new QGroupBox(QStringLiteral("群組內容過濾"), mine), 120, 3520, 2060, 3500);
    connect(button(filter, QStringLiteral("開始過濾"), "cmdExit_1", 100, 260, 1860), &QPushButton::clicked, this,
            &WatchGroupWindow::runFilter);
    label(filter, QStringLiteral("(過濾群組內已下市或改名之個股)"), 100, 660, 1900, 460)->setWordWrap(true);
    filterResults = list(filter, "List2", 100, 1160, 1860, 2240, false);
    connect(button(mine, QStringLiteral("離開"), "cmdExit_0", 2240, 5400, 3220), &QPushButton::clicked, this,
            &QWidget::close);
}

// Only the first show after a close reloads, so a restore from minimised keeps the current state.
void WatchGroupWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!opened_)
        openWindow();
}

void WatchGroupWindow::openWindow() {
    opened_ = true;
    // A fresh model drops the group and changes left from the previous opening.
    model_ = WatchGroups();
    fill(contentList, {});
    countLabel->setText(QStringLiteral("0"));
    sectorList->clear();
    // Any failure in these steps shows its description and leaves the lists as far as they were
    // filled.
    try {
        RefreshMarketGroups(gMePath);
        model_.listGroups();
        fill(groupList, model_.groups());
        const QString path = rt::resolvePath(gIniPath, QStringLiteral("group.ini"));
        const SectorListRefresh r =
            RefreshSectorList(path, rt::serverUrl(QStringLiteral("DATAHOST"), QStringLiteral("dl/group.ini")));
        // A failed fetch is told, and the list the user had stays usable.
        if (!r.problem.isEmpty())
            rt::MsgBox(r.problem, rt::vbOKOnly, kTitle);
        // The numbers of the odd lines are joined with "、" into one message.
        if (!r.oddLines.empty()) {
            QStringList n;
            for (int i : r.oddLines)
                n << QString::number(i);
            rt::MsgBox(path + QStringLiteral(" 第 ") + n.join(QStringLiteral("、")) + QStringLiteral(" 行不是類股或市場。   "),
                       rt::vbOKOnly, kTitle);
        }
        // When the file is missing, the sector list stays empty.
        if (rt::fileExists(path))
            fill(sectorList, rt::readTextLines(path));
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbOKOnly, kTitle);
    }
}

// The shown lines are handed to SectorMembers together with a row index, so the row passed in must
// match this order.
QStringList WatchGroupWindow::sectorLines() const {
    QStringList out;
    for (int i = 0; i < sectorList->count(); ++i)
        out << sectorList->item(i)->text();
    return out;
}

QStringList WatchGroupWindow::matches(int which) const {
    const QListWidget* l = which == 0 ? sectorMembers : typedMatchList;
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

void WatchGroupWindow::showEntries() {
    fill(contentList, model_.entries());
    countLabel->setText(QString::number(model_.entries().size()));
}

// No message is shown when there are no short lines.
void WatchGroupWindow::reportShortLines(const QString& name, const std::vector<int>& numbers) {
    if (numbers.empty())
        return;
    QStringList n;
    for (int i : numbers)
        n << QString::number(i);
    rt::MsgBox(WatchGroups::groupPath(name) + QStringLiteral(" 第 ") + n.join(QStringLiteral("、")) +
                   QStringLiteral(" 行不是股票資料，已略過，下次儲存時移除。   "),
               rt::vbExclamation, kTitle);
}

// A save that fails is reported with the group file's path; the count is refreshed either way.
void WatchGroupWindow::SaveChg() {
    try {
        model_.SaveChg();
    } catch (const rt::Failure& e) {
        rt::MsgBox(WatchGroups::groupPath(model_.openGroup()) + QStringLiteral(" 無法寫入：") + e.description(),
                   rt::vbExclamation, kTitle);
    }
    countLabel->setText(QString::number(model_.entries().size()));
}

void WatchGroupWindow::openGroup(const QString& name) {
    std::vector<int> shortLines;
    try {
        // The catch tells two failures apart by model_.changed(): a change still pending means the
        // previously open group could not be written, otherwise the named group could not be read.
        model_.openGroupNamed(name, &shortLines);
    } catch (const rt::Failure& e) {
        const bool stillPending = model_.changed();
        rt::MsgBox((stillPending ? WatchGroups::groupPath(model_.openGroup()) + QStringLiteral(" 無法寫入：")
                                 : WatchGroups::groupPath(name) + QStringLiteral(" 無法讀取：")) +
                       e.description(),
                   rt::vbExclamation, kTitle);
    }
    // Shows whichever group the model ended up with, which after a failure may still be the
    // earlier one.
    showEntries();
    reportShortLines(name, shortLines);
    // The highlight follows model_.openGroup(), not the clicked name, so a failed open leaves the
    // earlier group marked.
    const QList<QListWidgetItem*> items = groupList->findItems(model_.openGroup(), Qt::MatchExactly);
    if (!items.isEmpty())
        groupList->setCurrentItem(items.first());
}

void WatchGroupWindow::clickSector(int i) {
    QStringList items;
    for (int idx : SectorMembers(sectorLines(), i))
        items << stockTableEntry(idx);
    fill(sectorMembers, items);
}

void WatchGroupWindow::setTypedText(const QString& text) {
    // The trimmed text is written back only when trimming changed it, since setText moves the
    // cursor to the end.
    const QString t = rt::trim(text);
    if (t != typedBox->text())
        typedBox->setText(t);
    fill(typedMatchList, typedMatches(t));
}

// True means the action was refused and the caller must return.
bool WatchGroupWindow::refuseWithoutGroup() {
    if (!model_.openGroup().isEmpty())
        return false;
    rt::MsgBox(QStringLiteral("請先選擇自選群組後再加入！   "), rt::vbExclamation, QStringLiteral("未選群組"));
    return true;
}

void WatchGroupWindow::addEntries(const QStringList& entries) {
    if (refuseWithoutGroup())
        return;
    model_.add(entries);
    showEntries();
}

void WatchGroupWindow::pressEnterInTypedBox() {
    const QString text = typedBox->text();
    const QStringList m = matches(1);
    // typedEntryToAdd picks the entry from the typed text and its matches; an empty result means
    // there is no single entry to add.
    const QString entry = typedEntryToAdd(text, m);
    if (!entry.isEmpty()) {
        if (refuseWithoutGroup())
            return;
        model_.add({entry});
        showEntries();
        setTypedText(QString()); // the emptied box lists no matches
        typedBox->setFocus();
        return;
    }
    // With several matches, focus moves to the first match so a second Enter adds it through
    // eventFilter; text longer than three characters that starts with a digit keeps the focus in
    // the box.
    if (m.size() > 1 && !(text.size() > 3 && text[0].isDigit())) {
        typedMatchList->setFocus();
        typedMatchList->setCurrentRow(0);
    }
}

void WatchGroupWindow::addSelected(int which, const std::vector<int>& positions) {
    if (refuseWithoutGroup())
        return;
    if (positions.empty()) {
        rt::MsgBox(QStringLiteral("請先點選要加入群組的個股！   "), rt::vbExclamation, QStringLiteral("錯誤"));
        return;
    }
    const QStringList all = matches(which);
    QStringList chosen;
    // Positions outside the current list are skipped.
    for (int p : positions)
        if (p >= 0 && p < all.size())
            chosen << all[p];
    addEntries(chosen);
}

void WatchGroupWindow::importFile() {
    if (refuseWithoutGroup())
        return;
    const QString path = rt::GetOpenFileName(QString(), QStringLiteral("TXT檔 (*.txt)|*.txt|CSV檔 (*.csv)|*.csv|所有檔案 (*.*)|*.*"),
                                             1, gMePath);
    if (path.isEmpty())
        return;
    try {
        model_.import(path);
    } catch (const rt::Failure&) {
        // A file that cannot be read ends the import quietly, as a cancel does.
    }
    // The entries are shown and saved even when the import stopped with a failure.
    showEntries();
    SaveChg(); // a failed save is told, naming the group's file
}

QString WatchGroupWindow::selectedGroup() const {
    const QListWidgetItem* it = groupList->currentItem();
    // The current item may be unselected; only a selected one counts as the chosen group.
    return it && it->isSelected() ? it->text() : QString();
}

void WatchGroupWindow::newGroup() {
    const QString typed = rt::InputBox(QStringLiteral("請輸入要新增的 群組名稱："), QStringLiteral("新增群組"));
    if (typed.isEmpty())
        return; // cancelled
    // Blanks around a name are never part of it: they would not show in
    // any list.
    const QString name = typed.trimmed();
    QString refusal;
    // An existing group found under a name that differs from the typed one is refused as a clash;
    // an identical name is passed on to newGroup.
    const QString had = model_.groupNamed(name);
    if (name.isEmpty())
        refusal = QStringLiteral("群組名稱不可只有空白！   ");
    else if (const FileNameProblem p = fileNameProblem(name); p != FileNameProblem::None)
        refusal = QStringLiteral("群組名稱") + fileNameRule(p) + QStringLiteral("！   ");
    else if (!had.isEmpty() && had != name)
        refusal = listNameClashText(QStringLiteral("群組"), had);
    if (!refusal.isEmpty()) {
        rt::MsgBox(refusal, rt::vbExclamation, QStringLiteral("新增群組"));
        return;
    }
    try {
        model_.newGroup(name);
    } catch (const rt::Failure& e) {
        rt::MsgBox(WatchGroups::groupPath(name) + QStringLiteral(" 無法寫入：") + e.description(), rt::vbExclamation,
                   kTitle);
        return;
    }
    // The list is refilled before openGroup so the new group can be found and highlighted.
    fill(groupList, model_.groups());
    openGroup(name);
    rt::MsgBox(QStringLiteral("群組新增完成！ 可開始選擇要加入的個股！   "), rt::vbInformation, QStringLiteral("新增群組"));
}

void WatchGroupWindow::deleteGroup() {
    const QString name = selectedGroup();
    if (name.isEmpty()) {
        rt::MsgBox(QStringLiteral("請先點選要刪除的群組！   "), rt::vbExclamation, QStringLiteral("錯誤"));
        return;
    }
    // 否 is the default button: Enter keeps the group.
    if (rt::MsgBox(QStringLiteral("確定要刪除此群組：") + name + QStringLiteral(" ？   "),
                   rt::vbYesNo | rt::vbQuestion | rt::vbDefaultButton2, QStringLiteral("刪除群組")) != rt::vbYes)
        return;
    try {
        // A failed delete is reported, and the lists are refreshed either way.
        model_.deleteGroup(name);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, kTitle);
    }
    fill(groupList, model_.groups());
    showEntries();
}

void WatchGroupWindow::openInEditor() {
    const QString name = selectedGroup();
    if (name.isEmpty()) {
        rt::MsgBox(QStringLiteral("請先點選要開啟的群組！   "), rt::vbExclamation, QStringLiteral("錯誤"));
        return;
    }
    const QString path = WatchGroups::groupPath(name);
    // Nothing happens when the group's file does not exist.
    if (rt::fileExists(path))
        rt::openPath(path);
}

void WatchGroupWindow::runFilter() {
    filterResults->clear();
    WatchGroups::FilterResult r;
    try {
        // SaveChg reports its own failures, so this catch covers filterPass; after a failure r
        // keeps its default values and those are shown.
        SaveChg();
        r = model_.filterPass();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, kTitle);
    }
    filterResults->addItems(r.lines);
    showEntries();
    rt::MsgBox(QStringLiteral("過濾完畢！ 群組內股票名稱變更家數：") + QString::number(r.count), rt::vbInformation,
               QStringLiteral("股名過濾"));
}

void WatchGroupWindow::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window; every other key goes to QWidget.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

bool WatchGroupWindow::eventFilter(QObject* watched, QEvent* e) {
    // Enter in a stock list adds its current entry. Taken here, on the list
    // itself: an Enter that another control passed on (the typed box, whose
    // Enter may have just moved the focus to a list) never adds.
    if ((watched == sectorMembers || watched == typedMatchList) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QListWidgetItem* it = static_cast<QListWidget*>(watched)->currentItem();
            if (it)
                addEntries({it->text()});
            // Enter is consumed even when the list has no current item.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void WatchGroupWindow::changeEvent(QEvent* e) {
    // Another window of the program taking over saves the pending change.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        SaveChg();
    QWidget::changeEvent(e);
}

void WatchGroupWindow::closeEvent(QCloseEvent* e) {
    // Saves before opened_ is cleared, so the next show reloads from the saved files.
    SaveChg();
    opened_ = false;
    QWidget::closeEvent(e);
}

// Every caller gets the same instance.
WatchGroupWindow& watchGroupWindow() { return rt::singleWindow<WatchGroupWindow>(); }
