/*
 * Builds, reads and writes plain-text stock lists whose lines begin with a six-character code
 * field, and keeps two derived files current. Market groups are rebuilt from the in-memory stock
 * table when their file is missing or too old. The sector list is fetched over HTTP only when
 * stale, checked by acceptableSectorList, and then stored byte for byte. SectorMembers turns a
 * line of that list into stock-table indexes by comparing padded codes with the two-digit prefixes
 * of that line and the next, which relies on the table being in code order.
 */
#include "core/stock_list_file.h"

#include "core/globals.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

// The code is trimmed before padding and the name after it, so code "2330 " and name "AB  " give
// "2330  AB".
QString stockListLine(const QString& code, const QString& name) {
    return rt::padRight(rt::rtrim(code), 6) + rt::rtrim(name);
}

QString stockListLine(int index) { return stockListLine(gStockCodes[size_t(index)], gStockNames[size_t(index)]); }

QString stockTableEntry(int index) { return rt::padRight(gStockCodes[size_t(index)], 6) + gStockNames[size_t(index)]; }

QString stockListCode(const QString& line) { return rt::rtrim(line.left(6)); }

bool lineHoldsStock(const QString& line) { return line.size() >= kMinStockLine; }

QStringList readStockListFile(const QString& path) { return rt::readTextLines(path); }

StockListRead readStockListEntries(const QString& path) {
    StockListRead r;
    const QStringList lines = readStockListFile(path);
    // Numbers in shortLines are 1-based, and empty lines are neither entries nor reported.
    for (int i = 0; i < lines.size(); ++i) {
        if (lineHoldsStock(lines[i]))
            r.entries << lines[i];
        else if (!lines[i].isEmpty())
            r.shortLines.push_back(i + 1);
    }
    return r;
}

void writeStockListFile(const QString& path, const QStringList& lines) {
    QStringList out;
    // A line is dropped only when it equals the one just written, compared after trimming, so
    // duplicates further apart stay.
    for (const QString& l : lines) {
        const QString t = rt::rtrim(l);
        if (out.isEmpty() || out.back() != t)
            out << t;
    }
    if (out.isEmpty())
        out << QString();
    rt::writeTextLines(path, out);
}

bool listTextLess(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

int insertSorted(QStringList& list, const QString& text) {
    // upper_bound needs the list already sorted by listTextLess and returns the place after any
    // case-insensitively equal texts; for example, inserting "ab" into {"AB","c"} gives position
    // 1.
    const auto it = std::upper_bound(list.begin(), list.end(), text, listTextLess);
    const int pos = int(it - list.begin());
    list.insert(pos, text);
    return pos;
}

QString marketGroupName(int market) { return QStringLiteral("市場-") + gMarketNames[market]; }

QStringList marketGroupLines(int market) {
    QStringList lines;
    for (int i = 1; i <= gStockCount; ++i)
        if (gStockMarkets[size_t(i)] == market)
            lines << stockListLine(i);
    return lines;
}

// Counts calendar days in local time, so a file changed at 23:59 is one day old at 00:01 the next
// day.
int fileAgeDays(const QDateTime& modified, const QDateTime& now) {
    return int(modified.toLocalTime().date().daysTo(now.toLocalTime().date()));
}

namespace {

bool staleFile(const QString& path, const QDateTime& now, int maxAge) {
    const QFileInfo fi(path);
    // A missing file counts as stale whatever maxAge is.
    return !fi.exists() || fileAgeDays(fi.lastModified(), now) > maxAge;
}

} // namespace

void RefreshMarketGroups(const QString& meDir, const QDateTime& now) {
    for (int market = 1; market <= 3; ++market) {
        const QString path = rt::resolvePath(meDir, marketGroupName(market) + QStringLiteral(".me"));
        if (!staleFile(path, now, kMarketGroupMaxAge))
            continue;
        // A market without stocks is an empty file, not the one empty line
        // of an emptied watch group.
        const QStringList lines = marketGroupLines(market);
        if (lines.isEmpty())
            rt::writeAtomic(path, QByteArray());
        else
            rt::writeTextLines(path, lines);
    }
}

bool sectorListStale(const QString& path, const QDateTime& now) { return staleFile(path, now, kSectorListMaxAge); }

int sectorLineMarket(const QString& line) {
    if (!line.startsWith(QStringLiteral("市場")))
        return 0;
    if (line.endsWith(QStringLiteral("上市")))
        return 1;
    if (line.endsWith(QStringLiteral("上櫃")))
        return 2;
    return 3;
}

bool isSectorLine(const QString& line) { return line.size() >= 2 && line[0].isDigit() && line[1].isDigit(); }

std::vector<int> SectorMembers(const QStringList& lines, int pos) {
    std::vector<int> out;
    if (pos < 0 || pos >= lines.size())
        return out;
    const QString& line = lines[pos];
    if (const int market = sectorLineMarket(line)) {
        for (int i = 1; i <= gStockCount; ++i)
            if (gStockMarkets[size_t(i)] == market)
                out.push_back(i);
        return out;
    }
    // Members are codes that sort above the prefix; raising "00" to "001" keeps codes starting
    // "000" out.
    QString p = line.left(2);
    if (p == QStringLiteral("00"))
        p = QStringLiteral("001");
    // Example: a line "11..." followed by "12..." gives p "11" and q "12"; "1101  " sorts above
    // "11" and is kept, while "1201  " sorts above "12" and ends the scan. The last line uses
    // "99999" as its upper bound.
    const QString q = pos + 1 < lines.size() ? lines[pos + 1].left(2) : QStringLiteral("99999");
    // Ordinal comparison of the blank-padded codes; the table is in code
    // order, so the members are one run.
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = rt::padRight(gStockCodes[size_t(i)], 6);
        if (code.compare(q) > 0)
            break;
        if (code.compare(p) > 0)
            out.push_back(i);
    }
    return out;
}

