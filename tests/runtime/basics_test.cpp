/*
 * Tests the runtime's basic pieces: reading numbers, rounding and checked conversions, cp950 text
 * and fixed-width fields, and reading outside text in its encoding. It also covers stock codes,
 * ROC dates, text, whole and record files, the scripted dialog seam and the store write guard.
 * Each test builds its own inputs, file tests inside a QTemporaryDir, and checks either the result
 * or the rt::Failure thrown, by its number or its description. Table-driven loops stream the row's
 * input after each expectation, so a failing row names itself.
 */
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "runtime/store_guard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <tuple>

#include "support/disk_limit.h"

namespace {

// Val reads as much of a leading number as it can and gives 0 when there is none, so
// startsWithNumber is what tells " 0" (a real zero) from "abc" (no number). A comma, a bare
// exponent as in "2e", or a non-ASCII digit ends the number; leading zeros as in "0050" are just
// read past.
TEST(Val, LeadingNumber) {
    // The text, what Val reads, and whether the text starts with a number.
    const std::tuple<const char*, double, bool> cases[] = {
        {"5日", 5, true},     {"0.5個月", 0.5, true}, {"", 0, false},       {"abc", 0, false},
        {"  -12.5x", -12.5, true}, {"+3", 3, true},   {".5", 0.5, true},    {"1e3", 1000, true},
        {"1E+2zz", 100, true}, {"2e", 2, true},       {"0050", 50, true},   {"00001", 1, true},
        {"- 5", 0, false},    {"&H10", 16, true},     {"&Hx", 0, false},    {"12,345", 12, true},
        {"inf", 0, false},    {"nan", 0, false},      {"-", 0, false},      {" 0", 0, true},
        {"&Hff", 255, true},
        // Only ASCII digits are figures: an Arabic-Indic one (U+0661) or a
        // full-width one ends the number, in hex as in decimal.
        {"&H\u0661", 0, false}, {"&H1\u0662", 1, true}, {"\u0661\u0662", 0, false}, {"2\uff13", 2, true},
    };
    // Each row checks both readers on the same text: "12,345" gives 12 and true, "- 5" gives 0 and
    // false because a sign must touch its digits.
    for (auto [text, want, number] : cases) {
        EXPECT_DOUBLE_EQ(rt::Val(QString::fromUtf8(text)), want) << text;
        EXPECT_EQ(rt::startsWithNumber(QString::fromUtf8(text)), number) << text;
    }
    // A figure checked and read in one pass: what isNumeric and finiteVal say.
    for (const char* text : {" 2.5 ", "+3", "-0", ".5", "5.", "1e3", "1D2", "2.5x", "&H10", "\t5", "- 5", "",
                             "1e308", "1e309", "-1e400", "1e-400", "0.1", "3.4028235e38", "12345.678"}) {
        const QString t = QString::fromUtf8(text);
        std::optional<double> v;
        ASSERT_EQ(rt::numericValue(t, v), rt::isNumeric(t)) << text;
        if (rt::isNumeric(t)) {
            // Texts past double's range such as 1e309 and -1e400 are listed so that, for a numeric
            // text, whether numericValue yields a value must agree with finiteVal.
            const std::optional<double> want = rt::finiteVal(t);
            ASSERT_EQ(v.has_value(), want.has_value()) << text;
            // memcmp compares the bits, so a -0 from one reader against 0 from the other would
            // fail where == passes; "-0" is in the list for that.
            if (want)
                EXPECT_EQ(std::memcmp(&*v, &*want, sizeof(double)), 0) << text;
        }
    }
    EXPECT_TRUE(rt::isNumeric(QStringLiteral(" 2.5 ")));
    EXPECT_FALSE(rt::isNumeric(QStringLiteral("2.5x")));
    // An empty QString is not numeric even though Val reads it as 0; strictNumber throws rather
    // than fall back to 0.
    EXPECT_FALSE(rt::isNumeric(QString()));
    EXPECT_THROW(rt::strictNumber(QStringLiteral("x")), rt::Failure);
    // Hex beyond 64 bits overflows instead of wrapping round to a small number.
    EXPECT_DOUBLE_EQ(rt::Val(QStringLiteral("&H7FFFFFFFFFFFFFFF")), 9223372036854775807.0);
    // &H7FFFFFFFFFFFFFFF is 2^63-1 and is accepted, while &H8000000000000000 is 2^63, one past it,
    // so the limit is the signed 64-bit range. The 17-digit text would wrap to 5 if cut to 64
    // bits.
    for (const char* text : {"&H10000000000000005", "&H8000000000000000"}) {
        try {
            rt::Val(QString::fromLatin1(text));
            // ADD_FAILURE is not fatal, so the loop still tries the next text.
            ADD_FAILURE() << text;
        } catch (const rt::Failure& e) {
            EXPECT_EQ(e.number(), rt::ErrOverflow) << text;
        }
    }
}

// Ties go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2.
TEST(Rounding, HalfToEvenAndCheckedConversions) {
    EXPECT_EQ(rt::roundHalfEven(2.5), 2);
    EXPECT_EQ(rt::roundHalfEven(3.5), 4);
    EXPECT_EQ(rt::roundHalfEven(-2.5), -2);
    EXPECT_EQ(rt::toInt16(32767.4), 32767);
    // -32768.5 ties to the even -32768 and fits, while 32767.5 ties to 32768, one past Int16's
    // top, and overflows.
    EXPECT_EQ(rt::toInt16(-32768.5), -32768);
    try {
        rt::toInt16(32767.5);
        FAIL();
    } catch (const rt::Failure& e) {
        EXPECT_EQ(e.description(), QStringLiteral("溢位"));
    }
    EXPECT_THROW(rt::toInt32(3e9), rt::Failure);
    EXPECT_EQ(rt::intDiv(7.5, 2), 4);   // 8 \ 2
    // After rounding, the quotient is cut toward zero: -7 / 2 is -3.5, giving -3.
    EXPECT_EQ(rt::intDiv(-7, 2), -3);
    try {
        // The divisor is rounded before dividing, so 0.4 becomes 0 and this is a division by zero.
        rt::intDiv(1, 0.4);
        FAIL();
    } catch (const rt::Failure& e) {
        EXPECT_EQ(e.description(), QStringLiteral("除數為零"));
    }
    EXPECT_THROW(rt::fdiv(1, 0), rt::Failure);
    // 1e300 is far beyond single precision's range, so the single division fails instead of giving
    // infinity.
    EXPECT_THROW(rt::fdivSingle(1e300, 1), rt::Failure);
}

TEST(Cp950, RoundTripAndFixedFields) {
    const QString s = QStringLiteral("台積電€碁");
    const QByteArray b = rt::toCp950(s);
    EXPECT_EQ(b.toHex(), QByteArray("a578bf6eb971a3e1f9d6"));
    EXPECT_EQ(rt::fromCp950(b), s);
    // Length counts cp950 bytes, not characters: one for A, two for 台.
    EXPECT_EQ(rt::cp950Length(QStringLiteral("A台")), 3);
    const std::pair<const char*, const char*> cases[] = {
        {"台積電子", "台積電"}, {"AB台積電", "AB台積"}, {"A台積電", "A台積 "}, {"", "      "}, {"12", "12    "},
    };
    // The field is six cp950 bytes and a two-byte character is never split. "A台積電" is 1+2+2+2 = 7
    // bytes; cutting at 6 would halve 電, so "A台積" (5 bytes) is kept and one blank pads it. Empty
    // text becomes six blanks.
    for (auto [in, want] : cases)
        EXPECT_EQ(rt::fromCp950(rt::fixedField(QString::fromUtf8(in), 6)), QString::fromUtf8(want)) << in;
    EXPECT_EQ(rt::trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(rt::trim(QStringLiteral("\ta ")), QStringLiteral("\ta")); // blanks only
}

// A text from outside read in the encoding it came in: UTF-8 after its
// mark, cp950 when it is cp950 text, UTF-8 bytes that are no cp950 as what
// the text must hold says; bytes in neither have a fault naming them.
TEST(Cp950, OutsideTextIsReadInItsEncoding) {
    const QString name = QStringLiteral("台積電");
    const QByteArray big5 = rt::toCp950(name), utf8 = name.toUtf8(), mark("\xEF\xBB\xBF");
    // cp950 and UTF-8 at once, but the cp950 reading is not sound: ɡ一 in
    // UTF-8, a character, another and a lone 0x80 in cp950.
    const QByteArray both("\xC9\xA1\xE4\xB8\x80");
    const QString bothCp950 = rt::fromCp950(both);
    // The caller's predicate picks between readings; this one accepts the cp950 reading by its
    // first character, so the ambiguous bytes are taken as cp950.
    const auto holdsCp950 = [&](QStringView t) { return t.startsWith(bothCp950.left(1)); };
    // An empty holds states no expectation, utf8 says which decoding was used, and an empty fault
    // means the text was read.
    const struct {
        const char* what;
        QByteArray bytes;
        std::function<bool(QStringView)> holds;
        QString text;
        bool utf8;
        const char* fault;
    } cases[] = {
        {"ASCII", "1101,x\r\n", {}, QStringLiteral("1101,x\r\n"), false, ""},
        {"cp950", big5, {}, name, false, ""},
        {"a user-defined character", big5 + "\xFA\x40", {}, rt::fromCp950(big5 + "\xFA\x40"), false, ""},
        {"UTF-8 after its mark", mark + utf8, {}, name, true, ""},
        {"UTF-8 without a mark", utf8, {}, name, true, ""},
        {"the text must hold", both, holdsCp950, bothCp950, false, ""},
        {"the text held by neither", both, [](QStringView) { return false; }, QString::fromUtf8(both), true, ""},
        {"cp950 after a UTF-8 mark", mark + big5, {}, QString(), false, "標有 UTF-8 的位元組順序記號，內容卻不是 UTF-8 文字"},
        {"UTF-16", QByteArray("\xFF\xFE\x31\x00", 4), {}, QString(), false, "是 UTF-16 文字，不是 Big5（cp950）或 UTF-8"},
        {"neither", big5 + "\x80", {}, QString(), false, "不是 Big5（cp950）或 UTF-8 文字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // When holds refuses every reading, as in the "neither" predicate row, the bytes are still
        // read as UTF-8 with no fault.
        const rt::OutsideText t = rt::readOutsideText(c.bytes, c.holds);
        EXPECT_EQ(t.fault.toStdString(), c.fault);
        EXPECT_EQ(t.utf8, c.utf8);
        // *c.fault is the fault string's first character, so text is only compared on rows
        // expected to succeed.
        if (!*c.fault) {
            EXPECT_EQ(t.text, c.text);
        }
    }
}

// Accepted codes are four to six characters with digits in front. Rejected ones are too short, too
// long, or hold a blank, a path part, leading letters or a line break.
TEST(Codes, FileNameSafe) {
    for (const char* ok : {"2330", "00632R", "0000", "00001", "1101B"})
        EXPECT_TRUE(rt::isValidCode(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"233", "1234567", "23 0", "../1", "ab12", "2330\n", ""})
        EXPECT_FALSE(rt::isValidCode(QString::fromLatin1(bad))) << bad;
}

// The key is ROC year * 10000 + month * 100 + day: 103 * 10000 + 12 * 100 + 1 = 1031201, and ROC
// year 103 plus 1911 is 2014.
TEST(Dates, RocForms) {
    EXPECT_EQ(rt::dateKey(103, 12, 1), 1031201);
    EXPECT_EQ(rt::parseRocDate(QStringLiteral("1031201")), QDate(2014, 12, 1));
    EXPECT_EQ(rt::parseRocDate(QStringLiteral("991231")), QDate(2010, 12, 31));
    // Month 13 and a letter among the digits both give no date.
    EXPECT_FALSE(rt::parseRocDate(QStringLiteral("1031301")));
    EXPECT_FALSE(rt::parseRocDate(QStringLiteral("10312a1")));
    EXPECT_EQ(rt::rocText(QDate(2014, 12, 1)), QStringLiteral("1031201"));
    // Before 2011 the ROC year has two digits and no zero in front.
    EXPECT_EQ(rt::rocText(QDate(2010, 12, 31)), QStringLiteral("991231"));
    EXPECT_EQ(rt::rocText(QDate(1999, 1, 2)), QStringLiteral("880102"));
    // 115 + 1911 = 2026; rocKeyTo8 gives the same day as a Gregorian yyyymmdd number.
    EXPECT_EQ(rt::fromRocKey(1151214), QDate(2026, 12, 14));
    EXPECT_EQ(rt::rocKeyTo8(1031201), 20141201);
    // Weekdays run from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(rt::weekday(QDate(2026, 12, 13)), 1); // Sunday
    EXPECT_EQ(rt::weekday(QDate(2026, 12, 19)), 7); // Saturday
}

TEST(Files, CaseInsensitiveNamesAndTextLines) {
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    QDir().mkpath(root + QStringLiteral("kd"));
    // An existing directory is matched regardless of case ("KD" finds "kd"), while a part with no
    // match on disk, like the file or "KW", is kept as written.
    EXPECT_EQ(rt::resolvePath(root, QStringLiteral("KD/2330.KD")), root + QStringLiteral("kd/2330.KD"));
    EXPECT_EQ(rt::resolvePath(root, QStringLiteral("KW")), root + QStringLiteral("KW"));

    const QString p = root + QStringLiteral("t.txt");
    rt::writeTextLines(p, {QStringLiteral("台積電"), QString(), QStringLiteral("x")});
    // Lines are written in cp950, each ending in CRLF, including empty and last lines.
    EXPECT_EQ(rt::readAll(p), rt::toCp950(QStringLiteral("台積電")) + "\r\n\r\nx\r\n");
    EXPECT_EQ(rt::readTextLines(p), (QStringList{QStringLiteral("台積電"), QString(), QStringLiteral("x")}));
    rt::writeAtomic(p, "a\nb\r\nc");
    // Reading takes LF and CRLF alike, and a last line with no line end still counts.
    EXPECT_EQ(rt::readTextLines(p), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("t.txt")}); // no temp left

}

TEST(Files, FailuresNameTheirFile) {
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    QFile(root + QStringLiteral("locked")).open(QIODevice::WriteOnly);
    QFile::setPermissions(root + QStringLiteral("locked"), QFileDevice::ReadOwner);
    // If the read-only file still opens for writing, this user is not held by permissions and the
    // permission row is skipped.
    const bool root_user = QFile(root + QStringLiteral("locked")).open(QIODevice::WriteOnly);
    struct Case {
        std::function<void()> act;
        QString want;
    } cases[] = {
        {[&] { rt::readAll(root + QStringLiteral("none")); }, QStringLiteral("找不到檔案：") + root + QStringLiteral("none")},
        {[&] { rt::writeAtomic(root + QStringLiteral("no/x"), "a"); },
         QStringLiteral("找不到路徑：") + root + QStringLiteral("no/x")},
        {[&] { rt::RecordFile(root + QStringLiteral("none"), 4, rt::RecordFile::ReadOnly); },
         QStringLiteral("找不到檔案：") + root + QStringLiteral("none")},
        {[&] { rt::RecordFile(root + QStringLiteral("locked"), 4, rt::RecordFile::ReadWrite); },
         root_user ? QString() : QStringLiteral("沒有使用權限：") + root + QStringLiteral("locked")},
        // A name longer than the system takes says so.
        {[&] { rt::writeAtomic(root + QString(300, u'x'), "a"); },
         QStringLiteral("檔名或檔案代碼錯誤（名稱過長）：") + root + QString(300, u'x')},
    };
    for (const Case& c : cases) {
        if (c.want.isEmpty())
            continue; // permissions do not bind this user
        try {
            c.act();
            ADD_FAILURE() << c.want.toStdString();
        } catch (const rt::Failure& e) {
            EXPECT_EQ(e.description(), c.want);
        }
    }
}

TEST(Files, AWriteThatStopsShortIsAFailureWithItsRealCause) {
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    const QString rec = root + QStringLiteral("r.bin");
    const QString text = root + QStringLiteral("t.txt");
    const QString whole = root + QStringLiteral("w.bin");
    rt::writeAtomic(whole, "old");
    {
        // The limit lives in this block only, so the checks after it run with the disk free again.
        DiskLimit limit(1000);
        const QByteArray big(4000, 'x');
        // Each act tries well over the 1000 bytes: 40 records of 100 bytes (the 4000 of big), a
        // 4000-byte whole file, and 100 appended lines of at least 50 bytes each.
        rt::RecordFile f(rec, 100, rt::RecordFile::ReadWriteCreate);
        // 1000 bytes go, the rest does not: not success, and not a stale cause.
        for (const std::function<void()>& act : std::initializer_list<std::function<void()>>{
                 [&] { f.write(1, big.constData(), 40); },
                 [&] { rt::writeAtomic(whole, big); },
                 [&] {
                     for (int i = 0; i < 100; ++i)
                         rt::appendTextLine(text, QString(50, u'y'));
                 },
             }) {
            try {
                act();
                ADD_FAILURE() << "no failure";
            } catch (const rt::Failure& e) {
                // The failure must carry the disk-full number and a description naming a path
                // under root.
                EXPECT_EQ(e.number(), rt::ErrDiskFull);
                EXPECT_TRUE(e.description().startsWith(QStringLiteral("磁碟空間不足：") + root)) << e.description().toStdString();
            }
        }
    }
    // The file replaced as a whole keeps its old content, with no temporary beside it.
    EXPECT_EQ(rt::readAll(whole), QByteArray("old"));
    EXPECT_EQ(QDir(root).entryList({QStringLiteral("*") + QLatin1String(rt::kTempSuffix)}, QDir::Files).size(), 0);
}

// Every kind of temporary the program makes goes, with what a database
// engine kept beside it; nothing else does.
TEST(Files, LeftoverTemporariesAreRemoved) {
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    QDir().mkpath(root + QStringLiteral("Me"));
    // Temporaries are names ending in .lvtmp, and .new- names with 32 hex digits ending in .lvtmp
    // or .tmp, plus the -journal or -wal beside them. A journal beside a kept database, a .new-
    // name without the hex digits, or .lvtmp inside a name all stay.
    const std::pair<const char*, bool> files[] = {
        {"info.orv.lvtmp", true},
        {"Me/新股.me.lvtmp", true},
        {"Me/.new-0123456789abcdef0123456789abcdef.lvtmp", true},
        {"Me/.new-0123456789abcdef0123456789abcdef.lvtmp-journal", true},
        // A new account's file as earlier versions named it.
        {"Me/.new-0123456789abcdef0123456789abcdef.tmp", true},
        {"Me/.new-0123456789abcdef0123456789abcdef.tmp-wal", true},
        {"Me/keep.me", false},
        {"Me/長期.db-journal", false},
        {"Me/.new-notours.tmp", false},
        {"keep.lvtmp.txt", false},
    };
    for (const auto& [name, temporary] : files)
        QFile(root + QString::fromUtf8(name)).open(QIODevice::WriteOnly);
    // The return value counts the files removed: six of the ten.
    EXPECT_EQ(rt::removeLeftoverTemporaries(root), 6);
    for (const auto& [name, temporary] : files)
        EXPECT_EQ(QFile::exists(root + QString::fromUtf8(name)), !temporary) << name;
}

TEST(Files, RecordFile) {
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/r.bin");
    // ReadWrite on a missing file fails; only ReadWriteCreate makes it.
    EXPECT_THROW(rt::RecordFile(p, 4, rt::RecordFile::ReadWrite), rt::Failure);
    rt::RecordFile f(p, 4, rt::RecordFile::ReadWriteCreate);
    EXPECT_EQ(f.count(), 0);
    f.write(3, "abcd");
    // Records are numbered from 1, so record 3 of 4 bytes covers bytes 8 to 11 and the length
    // becomes 12.
    EXPECT_EQ(f.length(), 12);
    char buf[4];
    f.read(3, buf);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("abcd"));
    f.read(9, buf); // past the end reads zeros
    EXPECT_EQ(QByteArray(buf, 4), QByteArray(4, '\0'));
}

TEST(Dialogs, ScriptedSeamRecordsAndAnswers) {
    rt::ScriptedDialogs d;
    d.answers.push_back(rt::vbNo);
    d.inputs.push_back(QStringLiteral("typed"));
    // Queued answers and inputs are used in order; once the queue is empty MsgBox gives vbOK and
    // InputBox an empty text.
    EXPECT_EQ(rt::MsgBox(QStringLiteral("確定？"), rt::vbYesNo + rt::vbQuestion, QStringLiteral("T")), rt::vbNo);
    EXPECT_EQ(rt::MsgBox(QStringLiteral("ok")), rt::vbOK);
    EXPECT_EQ(rt::InputBox(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("d")), QStringLiteral("typed"));
    EXPECT_EQ(rt::InputBox(QStringLiteral("p")), QString());
    // Every call is recorded, InputBox ones too, and the style sum splits back into its buttons
    // and its icon.
    ASSERT_EQ(d.boxes.size(), 4u);
    EXPECT_EQ(d.boxes[0].icon(), rt::vbQuestion);
    EXPECT_EQ(d.boxes[0].buttons(), rt::vbYesNo);
    EXPECT_EQ(d.boxes[0].title, QStringLiteral("T"));
}

TEST(StoreWriteGuard, OneWriterAtATime) {
    rt::StoreWriteGuard a(QStringLiteral("轉檔"));
    EXPECT_TRUE(a.owns());
    {
        rt::StoreWriteGuard b(QStringLiteral("other"));
        // A second guard, under any name, does not own the store while the first holds it, and
        // dropping it leaves the first as holder.
        EXPECT_FALSE(b.owns());
    }
    EXPECT_EQ(rt::StoreWriteGuard::holder(), QStringLiteral("轉檔"));
}

} // namespace
