/*
 * Keeps the condition list file up to date and turns it into editable lines. openConditionList
 * drives the sequence: it calls fetchConditionList when the file is short or absent, then deletes
 * a file too short to be a list, then calls loadConditionList on whatever file remains. pickLine
 * splits a picked line into label and value for the editor. writeBackValue later finds the target
 * line again by the slot number lineSlot reads from the label. jumpLines supplies the targets of
 * the jump buttons.
 */
#include "screening/condition_list.h"

#include "core/globals.h"
#include "core/paths.h"
#include "runtime/files.h"
#include "runtime/server_settings.h"
#include "screening/condition_table.h"

#include <QFile>
#include <algorithm>

namespace screening {

namespace {
// Only the first occurrence of this full-width colon counts in pickLine; any later ones stay
// inside the value.
const QChar kColon(0xFF1A);
}

QString conditionListPath() { return iniFile(QString::fromLatin1(kConditionListName)); }

QString conditionListUrl() {
    return rt::serverUrl(QStringLiteral("DATAHOST"), QStringLiteral("dl/") + QString::fromLatin1(kConditionListName));
}

bool acceptableConditionList(const QByteArray& body) {
    // Both size bounds are strict: 3,000 bytes passes and 2,999 fails; 1,048,575 passes and
    // 1,048,576 fails.
    return body.size() > kShortListAtMost && body.size() < kLargestList && body.startsWith("001");
}

ListFetch fetchConditionList(const QString& path, const QString& url, const rt::HttpOptions& opt) {
    ListFetch f;
    // The checks run in this order: no address, no transfer, then a bad status or body. Each one
    // returns with stored false before anything is written.
    if (url.isEmpty()) {
        f.problem = QStringLiteral("尚未設定資料伺服器，無法下載 Find60.ini！   請在 INI 資料夾的 Server.ini 設定：DATAHOST");
        return f;
    }
    const rt::HttpResult r = rt::httpGet(url, opt);
    if (!r.transferred) {
        f.problem = QStringLiteral("下載 Find60.ini 失敗：") + r.error;
        return f;
    }
    if (!r.ok() || !acceptableConditionList(r.body)) {
        f.problem = QStringLiteral("伺服器傳回的 Find60.ini 不是條件檔 (HTTP %1，%2 位元組)").arg(r.status).arg(r.body.size());
        return f;
    }
    rt::writeAtomic(path, r.body);
    f.stored = true;
    return f;
}

ListOpen openConditionList(const QString& path, const QString& url, const rt::HttpOptions& opt) {
    ListOpen o;
    // Any length up to 3,399 bytes triggers a fetch, a negative length included.
    if (rt::fileLength(path) <= kRefetchAtMost) {
        const ListFetch f = fetchConditionList(path, url, opt);
        if (!f.stored)
            o.fetchProblem = f.problem;
    }
    // The length is read again because the fetch may have replaced the file. A failed refetch of a
    // 3,200-byte file keeps it, while a 2,500-byte file is removed here.
    const qint64 len = rt::fileLength(path);
    if (len >= 0 && len <= kShortListAtMost)
        QFile::remove(path);
    if (rt::fileExists(path)) {
        o.lines = loadConditionList(path);
        // found can be true with no lines when every line is shorter than six characters.
        o.found = true;
    }
    return o;
}

QStringList loadConditionList(const QString& path) {
    QStringList out;
    for (const QString& line : rt::readTextLines(path))
        if (line.size() >= 6)
            out << line;
    return out;
}

void writeConditionList(const QString& path, const QStringList& lines) { rt::writeTextLines(path, lines); }

PickedLine pickLine(const QString& line) {
    PickedLine p;
    const int colon = line.indexOf(kColon);
    if (colon < 0) {
        p.label = line;
        return p;
    }
    // The label keeps the colon itself. For example, "005 X：  12 " gives label "005 X：" and value
    // "12".
    p.label = line.left(colon + 1);
    p.value = line.mid(colon + 1).trimmed();
    p.hasValue = true;
    return p;
}

bool writeBackValue(QStringList& lines, const QString& label, const QString& value) {
    const int slot = lineSlot(label);
    if (slot < 1)
        return false;
    // Only the first line carrying the slot is rewritten; a later line with the same number is
    // left as it was.
    for (QString& line : lines)
        if (lineSlot(line) == slot) {
            line = label + QLatin1Char(' ') + value.trimmed();
            return true;
        }
    return false;
}

std::optional<std::array<int, 4>> jumpLines(int count) {
    if (count < 1)
        return std::nullopt;
    // Each target is clamped into 1..count. For count 100 the result is {1, 25, 50, 59}; for count
    // 10 it is {1, 2, 5, 1}, since 10 - 41 clamps to 1.
    const auto line = [count](int n) { return std::clamp(n, 1, count); };
    return std::array<int, 4>{1, line(count / 4), line(count / 2), line(count - 41)};
}

} // namespace screening
