#include "runtime/dialogs.h"

#include <QtGlobal>

namespace rt {

namespace {
DialogSeam* gDefault = nullptr;
DialogSeam* gSeam = nullptr;

// Without a window layer (a tool, a logic test) nobody can answer: the box is
// logged and declined, so that a question never runs its risky branch unseen.
class HeadlessDialogs : public DialogSeam {
public:
    int msgBox(const QString& text, int style, const QString& title) override {
        qWarning("%s: %s", qUtf8Printable(title.isEmpty() ? QString::fromLatin1(kAppTitle) : title),
                 qUtf8Printable(text));
        switch (style & 0x0F) {
        case vbOKCancel:
        case vbYesNoCancel:
        case vbRetryCancel: return vbCancel;
        case vbYesNo: return vbNo;
        case vbAbortRetryIgnore: return vbAbort;
        default: return vbOK;
        }
    }
    QString inputBox(const QString&, const QString&, const QString&) override { return QString(); }
};
HeadlessDialogs gHeadless;

DialogSeam& seam() { return gSeam ? *gSeam : gDefault ? *gDefault : gHeadless; }
} // namespace

int MsgBox(const QString& text, int style, const QString& title) { return seam().msgBox(text, style, title); }

QString InputBox(const QString& prompt, const QString& title, const QString& deflt) {
    return seam().inputBox(prompt, title, deflt);
}

void setDefaultDialogSeam(DialogSeam* seam) { gDefault = seam; }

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
