#pragma once
// The stock-name popup "股票名稱": lists the stocks whose name holds the typed
// text and hands the chosen code to the stock box that asked.
#include "core/stocklist.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class Form2Key : public QDialog, public NamePopupSeam {
public:
    explicit Form2Key(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* Label2;
    QListWidget* List1;
    QLabel* Label3;
    QString Tag;

    // Enter in the search box: shows the popup unless one stock matched.
    void Text1_KeyPress(int& keyAscii);
    // Lists the matches of the search text again.
    void ReCheck();
    void List1_Click(QListWidgetItem* item);

    // NamePopupSeam
    void setSearchText(const QString& text) override;
    void pressEnter() override;
    QString countText() const override;
    QString lastIndexText() const override;
    QString firstItem() const override;
    void setTag(const QString& tag) override { Tag = tag; }
    QString tag() const override { return Tag; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showWithCaret();
    bool rechecking_ = false;
};

// The popup (created hidden on first use and made the one LookupStock uses).
Form2Key& form2Key();
