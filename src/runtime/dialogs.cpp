#include "runtime/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace rt {

namespace {
class RealDialogs : public DialogSeam {
public:
    int msgBox(const QString& text, int style, const QString& title) override {
        QMessageBox box;
        box.setWindowTitle(title.isEmpty() ? QString::fromLatin1(kAppTitle) : title);
        box.setText(text);
        switch (style & 0x70) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct B { QMessageBox::StandardButton b; int answer; };
        std::vector<B> bs;
        switch (style & 0x0F) {
        case vbOKCancel: bs = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbAbortRetryIgnore: bs = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}}; break;
        case vbYesNoCancel: bs = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbYesNo: bs = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
        case vbRetryCancel: bs = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
        default: bs = {{QMessageBox::Ok, vbOK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (auto& b : bs)
            all |= b.b;
        box.setStandardButtons(all);
        if ((style & vbDefaultButton2) && bs.size() > 1)
            box.setDefaultButton(bs[1].b);
        int r = box.exec();
        for (auto& b : bs)
            if (r == b.b)
                return b.answer;
        return bs.size() > 1 ? vbCancel : vbOK;
    }
    QString inputBox(const QString& prompt, const QString& title, const QString& deflt) override {
        bool ok = false;
        QString t = QInputDialog::getText(nullptr, title.isEmpty() ? QString::fromLatin1(kAppTitle) : title, prompt,
                                          QLineEdit::Normal, deflt, &ok);
        return ok ? t : QString();
    }
};

RealDialogs gReal;
DialogSeam* gSeam = nullptr;
} // namespace

int MsgBox(const QString& text, int style, const QString& title) {
    return (gSeam ? gSeam : &gReal)->msgBox(text, style, title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& deflt) {
    return (gSeam ? gSeam : &gReal)->inputBox(prompt, title, deflt);
}

DialogSeam* setDialogSeam(DialogSeam* seam) {
    DialogSeam* prev = gSeam;
    gSeam = seam;
    return prev;
}

ScriptedDialogs::ScriptedDialogs() : prev_(setDialogSeam(this)) {}
ScriptedDialogs::~ScriptedDialogs() { setDialogSeam(prev_); }

int ScriptedDialogs::msgBox(const QString& text, int style, const QString& title) {
    boxes.push_back({false, text, title, QString(), style});
    if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    switch (style & 0x0F) {
    case vbOKCancel: return vbOK;
    case vbYesNo:
    case vbYesNoCancel: return vbYes;
    case vbRetryCancel: return vbRetry;
    case vbAbortRetryIgnore: return vbAbort;
    default: return vbOK;
    }
}

QString ScriptedDialogs::inputBox(const QString& prompt, const QString& title, const QString& deflt) {
    boxes.push_back({true, prompt, title, deflt, 0});
    if (!inputs.empty()) {
        QString a = inputs.front();
        inputs.pop_front();
        return a;
    }
    return deflt;
}

QStringList ScriptedDialogs::texts() const {
    QStringList r;
    for (auto& b : boxes)
        r << b.text;
    return r;
}

} // namespace rt
