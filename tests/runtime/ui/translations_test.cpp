// Qt's own dialog buttons read in Traditional Chinese.
#include "runtime/ui/translations.h"
#include "support/application.h"

#include <QAbstractButton>
#include <QMessageBox>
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
