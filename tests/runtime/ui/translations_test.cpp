// Qt's own dialog buttons read in Traditional Chinese.
#include "runtime/dialogs.h"
#include "runtime/ui/message_boxes.h"
#include "runtime/ui/translations.h"
#include "support/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

TEST(QtTranslations, DialogButtonsReadInTraditionalChinese) {
    lvtest::ensureApplication();
    if (!rt::installQtTranslations())
        GTEST_SKIP() << "Qt's zh_TW translations are not installed";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // "是(&Y)": the word, then its access key.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")));
}

// The real file dialog, as the user sees it: its captions in Traditional
// Chinese, a folder called a folder, file times in the program's form and
// whole in their column.
TEST(QtTranslations, FileDialogSpeaksTraditionalChinese) {
    lvtest::ensureApplication();
    if (!rt::installQtTranslations())
        GTEST_SKIP() << "Qt's zh_TW translations are not installed";
    rt::installMessageBoxes();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("Me"));
    QFile file(dir.filePath(QStringLiteral("Time.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QDateTime written = QFileInfo(file).lastModified();

    QStringList seen; // header, folder type, file time, "look in" caption
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* m = view->model();
        const QModelIndex root = view->rootIndex();
        for (int i = 0; i < 500 && m->rowCount(root) < 2; ++i)
            QTest::qWait(10); // the folder is read in the background
        ASSERT_EQ(m->rowCount(root), 2);
        seen << m->headerData(3, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(root); ++r) {
            const QString name = m->index(r, 0, root).data().toString();
            seen << (name == QStringLiteral("Me") ? m->index(r, 2, root).data().toString()
                                                  : m->index(r, 3, root).data().toString());
        }
        seen << dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
        // The file time and the column's caption stand whole in the column.
        const QString time = written.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        EXPECT_GT(view->columnWidth(3), view->fontMetrics().horizontalAdvance(time) + 4);
        EXPECT_GT(view->columnWidth(3), view->header()->fontMetrics().horizontalAdvance(seen[0]) + 8);
        // Every column is in view without scrolling sideways.
        int columns = 0;
        for (int c = 0; c < view->header()->count(); ++c)
            columns += view->header()->isSectionHidden(c) ? 0 : view->header()->sectionSize(c);
        EXPECT_LE(columns, view->viewport()->width());
        dialog->reject();
    });
    EXPECT_TRUE(rt::GetOpenFileName(QStringLiteral("開啟"), QStringLiteral("所有檔案 (*.*)|*.*"), 1,
                                    dir.path() + u'/')
                    .isEmpty());
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("修改日期"));
    EXPECT_TRUE(seen.contains(QStringLiteral("資料夾"))) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(written.toString(QStringLiteral("yyyy/MM/dd HH:mm")))) << seen.join(u'|').toStdString();
    EXPECT_FALSE(seen[3].contains(QStringLiteral("Look in"))) << seen[3].toStdString();
}
