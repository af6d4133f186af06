/*
 * A non-modal name lookup popup. Each change to Text1 reruns the search: it lists each match as
 * code plus name, shows the count in Label2 and the last match's index in Label3. One match hands
 * its code to the receiver named by Tag and hides the popup; any other count shows it centred with
 * the caret at the end. Clicking an item hands that code over, then hides and clears the popup.
 * form2Key() makes the one instance and registers it as the name popup.
 */
#include "chartwin/Form2Key.h"
#include "core/globals.h"
#include "runtime/ui/graphics.h"
#include "runtime/text.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

namespace {
int px(double twips) { return rt::toPixels(twips); }
} // namespace

Form2Key::Form2Key(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2Key"));
    setWindowTitle(QStringLiteral("股票名稱"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(px(1680), px(3135));

    Label1 = new QLabel(QStringLiteral("查詢:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(60), px(60), px(480), px(300));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(px(540), px(60), px(1020), px(300));
    Label2 = new QLabel(QStringLiteral("0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Label2->setGeometry(px(60), px(420), px(1500), px(240));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    List1->setFont(fixed);
    List1->setGeometry(px(60), px(700), px(1560), px(2300));
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->hide();

    connect(Text1, &QLineEdit::textChanged, this, [this] { ReCheck(); });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { List1_Click(it); });
}

void Form2Key::showWithCaret() {
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    raise();
    Text1->setFocus();
    Text1->setCursorPosition(int(Text1->text().size()));
}

// Writing back the trimmed text fires textChanged again. The rechecking_ guard makes that inner
// call return at once. For example, " AB " becomes "AB", the nested call returns, and the outer
// call searches "AB".
void Form2Key::ReCheck() {
    if (rechecking_)
        return;
    rechecking_ = true;
    const QString text = rt::trim(Text1->text());
    if (text != Text1->text())
        Text1->setText(text);
    rechecking_ = false;

    List1->clear();
    const std::vector<int> hits = searchNames(text);
    for (int i : hits) {
        List1->addItem(gStockCodes[size_t(i)] + gStockNames[size_t(i)]);
        // With no hits, Label3 keeps the index from an earlier search.
        Label3->setText(QString::number(i));
    }
    Label2->setText(QString::number(hits.size()));
    if (hits.size() != 1) {
        showWithCaret();
        return;
    }
    const QString code = itemCode(List1->item(0)->text());
    handCodeTo(Tag, code, false);
    hide();
}

// Enter shows the popup unless exactly one item is listed; ReCheck has already handed that single
// item over.
void Form2Key::Text1_KeyPress(int& keyAscii) {
    if (keyAscii == 13 && List1->count() != 1)
        showWithCaret();
}

void Form2Key::List1_Click(QListWidgetItem* item) {
    if (!item)
        return;
    const QString code = itemCode(item->text());
    handCodeTo(Tag, code, true);
    // Closed after a pick; the next lookup starts afresh.
    hide();
    // The guard stops the cleared text from running a search on an empty string, which would show
    // the popup again.
    rechecking_ = true;
    Text1->clear();
    rechecking_ = false;
    List1->clear();
}

void Form2Key::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        int k = 13;
        Text1_KeyPress(k);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Setting the same text emits no textChanged, so the search is called directly.
void Form2Key::setSearchText(const QString& text) {
    if (Text1->text() == text)
        ReCheck(); // the same text again still runs the search
    else
        Text1->setText(text);
}

void Form2Key::pressEnter() {
    int k = 13;
    Text1_KeyPress(k);
}

QString Form2Key::countText() const { return Label2->text(); }
QString Form2Key::lastIndexText() const { return Label3->text(); }
QString Form2Key::firstItem() const { return List1->count() ? List1->item(0)->text() : QString(); }

Form2Key& form2Key() {
    // Built once on first call, registered as the name popup at that moment, and kept for the rest
    // of the run.
    static Form2Key* w = [] {
        auto* p = new Form2Key;
        setNamePopup(p);
        return p;
    }();
    return *w;
}
