#pragma once
// "我的網頁工具列": the editor of the user's link buttons ("MyWeb.ini").
#include "core/globals.h"

#include <QString>
#include <QWidget>
#include <array>

class QLabel;
class QListWidget;
class QPushButton;

// How the editor's save takes one line of "MyWeb.ini".
struct MyWebLine {
    enum Result { Applied, NumberOutOfRange, BadFormat } result = BadFormat;
    int number = 0;
    MyWebButton button;
    QString url;
};
MyWebLine parseMyWebLine(const QString& line);

// The question before a line is deleted: the line up to the first comma from
// its ninth character on (the whole line without one), then the question.
QString myWebDeleteQuestion(const QString& line);

class LinkButtonEditor : public QWidget {
public:
    explicit LinkButtonEditor(QWidget* parent = nullptr);

    // The file: "MyWeb.ini" in the INI folder.
    static QString path();

    // Lists the file's lines (the sample line when it has none).
    void Form_Load();
    void Command1_Click(int index);
    // Writes the list as the file and applies it to the buttons.
    void save();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QListWidget* lineList = nullptr; // "List1": the lines of the file
    std::array<QLabel*, 4> helpLabels{}; // "Label1_0".."Label1_3"
    // 0 "離開", 1 "記事本編輯", 2 "重新載入", 3 "立即套用" (hidden), 4 "修 改", 5 "刪 除"
    std::array<QPushButton*, 6> buttons{}; // "Command1_0".."Command1_5"

    void loadList();
    bool hasSelection();
};

// Shows the editor, created (and so loaded from the file) when it is not open.
void showLinkButtonEditor();
// The open editor, else nullptr.
LinkButtonEditor* linkButtonEditor();
