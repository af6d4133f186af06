/*
 * A non-modal lookup dialog that finds stocks by name. Each change to the search box runs ReCheck,
 * which trims the text, lists every hit from searchNames as code plus name, and shows the count.
 * Exactly one hit hands its code to tag_ unconfirmed and hides the dialog. Otherwise the dialog is
 * shown with the caret in the box. A click, or Enter or Space in the list, hands the code on
 * confirmed, hides the dialog and clears it. The rechecking_ flag stops the box's own setText and
 * clear calls from re-running the search.
 */
#include "chartwin/stock_name_popup.h"
#include "core/globals.h"
#include "runtime/ui/graphics.h"
#include "runtime/text.h"
#include "runtime/ui/single_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QScreen>
#include <algorithm>

namespace {
int px(double twips) { return rt::toPixels(twips); }

// The width a title bar needs to show `caption` whole: its text in a bold
// face somewhat larger than the program's, as window managers write it,
// beside the window's icon and up to four buttons.
int captionRoom(const QString& caption) {
    QFont f = QApplication::font();
    f.setBold(true);
    const QFontMetrics fm(f);
    // Five squares of the font height plus 4 stand for the icon and the buttons, and 5/4 allows
    // for the larger title font. Example: an advance of 80 and a height of 16 give 100 + 100 + 16
    // = 216 pixels.
    return fm.horizontalAdvance(caption) * 5 / 4 + 5 * (fm.height() + 4) + 16;
}
} // namespace

