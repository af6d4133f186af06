// The one cleaner of names that become file names: every caller (notes,
// condition sets, screening logs, watch groups, accounts) takes the same
// name for the same text.
#include "core/file_names.h"

#include <gtest/gtest.h>

TEST(FileNames, TheCleanerKeepsEveryNameInsideItsFolder) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"2330台積電", "2330台積電"},
        {"KD低檔向上", "KD低檔向上"},
        // Characters no file name takes go, wherever they stand.
        {"../../etc/passwd", "etcpasswd"},
        {"a:b*c?d\"e<f>g|h\\i/j", "abcdefghij"},
        {"x\ty\nz\x7f", "xyz"},
        // Blanks and dots leave both ends together, however they alternate:
        // nothing is left to hide the file or name a folder.
        {". .x", "x"},
        {" . x. . ", "x"},
        {".hidden", "hidden"},
        {" x ", "x"},
        {"\xe3\x80\x80觀察股\xe3\x80\x80", "觀察股"}, // ideographic blanks
        {"a . b", "a . b"},                         // inside, they stay
        {".", ""},
        {"..", ""},
        {"   ", ""},
        {"/ : *", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Cut to the limit, and what the cut leaves at the end cleaned again.
    EXPECT_EQ(cleanFileName(QString(500, u'股')), QString(kMaxFileNameLength, u'股'));
    EXPECT_EQ(cleanFileName(QString(79, u'x') + QStringLiteral(" .yz")), QString(79, u'x'));
    EXPECT_EQ(cleanFileName(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // Never half of a character beyond the basic plane.
    const QString wide = QString(kMaxFileNameLength - 1, u'x') + QString::fromUtf8("\xf0\xa0\x80\x80");
    EXPECT_EQ(cleanFileName(wide), QString(kMaxFileNameLength - 1, u'x'));
}

// A name refused for a file says its own reason: the first thing the cleaner
// would change, and nothing else.
TEST(FileNames, ARefusedNameSaysItsOwnReason) {
    using P = FileNameProblem;
    const std::pair<QString, P> cases[] = {
        {"KD低檔向上", P::None},
        {QString(kMaxFileNameLength, u'股'), P::None},
        {"a . b", P::None},
        {"", P::Empty},
        {"a/b", P::BadCharacter},
        {"x\ty", P::BadCharacter},
        {QString(81, u'x') + "/", P::BadCharacter}, // a character no file takes, however long
        {QString(kMaxFileNameLength + 1, u'x'), P::TooLong},
        {QString(300, u'股'), P::TooLong},
        {".x", P::LeadingDot},
        {". .x", P::LeadingDot},
        {"x.", P::TrailingDot},
        {" x", P::OuterBlank},
        {"x\u3000", P::OuterBlank},
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(fileNameProblem(name), problem);
        EXPECT_EQ(problem == P::None, !name.isEmpty() && cleanFileName(name) == name);
    }
    EXPECT_EQ(fileNameRule(P::TooLong), QStringLiteral("最多 80 個字，請縮短"));
    EXPECT_EQ(fileNameRule(P::TrailingDot), QStringLiteral("不可以「.」結尾"));
}

// Names that differ only in letter case are one list: the one of its very
// name first, else the one in another case.
TEST(FileNames, ListNamesAreOneWhateverTheirCase) {
    const QStringList names{"ABC", "abc", "Kd", "觀察股"};
    EXPECT_EQ(listNameIn("abc", names), "abc");
    EXPECT_EQ(listNameIn("Abc", names), "ABC");
    EXPECT_EQ(listNameIn("KD", names), "Kd");
    EXPECT_EQ(listNameIn("觀察股", names), "觀察股");
    EXPECT_EQ(listNameIn("x", names), "");
}
