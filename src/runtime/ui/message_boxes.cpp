#include "runtime/ui/message_boxes.h"
#include "runtime/dialogs.h"
#include "runtime/ui/layout.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>
#include <vector>

namespace rt {

namespace {

// The file list of the file dialog in the program's language: the toolkit
// writes the dates in the system's locale and has no Chinese name for a
// folder.
class ProgramLanguageFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QString::fromLatin1(kFileDialogDateFormat));
            if (index.column() == 2 && files->isDir(source))
                return QStringLiteral("資料夾");
        }
        return QIdentityProxyModel::data(index, role);
    }
};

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
    QString fileDialog(bool save, const QString& title, const QString& filter, int filterIndex,
                       const QString& initialPath, int* chosenFilter) override {
        // "desc|pattern|desc|pattern" becomes Qt's "desc (pattern);;desc (pattern)".
        // The toolkit takes the patterns from the parentheses that end a
        // filter: a description that names its pattern elsewhere ("GIF 格式
        // (*.gif)  -->  較慢") gets them added, and is shown as written
        // (a description without one shows its pattern, as it always has).
        const QStringList parts = filter.split(u'|');
        QStringList qtFilters, shownFilters;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            const QString patterns = QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
            const QString shown = parts[i].contains(u'(') ? parts[i] : parts[i] + patterns;
            qtFilters << shown + patterns;
            shownFilters << shown.simplified();
        }
        QString selected = filterIndex >= 1 && filterIndex <= qtFilters.size() ? qtFilters[filterIndex - 1] : QString();
        const QString caption = title.isEmpty() ? QString::fromLatin1(kAppTitle) : title;
        // The toolkit's own dialog, not the desktop's, so that it speaks the
        // program's language whatever the desktop's is.
        QFileDialog d(nullptr, caption, initialPath, qtFilters.join(QStringLiteral(";;")));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setOption(QFileDialog::HideNameFilterDetails); // the added patterns
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        d.setProxyModel(new ProgramLanguageFileList(&d));
        // The toolkit sizes the date column for its own shorter form: the
        // program's dates stand whole.
        if (auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            const QString widest = QLocale().toString(QDateTime(QDate(2088, 8, 28), QTime(20, 28)),
                                                      QString::fromLatin1(kFileDialogDateFormat));
            const int need = std::max(view->fontMetrics().horizontalAdvance(widest) + 16,
                                      view->header()->fontMetrics().horizontalAdvance(
                                          d.proxyModel()->headerData(3, Qt::Horizontal).toString()) + 24);
            if (view->header()->sectionSize(3) < need)
                view->header()->resizeSection(3, need);
            // And, once shown and laid out, wide enough to show every column
            // without scrolling sideways, beside the upright scroll bar a
            // long folder shows.
            QTimer::singleShot(0, &d, [&d, view] {
                int columns = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 4;
                for (int c = 0; c < view->header()->count(); ++c)
                    if (!view->header()->isSectionHidden(c))
                        columns += view->header()->sectionSize(c);
                const int extra = columns - view->viewport()->width();
                if (extra <= 0)
                    return;
                int wanted = d.width() + extra;
                if (const QScreen* scr = d.screen())
                    wanted = std::min(wanted, scr->availableGeometry().width() - frameAllowance().width());
                d.resize(std::max(d.width(), wanted), d.height());
            });
        }
        if (!selected.isEmpty())
            d.selectNameFilter(selected);
        // The toolkit names file types in the default locale's language. It
        // is Traditional Chinese only while the dialog is open: made the
        // program's default, it would also change how lists sort their names.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
        const int answer = d.exec();
        QLocale::setDefault(before);
        QString path;
        if (answer == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
            path = d.selectedFiles().constFirst();
            selected = d.selectedNameFilter();
        }
        // The dialog names the chosen filter as it shows it (blanks run
        // together), or whole.
        if (chosenFilter)
            *chosenFilter = int(qtFilters.contains(selected) ? qtFilters.indexOf(selected)
                                                             : shownFilters.indexOf(selected.simplified())) + 1;
        return path;
    }
    uint32_t colorDialog(uint32_t initial) override {
        const QColor c = QColorDialog::getColor(QColor(int(initial & 0xFF), int(initial >> 8 & 0xFF), int(initial >> 16 & 0xFF)));
        if (!c.isValid())
            return 0;
        return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    }
    QString printerDialog() override {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    }
};
} // namespace

DialogSeam& toolkitDialogs() {
    static RealDialogs real;
    return real;
}

void installMessageBoxes() { setDefaultDialogSeam(&toolkitDialogs()); }

} // namespace rt
