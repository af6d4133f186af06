#include "core/file_names.h"

#include <algorithm>

QString cleanFileName(const QString& name, int maxLength) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && !QStringView(u"\\/:*?\"<>|").contains(c))
            out += c;
    auto outer = [](QChar c) { return c == u'.' || c.isSpace(); };
    qsizetype first = 0;
    while (first < out.size() && outer(out[first]))
        ++first;
    out = out.mid(first, std::max(0, maxLength));
    // A cut never leaves half of a character that takes two code units.
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    while (!out.isEmpty() && outer(out.back()))
        out.chop(1);
    return out;
}
