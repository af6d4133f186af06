#pragma once
// The alert-list window "警示股": the user's alert list with its values and
// presets, and the check of every alert stock against its newest daily bar
// in two grids (every alert stock, and the hits).
#include "overview/alert_check.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QGroupBox;
class AlertGridModel;

class AlertListWindow : public QWidget {
    Q_OBJECT
public:
    explicit AlertListWindow(QWidget* parent = nullptr);
    ~AlertListWindow() override;

    // The stock entry: with Enter (13) looks the stock box's stock up and
    // fills the base values from its newest bar. The chart window's
    // "加入警示股" writes the box and presses Enter here.
    void Combo1_KeyPress(int keyAscii);
    void setStockBoxText(const QString& text);
    QString stockBoxText() const;
    // Empties the stock box and the value boxes.
    void ClearText1();
    // Writes the list to "警示股.csv"; false when it could not be written
    // (reported; the list stays in the window).
    bool WarningSave();
    // The check of every alert line; sets the hit count.
    void WarningCheck();
    // Reads "警示股.csv" again and checks it (after a daily update).
    void reloadAndCheck();

    int hits() const;
    QString hitCountText() const;
    const QStringList& alertLines() const { return lines_; }
    const AlertCheckResult& lastCheck() const { return check_; }

    // The save button; the value boxes (0..5) and the presets (0..23).
    void save();
    void setValueText(int box, const QString& text);
    QString valueText(int box) const;
    void choosePreset(int button);
    // A click and a double-click on line i of the alert list.
    void clickLine(int i);
    void doubleClickLine(int i);
    // A double-click on row r (1-based, 0 the heading) of a grid.
    void doubleClickAllRow(int row);
    void doubleClickHitRow(int row);
    // 0 全畫面, 1 中畫面, 2 小畫面.
    void setSize(int size);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void loadList();
    void showLines();
    void reportShortLines(const std::vector<int>& lines);
    // The number in value box k, or nothing (told) when it overflows.
    std::optional<float> boxValue(int box);

    QLineEdit* stockBox = nullptr;
    QListWidget* stockChoices = nullptr;
    std::array<QLineEdit*, 7> valueBoxes{}; // 6 is the hidden date box
    QListWidget* alertListView = nullptr;
    QLabel* stockCountLabel = nullptr;
    QLabel* hitCountLabel = nullptr;
    QPushButton* saveButton = nullptr;
    QGroupBox* statusFrame = nullptr;
    QTableView* hitsGrid = nullptr;
    QTableView* allGrid = nullptr;
    AlertGridModel* hitsModel = nullptr;
    AlertGridModel* allModel = nullptr;

    QStringList lines_;
    AlertCheckResult check_;
    bool unreadable_ = false; // the file could not be read: never written over
    int width_ = 0;           // twips: the standard width and what the list needs
};

// The window, created (and so checked) on first use.
AlertListWindow& alertListWindow();
bool alertListExists();
// Closes the window when it exists.
void closeAlertList();
// After a daily update: checks anew and shows the list as WARN says (0
// always; 1 only on hits, else closes an open window; 2 never).
void showAlertListAfterUpdate();
// Makes the check follow every daily update and the chart window's
// "加入警示股" reach the window (done once at start-up).
void connectAlertCheck();