bool acceptableSectorList(const QByteArray& body, std::vector<int>* oddLines) {
    // Only the first 512 bytes, trimmed and lower-cased, are checked for an HTML page.
    const QByteArray head = body.left(512).trimmed().toLower();
    if (head.startsWith("<!doctype") || head.startsWith("<html") || head.contains("<html") || head.contains("<body"))
        return false;
    const QString text = rt::fromCp950(body);
    // Lines split on CR LF, a lone CR or a lone LF.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    bool sector = false;
    // One sector line anywhere is enough to accept the body; blank lines and market lines are
    // never reported, and odd lines are collected only when a vector is given.
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        if (isSectorLine(l))
            sector = true;
        else if (!l.trimmed().isEmpty() && !sectorLineMarket(l) && oddLines)
            oddLines->push_back(i + 1);
    }
    return sector;
}

rt::HttpOptions sectorListHttpOptions() {
    rt::HttpOptions o = rt::defaultHttpOptions();
    o.connectTimeoutSec = 5;
    o.totalTimeoutSec = 15;
    return o;
}

SectorListRefresh RefreshSectorList(const QString& path, const QString& url, const QDateTime& now) {
    SectorListRefresh r;
    // A fresh file gives the default result: nothing fetched and no problem.
    if (!sectorListStale(path, now))
        return r;
    const QString failed = QStringLiteral("group.ini 下載失敗：");
    if (url.isEmpty()) {
        // Without a server the list at hand is the one to use: only a
        // missing list is worth a word at every opening.
        if (!rt::fileExists(path))
            r.problem = QStringLiteral("尚未設定資料伺服器，無法下載 group.ini！   請在 INI 資料夾的 Server.ini 設定：DATAHOST");
        return r;
    }
    const rt::HttpResult h = rt::httpGet(url, sectorListHttpOptions());
    // A failed transfer, such as a timeout or no connection, reports the transport error; a
    // completed transfer with a non-2xx status reports its code.
    if (!h.transferred) {
        r.problem = failed + h.error;
        return r;
    }
    if (!h.ok()) {
        r.problem = failed + QStringLiteral("HTTP ") + QString::number(h.status);
        return r;
    }
    std::vector<int> odd;
    if (!acceptableSectorList(h.body, &odd)) {
        r.problem = failed + QStringLiteral("伺服器傳回的不是類股清單。   ");
        return r;
    }
    // A write failure becomes the result's problem instead of escaping to the caller.
    try {
        rt::writeAtomic(path, h.body);
    } catch (const rt::Failure& e) {
        r.problem = path + QStringLiteral(" 無法寫入：") + e.description();
        return r;
    }
    r.fetched = true;
    r.oddLines = std::move(odd);
    return r;
}
