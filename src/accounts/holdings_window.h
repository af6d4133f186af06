#pragma once
// The holdings of one account, as they were when the window opened.
#include <QWidget>
#include <memory>

class QTableView;
namespace acc {
class Account;
class TableModel;
} // namespace acc

class HoldingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit HoldingsWindow(QWidget* parent = nullptr);
    void openOn(std::shared_ptr<acc::Account> account);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setColRsv();
    std::shared_ptr<acc::Account> account_;
    QTableView* grid;
    acc::TableModel* model;
};

HoldingsWindow& holdingsWindow();
