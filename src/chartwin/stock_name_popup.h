#pragma once
// The stock-name popup "股票名稱": lists the stocks whose name holds the typed
// text and hands the chosen code to the stock box that asked.
#include "core/stocklist.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class StockNamePopup : public QDialog, public NamePopupSeam {
public:
    explicit StockNamePopup(QWidget* parent = nullptr);

    // Enter in the search box: shows the popup unless one stock matched.
    void Text1_KeyPress(int& keyAscii);
    // Lists the matches of the search text again.
    void ReCheck();
    // A click on a match hands its code over.
    void List1_Click(QListWidgetItem* item);

    // What the list shows.
    int matchCount() const;
    QString matchText(int row) const;
    // Picks match `row` as a click would.
    void pickMatch(int row);

    // NamePopupSeam
    void setSearchText(const QString& text) override;
    void pressEnter() override;
    QString countText() const override;
    QString lastIndexText() const override;
    QString firstItem() const override;
    void setTag(const QString& tag) override { tag_ = tag; }
    QString tag() const override { return tag_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showWithCaret();

    QLabel* queryLabel_;
    QLineEdit* searchBox_;
    QLabel* countLabel_;
    QListWidget* matchList_;
    QLabel* lastIndexLabel_; // stock-table index of the last match, never shown
    QString tag_;            // the stock box the chosen code goes to
    bool rechecking_ = false;
};

// The popup, created hidden on first use and made the one LookupStock uses.
StockNamePopup& stockNamePopup();
