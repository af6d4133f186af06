/*
 * Routes every message, input, file, colour and printer box through one DialogSeam chosen at call
 * time: an installed seam first, else the default set by the window layer, else a built-in
 * headless seam that logs and declines. ScriptedDialogs installs itself when constructed and
 * restores the previous seam when destroyed, so scripted instances nest and must be destroyed in
 * reverse order of creation. It records each box in boxes and answers from queues kept separately
 * for each kind of box.
 */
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
        // Only the low four bits pick the buttons; icon and default-button bits are masked off, so
        // vbYesNo | vbQuestion = 36 still answers vbNo.
        switch (style & 0x0F) {
        case vbOKCancel:
        case vbYesNoCancel:
        case vbRetryCancel: return vbCancel;
        case vbYesNo: return vbNo;
        case vbAbortRetryIgnore: return vbAbort;
        default: return vbOK;
        }
    }
    // Headless input and file dialogs answer empty, the value the seam's contract treats as
    // cancelled.
    QString inputBox(const QString&, const QString&, const QString&) override { return QString(); }
    QString fileDialog(bool, const QString&, const QString&, int, const QString&, int*) override { return QString(); }
};
HeadlessDialogs gHeadless;

DialogSeam& seam() { return gSeam ? *gSeam : gDefault ? *gDefault : gHeadless; }
} // namespace

int MsgBox(const QString& text, int style, const QString& title) { return seam().msgBox(text, style, title); }

QString InputBox(const QString& prompt, const QString& title, const QString& deflt) {
    return seam().inputBox(prompt, title, deflt);
}

QString GetOpenFileName(const QString& title, const QString& filter, int filterIndex, const QString& initialPath) {
    return seam().fileDialog(false, title, filter, filterIndex, initialPath);
}

QString GetSaveFileName(const QString& title, const QString& filter, int filterIndex, const QString& initialPath,
                        int* chosenFilter) {
    return seam().fileDialog(true, title, filter, filterIndex, initialPath, chosenFilter);
}

uint32_t ChooseColor(uint32_t initial) { return seam().colorDialog(initial); }

QString ChoosePrinter() { return seam().printerDialog(); }

void setDefaultDialogSeam(DialogSeam* seam) { gDefault = seam; }

DialogSeam* setDialogSeam(DialogSeam* seam) {
    DialogSeam* prev = gSeam;
    gSeam = seam;
    return prev;
}

// prev_ is initialised from setDialogSeam(this), so the object is already the active seam when its
// body runs.
ScriptedDialogs::ScriptedDialogs() : prev_(setDialogSeam(this)) {}
ScriptedDialogs::~ScriptedDialogs() { setDialogSeam(prev_); }

int ScriptedDialogs::msgBox(const QString& text, int style, const QString& title) {
    Box b;
    b.text = text;
    b.title = title;
    b.style = style;
    boxes.push_back(b);
    if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    // With the queue empty, the first button answers: vbYesNoCancel gives vbYes and vbRetryCancel
    // gives vbRetry.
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
    Box b;
    b.input = true;
    b.text = prompt;
    b.title = title;
    b.deflt = deflt;
    boxes.push_back(b);
    if (!inputs.empty()) {
        QString a = inputs.front();
        inputs.pop_front();
        return a;
    }
    // With no queued input, the default text comes back, as if the user accepted it unchanged.
    return deflt;
}

QString ScriptedDialogs::fileDialog(bool save, const QString& title, const QString& filter, int filterIndex,
                                    const QString& initialPath, int* chosenFilter) {
    Box b;
    b.file = save ? Box::SaveFile : Box::OpenFile;
    b.text = title;
    b.filter = filter;
    b.initialPath = initialPath;
    b.filterIndex = filterIndex;
    boxes.push_back(b);
    // This is set before the queue check, so a cancelled dialog still reports the proposed
    // filterIndex.
    if (chosenFilter)
        *chosenFilter = filterIndex;
    if (files.empty())
        return QString();
    QString a = files.front();
    files.pop_front();
    // Patterns sit at odd indices. With filter "Text|*.txt;*.log|All|*.*" and path "x.LOG", ext is
    // ".log" and parts[1] split on ';' contains "*.log", so *chosenFilter = (1 + 1) / 2 = 1. A
    // path without '.' keeps filterIndex.
    if (chosenFilter) {
        const QStringList parts = filter.split(u'|');
        const int dot = int(a.lastIndexOf(u'.'));
        const QString ext = dot >= 0 ? a.mid(dot).toLower() : QString();
        for (int i = 1; i < int(parts.size()) && !ext.isEmpty(); i += 2)
            if (parts[i].toLower().split(u';').contains(u'*' + ext)) {
                *chosenFilter = (i + 1) / 2;
                break;
            }
    }
    return a;
}

uint32_t ScriptedDialogs::colorDialog(uint32_t initial) {
    Box b;
    b.file = Box::ColorPick;
    b.deflt = QString::number(initial);
    boxes.push_back(b);
    // An empty queue gives 0, the same value that means cancelled, as a queued 0 does.
    if (colors.empty())
        return 0;
    const uint32_t c = colors.front();
    colors.pop_front();
    return c;
}

QString ScriptedDialogs::printerDialog() {
    Box b;
    b.file = Box::PrinterPick;
    boxes.push_back(b);
    if (printers.empty())
        return QString();
    QString a = printers.front();
    printers.pop_front();
    return a;
}

// Gives the text of each recorded box in order; for file dialogs that text is the title.
QStringList ScriptedDialogs::texts() const {
    QStringList r;
    for (auto& b : boxes)
        r << b.text;
    return r;
}

} // namespace rt
