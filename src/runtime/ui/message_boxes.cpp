#include "runtime/ui/message_boxes.h"
#include "runtime/dialogs.h"

#include <QInputDialog>
#include <QMessageBox>
#include <vector>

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
} // namespace

void installMessageBoxes() {
    static RealDialogs real;
    setDefaultDialogSeam(&real);
}

} // namespace rt
