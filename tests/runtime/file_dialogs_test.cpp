/*
 * Checks that the file dialogs answer from the files queued in a ScriptedDialogs object, give an
 * empty string once that queue is empty, and record each box's kind, filter, filter index and
 * initial path.
 */
#include "runtime/dialogs.h"

#include <gtest/gtest.h>

TEST(FileDialogs, ScriptedAnswersAndCancel) {
    rt::ScriptedDialogs d;
    d.files = {QStringLiteral("/tmp/a.txt")};
    const QString filter = QStringLiteral("TXT檔 (*.txt)|*.txt|所有檔案 (*.*)|*.*");
    EXPECT_EQ(rt::GetOpenFileName(QStringLiteral("匯入"), filter, 2, QStringLiteral("/tmp/")), QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(rt::GetSaveFileName(QStringLiteral("存檔"), filter), QString()); // an empty queue cancels
    // The cancelled save is recorded too, after the open, in call order.
    ASSERT_EQ(d.boxes.size(), 2u);
    EXPECT_EQ(d.boxes[0].file, rt::ScriptedDialogs::Box::OpenFile);
    EXPECT_EQ(d.boxes[0].filter, filter);
    EXPECT_EQ(d.boxes[0].filterIndex, 2);
    EXPECT_EQ(d.boxes[0].initialPath, QStringLiteral("/tmp/"));
    EXPECT_EQ(d.boxes[1].file, rt::ScriptedDialogs::Box::SaveFile);
}
