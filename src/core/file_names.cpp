/*
 * Turns typed names into file names and, for windows that refuse rather than clean, reports the
 * first rule a name breaks and its wording; list names are matched among others ignoring case.
 */
#include "core/file_names.h"

#include <algorithm>

namespace {
// The cleaner and the checker share this test: control characters and the path and wildcard marks.
bool forbidden(QChar c) { return c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c); }
bool outer(QChar c) { return c == u'.' || c.isSpace(); }
} // namespace

QString cleanFileName(const QString& name, int maxLength) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (!forbidden(c))
            out += c;
    // Dots and blanks leave the front together: " . .x" keeps only "x".
    qsizetype first = 0;
    while (first < out.size() && outer(out[first]))
        ++first;
    // A negative maxLength counts as zero and empties the name.
    out = out.mid(first, std::max(0, maxLength));
    // A cut never leaves half of a character that takes two code units.
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    // The end is trimmed after the cut, so a cut that lands on a blank or dot does not leave it
    // there.
    while (!out.isEmpty() && outer(out.back()))
        out.chop(1);
    return out;
}

FileNameProblem fileNameProblem(const QString& name, int maxLength) {
    if (name.isEmpty())
        return FileNameProblem::Empty;
    if (std::any_of(name.begin(), name.end(), forbidden))
        return FileNameProblem::BadCharacter;
    if (name.front() == u'.')
        return FileNameProblem::LeadingDot;
    if (name.back() == u'.')
        return FileNameProblem::TrailingDot;
    if (name.front().isSpace() || name.back().isSpace())
        return FileNameProblem::OuterBlank;
    if (name.size() > maxLength)
        return FileNameProblem::TooLong;
    return FileNameProblem::None;
}

QString fileNameRule(FileNameProblem problem, int maxLength) {
    switch (problem) {
    case FileNameProblem::None: return QString();
    case FileNameProblem::Empty: return QStringLiteral("不可空白");
    case FileNameProblem::BadCharacter: return QStringLiteral("不可含有 \\ / : * ? \" < > | 或控制字元");
    case FileNameProblem::LeadingDot: return QStringLiteral("不可以「.」開頭");
    case FileNameProblem::TrailingDot: return QStringLiteral("不可以「.」結尾");
    case FileNameProblem::OuterBlank: return QStringLiteral("頭尾不可有空白");
    case FileNameProblem::TooLong: return QStringLiteral("最多 %1 個字，請縮短").arg(maxLength);
    }
    return QString();
}

QString listNameIn(const QString& name, const QStringList& names) {
    // An exact match wins over a case-only match, so when names holds both "Abc" and "abc", the
    // name "abc" gets itself.
    if (names.contains(name))
        return name;
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

QString listNameClashText(const QString& kind, const QString& existing) {
    return QStringLiteral("已有%1「%2」：名稱只差英文大小寫也是同一個%1，請換一個名稱！   ").arg(kind, existing);
}
