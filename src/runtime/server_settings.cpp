/*
 * Keeps the Server.ini settings in two process-wide tables, one of built-in defaults and one of
 * values loaded from the file or set in memory, with keys always stored and looked up in capitals.
 * loadServerSettings replaces the loaded table and remembers the folder, which
 * serverSettingsFileName names. serverSetting looks in the loaded values first and then in the
 * defaults, and serverUrl builds addresses from it.
 */
#include "runtime/server_settings.h"
#include "runtime/files.h"

#include <QDir>
#include <QHash>

namespace rt {

namespace {
QHash<QString, QString>& defaults() {
    static QHash<QString, QString> d;
    return d;
}
QHash<QString, QString>& values() {
    static QHash<QString, QString> v;
    return v;
}
QString& loadedFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString serverSettingsFileName() {
    const QString folder = QDir(loadedFolder()).dirName();
    return QDir::toNativeSeparators((folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("Server.ini"));
}

void loadServerSettings(const QString& iniDir) {
    // Only the loaded values are cleared, so registered defaults survive a reload; a missing or
    // unreadable file leaves lookups falling back to them.
    values().clear();
    loadedFolder() = iniDir;
    const QString path = resolvePath(iniDir, QStringLiteral("Server.ini"));
    if (!fileExists(path))
        return;
    QStringList lines;
    try {
        lines = readTextLines(path);
    } catch (...) {
        return;
    }
    for (const QString& l : lines) {
        const qsizetype comma = l.indexOf(u',');
        // A line with no comma (-1) or an empty key (0) is skipped; only the first comma splits,
        // so "A,x,y" gives A the value "x,y", and a later duplicate key replaces the earlier.
        if (comma <= 0)
            continue;
        values().insert(l.left(comma).trimmed().toUpper(), l.mid(comma + 1).trimmed());
    }
}

QString serverSetting(const QString& key) {
    const QString k = key.toUpper();
    auto it = values().constFind(k);
    if (it != values().cend())
        return *it;
    return defaults().value(k);
}

void setServerDefault(const QString& key, const QString& value) { defaults().insert(key.toUpper(), value); }
void setServerSetting(const QString& key, const QString& value) { values().insert(key.toUpper(), value); }

} // namespace rt

namespace rt {
QString serverUrl(const QString& key, const QString& path) {
    QString base = serverSetting(key).trimmed();
    if (base.isEmpty())
        return QString();
    while (base.endsWith(u'/'))
        base.chop(1);
    return path.startsWith(u'/') ? base + path : base + u'/' + path;
}
} // namespace rt
