#pragma once
// The watch-group editor "自選股設定": the groups of the Me folder, the open
// group's stocks, and the ways to fill it (sector list, typed code or name,
// import), new and deleted groups, and the filter pass.
#include "overview/watch_groups.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class WatchGroupWindow : public QWidget {
    Q_OBJECT
public:
    explicit WatchGroupWindow(QWidget* parent = nullptr);

    // The opening steps (market groups, group list, sector list); they run
    // again at every showing after a close.
    void openWindow();
    const WatchGroups& groups() const { return model_; }

    // A click on a group of the group list.
    void openGroup(const QString& name);
    void SaveChg();
    // Sector line i of the sector list clicked.
    void clickSector(int i);
    void setTypedText(const QString& text);
    void pressEnterInTypedBox();
    // "加入" under the sector members (0) or the typed matches (1), after
    // selecting these positions.
    void addSelected(int list, const std::vector<int>& positions);
    void importFile();
    void newGroup();
    void deleteGroup();
    void openInEditor();
    void runFilter();
    QStringList sectorLines() const;
    QStringList matches(int list) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void showEntries();
    bool refuseWithoutGroup();
    void reportShortLines(const QString& name, const std::vector<int>& lines);
    void addEntries(const QStringList& entries);
    QString selectedGroup() const;

    WatchGroups model_;
    bool opened_ = false;
    QListWidget* groupList = nullptr;
    QListWidget* contentList = nullptr;
    QLabel* countLabel = nullptr;
    QListWidget* sectorList = nullptr;
    QListWidget* sectorMembers = nullptr;
    QLineEdit* typedBox = nullptr;
    QListWidget* typedMatchList = nullptr;
    QListWidget* filterResults = nullptr;
};

// The window, created on first use; shown modeless.
WatchGroupWindow& watchGroupWindow();
