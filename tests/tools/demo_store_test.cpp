// The demo-store tool as a user runs it: its command line, the folders it
// refuses, and the store it writes (prices on the exchange's steps, each
// sector named once).
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "core/tick.h"
#include "runtime/files.h"
#include "support/store.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun runTool(const QStringList& args, const QString& workDir) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(LUNVARA_DEMO_STORE), args);
    ToolRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// What a command line that writes nothing gives: the exit code, where the
// text goes, and that the working folder stays as it was.
TEST(DemoStoreTool, CommandLinesThatWriteNothing) {
    QTemporaryDir work;
    rt::writeAtomic(work.filePath(QStringLiteral("notes.txt")), "mine");
    QDir().mkpath(work.filePath(QStringLiteral("photos")));
    rt::writeAtomic(work.filePath(QStringLiteral("photos/a.jpg")), "jpeg");
    const struct {
        QStringList args;
        int exitCode;
        const char* out; // the start of standard output, or nullptr for none
        const char* err; // text standard error holds, or nullptr for none
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "usage: lunvara-demo-store FOLDER", nullptr},
        {{QStringLiteral("-h")}, 0, "usage: lunvara-demo-store FOLDER", nullptr},
        {{QStringLiteral("store"), QStringLiteral("--help")}, 0, "usage: lunvara-demo-store FOLDER", nullptr},
        {{}, 2, nullptr, "usage: lunvara-demo-store FOLDER"},
        {{QStringLiteral("--force")}, 2, nullptr, "unknown option --force"},
        {{QStringLiteral("store"), QStringLiteral("-x")}, 2, nullptr, "unknown option -x"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2, nullptr, "usage:"},
        {{QStringLiteral("photos")}, 1, nullptr, "photos is not empty and is not a program folder"},
        {{QStringLiteral(".")}, 1, nullptr, "is not empty and is not a program folder"},
        {{QStringLiteral("notes.txt")}, 1, nullptr, "notes.txt is a file, not a folder"},
    };
    const QStringList before = entries(work.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = runTool(c.args, work.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(c.out ? r.out.startsWith(QString::fromUtf8(c.out)) : r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(c.err ? r.err.contains(QString::fromUtf8(c.err)) : r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(entries(work.path()), before);
        EXPECT_EQ(entries(work.filePath(QStringLiteral("photos"))), QStringList{QStringLiteral("a.jpg")});
    }
}

// A new folder gets the store, and a program folder may be written over;
// the prices stand on the exchange's steps and each sector is named once.
TEST(DemoStoreTool, WritesANewOrAProgramFolder) {
    QTemporaryDir work;
    const QString codes = work.filePath(QStringLiteral("codes.csv"));
    QStringList lines{QStringLiteral("code,name,market,industry,listed")};
    // Industries spread over prefixes as the real list's are: 半導體業 most
    // often under 23, also under 24 and 30, where others lead; 水泥工業
    // again under 41, which then joins the line before it.
    const char* rows[][2] = {{"1101", "水泥工業"}, {"1102", "水泥工業"}, {"2301", "電腦及週邊設備業"},
                             {"2302", "半導體業"}, {"2303", "半導體業"}, {"2304", "電腦及週邊設備業"},
                             {"2305", "半導體業"}, {"2401", "電子零組件業"}, {"2402", "半導體業"},
                             {"2403", "電子零組件業"}, {"3001", "電子零組件業"}, {"3002", "半導體業"},
                             {"3003", "光電業"}, {"3004", "光電業"}, {"4101", "水泥工業"}};
    for (const auto& row : rows)
        lines << QStringLiteral("%1,股%1,上市,%2,2000/01/01").arg(QString::fromLatin1(row[0]), QString::fromUtf8(row[1]));
    rt::writeAtomic(codes, lines.join(u'\n').toUtf8() + '\n');

    // A store cut short before its stock list is a program folder too.
    const QString store = work.filePath(QStringLiteral("demo"));
    QDir().mkpath(store + QStringLiteral("/KD"));
    for (int run = 0; run < 2; ++run) { // then written over
        SCOPED_TRACE(run);
        const ToolRun r = runTool({store, codes}, work.path());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("demo store written to"))) << r.out.toStdString();
    }
    SetPaths(store);
    const QStringList sectors = rt::readTextLines(store + QStringLiteral("/INI/group.ini"));
    EXPECT_EQ(sectors, (QStringList{QStringLiteral("市場-上市"), QStringLiteral("市場-上櫃"), QStringLiteral("11水泥工業"), QStringLiteral("23半導體業"),
                                    QStringLiteral("24電子零組件業"), QStringLiteral("30光電業")}));

    LoadStockList();
    ASSERT_GT(gStockCount, 15);
    int bars = 0;
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = gStockCodes[size_t(i)].trimmed();
        const bool index = code.startsWith(QStringLiteral("000")) && code != QStringLiteral("0050");
        for (int period = 1; period <= 3; ++period)
            for (const BarRecord& b : BarFile(barFilePath(code, period)).readInOrder()) {
                ++bars;
                for (const float p : {+b.Open, +b.High, +b.Low, +b.Close}) {
                    const float want = index ? std::round(p * 100) / 100 : RoundToTick(p);
                    ASSERT_EQ(p, want) << code.toStdString() << " " << period << " " << b.key();
                }
                ASSERT_GE(b.High, std::max(+b.Open, +b.Close)) << code.toStdString() << " " << b.key();
                ASSERT_LE(b.Low, std::min(+b.Open, +b.Close)) << code.toStdString() << " " << b.key();
            }
    }
    EXPECT_GT(bars, 15 * 480);
}

} // namespace