StockNamePopup::StockNamePopup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2Key"));
    setWindowTitle(QStringLiteral("股票名稱"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // Wide enough for the window manager to write the caption whole beside
    // its icon and title-bar buttons; the controls take the width there is.
    setFixedSize(std::max(px(1680), captionRoom(windowTitle())), px(3135));
    // extra is how much wider the dialog came out than the 1680-twip design; it is added to the
    // search box, the count label and the list so they fill the width.
    const int extra = width() - px(1680);

    queryLabel_ = new QLabel(QStringLiteral("查詢:"), this);
    queryLabel_->setObjectName(QStringLiteral("Label1"));
    queryLabel_->setGeometry(px(60), px(60), px(480), px(300));
    searchBox_ = new QLineEdit(this);
    searchBox_->setObjectName(QStringLiteral("Text1"));
    searchBox_->setGeometry(px(540), px(60), px(1020) + extra, px(300));
    countLabel_ = new QLabel(QStringLiteral("0"), this);
    countLabel_->setObjectName(QStringLiteral("Label2"));
    countLabel_->setStyleSheet(QStringLiteral("color: red"));
    countLabel_->setGeometry(px(60), px(420), px(1500) + extra, px(240));
    matchList_ = new QListWidget(this);
    matchList_->setObjectName(QStringLiteral("List1"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    matchList_->setFont(fixed);
    matchList_->setGeometry(px(60), px(700), px(1560) + extra, px(2300));
    lastIndexLabel_ = new QLabel(this);
    lastIndexLabel_->setObjectName(QStringLiteral("Label3"));
    // This label is never shown; it holds the index of the last hit for lastIndexText.
    lastIndexLabel_->hide();

    // textChanged drives ReCheck, so every edit searches again. The filters route Down, Enter and
    // Space between the two controls.
    connect(searchBox_, &QLineEdit::textChanged, this, [this] { ReCheck(); });
    connect(matchList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { List1_Click(it); });
    searchBox_->installEventFilter(this);
    matchList_->installEventFilter(this);
}

bool StockNamePopup::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    // By keyboard: Down from the search text goes to the matches, the
    // arrows move the choice there, and Enter or Space picks it as a click
    // does.
    if (watched == searchBox_ && key == Qt::Key_Down && matchList_->count() > 0) {
        matchList_->setFocus(Qt::OtherFocusReason);
        if (!matchList_->currentItem())
            matchList_->setCurrentRow(0);
        // Returning true consumes the Down key, so the line edit does not handle it too.
        return true;
    }
    if (watched == matchList_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        if (QListWidgetItem* item = matchList_->currentItem())
            List1_Click(item);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void StockNamePopup::showWithCaret() {
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow(); // the keys go on here
    searchBox_->setFocus();
    searchBox_->setCursorPosition(int(searchBox_->text().size()));
}

void StockNamePopup::ReCheck() {
    // The setText below emits textChanged. The nested ReCheck returns here, and this call goes on
    // with the trimmed text; the scope guard lowers the flag even if setText throws.
    if (rechecking_)
        return;
    const QString text = rt::trim(searchBox_->text());
    if (text != searchBox_->text()) {
        rechecking_ = true;
        const auto done = qScopeGuard([this] { rechecking_ = false; });
        searchBox_->setText(text);
    }

    matchList_->clear();
    const std::vector<int> hits = searchNames(text);
    for (int i : hits) {
        matchList_->addItem(gStockCodes[size_t(i)] + gStockNames[size_t(i)]);
        // The label ends up holding the index of the last hit.
        lastIndexLabel_->setText(QString::number(i));
    }
    countLabel_->setText(QString::number(hits.size()));
    // With no hits or several, the dialog stays up with the caret in the box for more typing.
    if (hits.size() != 1) {
        showWithCaret();
        return;
    }
    // The single row is code followed by name, as added above, and itemCode takes the code from
    // it.
    const QString code = itemCode(matchList_->item(0)->text());
    handCodeTo(tag_, code, false);
    hide();
}

void StockNamePopup::Text1_KeyPress(int& keyAscii) {
    // 13 is Enter. With exactly one match the code has already been handed on, so nothing is done
    // here.
    if (keyAscii == 13 && matchList_->count() != 1)
        showWithCaret();
}

void StockNamePopup::List1_Click(QListWidgetItem* item) {
    if (!item)
        return;
    const QString code = itemCode(item->text());
    handCodeTo(tag_, code, true);
    // Closed after a pick; the next lookup starts afresh.
    hide();
    {
        // Clearing emits textChanged. Without the flag, ReCheck would search the empty text and,
        // unless that gave exactly one hit, show the dialog it has just hidden.
        rechecking_ = true;
        const auto done = qScopeGuard([this] { rechecking_ = false; });
        searchBox_->clear();
    }
    matchList_->clear();
}

void StockNamePopup::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter on the dialog itself takes the same path as Enter typed in the search box.
        int k = 13;
        Text1_KeyPress(k);
        return;
    }
    QDialog::keyPressEvent(e);
}

void StockNamePopup::setSearchText(const QString& text) {
    if (searchBox_->text() == text)
        ReCheck(); // the same text again still runs the search
    else
        searchBox_->setText(text);
}

// Simulates Enter in the search box for callers outside the dialog.
void StockNamePopup::pressEnter() {
    int k = 13;
    Text1_KeyPress(k);
}

QString StockNamePopup::countText() const { return countLabel_->text(); }
QString StockNamePopup::lastIndexText() const { return lastIndexLabel_->text(); }
QString StockNamePopup::firstItem() const { return matchList_->count() ? matchList_->item(0)->text() : QString(); }

int StockNamePopup::matchCount() const { return matchList_->count(); }

QString StockNamePopup::matchText(int row) const {
    const QListWidgetItem* item = matchList_->item(row);
    return item ? item->text() : QString();
}

// A row out of range gives a null item, which List1_Click ignores.
void StockNamePopup::pickMatch(int row) { List1_Click(matchList_->item(row)); }

StockNamePopup& stockNamePopup() {
    // made makes sure setNamePopup runs only on the first call.
    static bool made = false;
    StockNamePopup& w = rt::singleWindow<StockNamePopup>();
    if (!made) {
        made = true;
        setNamePopup(&w);
    }
    return w;
}
