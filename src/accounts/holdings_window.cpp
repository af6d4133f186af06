/*
 * Shows one account's holdings in a read-only grid, as a single shared window reached through
 * holdingsWindow(). openOn attaches the window to an account: it drops the links to any earlier
 * account, closes the window when the account emits closed, and loads the holdings once, so later
 * trades do not show until the next open. Every way of closing disconnects the account, lets go of
 * it and empties the grid.
 */
#include "accounts/holdings_window.h"

#include "accounts/account.h"
#include "accounts/table_model.h"
#include "runtime/error.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/single_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

HoldingsWindow::HoldingsWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3Rsv"));
    setWindowTitle(QStringLiteral("庫存股票"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);
    // The band above the grid closes the window when clicked.
    root->setContentsMargins(4, 24, 4, 4);
    // makeGrid creates the model and writes it into model, so model can be used only from this
    // line on.
    grid = acc::makeGrid("holdingsGrid", this, model);
    connect(grid, &QTableView::doubleClicked, this, &QWidget::close);
    root->addWidget(grid);
    resize(700, 320);
}

void HoldingsWindow::openOn(std::shared_ptr<acc::Account> account) {
    if (account_)
        disconnect(account_.get(), nullptr, this, nullptr);
    account_ = std::move(account);
    connect(account_.get(), &acc::Account::closed, this, &QWidget::close);
    try {
        model->setTable(account_->holdings());
    } catch (const rt::Failure& e) {
        // If loading fails, the grid is left empty and keeps only the first ten column names of
        // the holdings table, so the widths below still apply.
        model->setTable({acc::tableColumns(QString::fromUtf8(acc::kHoldingsTable)).mid(0, 10), {}});
        acc::showNotice(acc::errorNotice(e.description()));
    }
    setColRsv();
}

void HoldingsWindow::setColRsv() {
    const int widths[] = {700, 1000, 700, 1100, 1100, 1100, 900, 900, 1100, 1000};
    // The bound of 10 keeps c inside widths, and columnCount covers a table with fewer columns;
    // each width is divided by 15, so 700 becomes 46 pixels.
    for (int c = 0; c < 10 && c < model->columnCount(); ++c)
        grid->setColumnWidth(c, widths[c] / 15);
    rt::widenColumnsToText(grid);
}

void HoldingsWindow::mousePressEvent(QMouseEvent*) { close(); }

void HoldingsWindow::closeEvent(QCloseEvent* e) {
    if (account_)
        disconnect(account_.get(), nullptr, this, nullptr);
    account_.reset();
    // Emptying the model keeps the old rows from showing when the window is opened on another
    // account.
    model->setTable({});
    QWidget::closeEvent(e);
}

void HoldingsWindow::keyPressEvent(QKeyEvent* e) {
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

HoldingsWindow& holdingsWindow() { return rt::singleWindow<HoldingsWindow>(); }
