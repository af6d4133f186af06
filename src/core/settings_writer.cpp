/*
 * Turns the settings tables held in globals into key-and-values lines and writes them as one file.
 * Each line is a key followed by comma-joined values, and settingLineText strips line breaks from
 * every value. SettingsFileLines fixes the order of the lines, and WriteSettingsFile only hands
 * that list to rt::writeTextLines.
 */
#include "core/settings_writer.h"

#include "core/globals.h"
#include "runtime/files.h"
#include "runtime/format.h"

QString settingLineText(QString text) {
    // The loader ends a line at either character.
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

namespace {

// Builds "KEY,v1,v2,..." and strips only the values, not the key; for example, key "RSI" with 6
// and 12 gives "RSI,6,12".
QString line(const QString& key, std::initializer_list<QString> values) {
    QString s = key;
    for (const QString& v : values)
        s += u',' + settingLineText(v);
    return s;
}

QString n(int v) { return QString::number(v); }
QString f(float v) { return rt::SingleText(v); }

} // namespace

// The order is five single lines, then SORT and MAC, then thirteen indicator lines for each of
// three sets: 5 + 2 + 3 × 13 = 46 lines.
QStringList SettingsFileLines(const QString& playText) {
    QStringList out;
    out << line(QStringLiteral("HOME"), {gHome}) << line(QStringLiteral("WARN"), {n(gWarn)}) << line(QStringLiteral("UPDATE"), {n(gUpdate)})
        << line(QStringLiteral("KODI"), {n(gKodi)}) << line(QStringLiteral("PLAY"), {playText});
    QString sort = QStringLiteral("SORT");
    // Writes entries 1..19 of the first panel-order row; entry 0 is not written.
    for (int i = 1; i <= 19; ++i)
        sort += u',' + n(gPanelOrder[0][i]);
    QString mac = QStringLiteral("MAC");
    // Only the low 24 bits of each colour are written, so every value lies in 0..16777215.
    for (int i = 0; i < 10; ++i)
        mac += u',' + QString::number(qint64(gMAColors[i] & 0xFFFFFF));
    out << sort << mac;
    for (int p = 1; p <= 3; ++p) {
        // Set 1 uses the bare keys ("MA"), while sets 2 and 3 append their number ("MA2", "MA3").
        const QString suffix = p == 1 ? QString() : QString::number(p);
        auto key = [&](const char* k) { return QString::fromLatin1(k) + suffix; };
        const int16_t* ma = gMAPeriods[p];
        const int16_t* osc = gOscPeriods[p];
        const int16_t* macd = gMacdPeriods[p];
        const int16_t* mom = gMomPeriods[p];
        out << line(key("MA"), {n(ma[0]), n(ma[1]), n(ma[2]), n(ma[3]), n(ma[4]), n(ma[5])})
            << line(key("MAQ"), {n(ma[6]), n(ma[7]), n(ma[8]), n(ma[9])})
            << line(key("RSI"), {n(osc[0]), n(osc[1])}) << line(key("KD"), {n(osc[2]), n(osc[5])})
            << line(key("BIAS"), {n(osc[3]), n(osc[4])})
            << line(key("MACD"), {n(macd[0]), n(macd[1]), n(macd[2])})
            << line(key("WILM"), {n(macd[3]), n(macd[4]), n(macd[5])})
            << line(key("MTM"), {n(mom[0]), n(mom[1])}) << line(key("OSC"), {n(mom[2]), n(mom[3])})
            << line(key("DMI"), {n(mom[4])}) << line(key("VR"), {n(mom[5]), n(mom[6])})
            << line(key("SAR"), {f(gSarParams[p][0]), f(gSarParams[p][1]), f(gSarParams[p][2])})
            << line(key("BOLL"), {f(gBollParams[p][0]), f(gBollParams[p][1])});
    }
    return out;
}

void WriteSettingsFile(const QString& path, const QString& playText) {
    rt::writeTextLines(path, SettingsFileLines(playText));
}
