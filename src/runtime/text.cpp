#include "runtime/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace rt {

// Qt's "Big5" follows the Windows code page 950 table (euro sign, the
// extension characters); the name "CP950" maps to a different table.
// Making a converter looks the codec up by name: keep one of each. Each call
// starts from a clean state.
namespace {
QStringDecoder& decoder() {
    thread_local QStringDecoder dec("Big5");
    dec.resetState();
    return dec;
}
QStringEncoder& encoder() {
    thread_local QStringEncoder enc("Big5");
    enc.resetState();
    return enc;
}
} // namespace

QString fromCp950(QByteArrayView bytes) {
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes.data(), bytes.size());
    return decoder().decode(bytes);
}

QByteArray toCp950(QStringView text) {
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    return encoder().encode(text);
}

bool isCp950Text(QByteArrayView bytes, bool userDefined) {
    QStringDecoder dec("Big5", QStringDecoder::Flag::Stateless);
    const QString text = dec.decode(bytes);
    if (dec.hasError())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFFFD || (u >= 0x80 && u <= 0x9F) || (!userDefined && u >= 0xE000 && u <= 0xF8FF))
            return false;
    }
    return true;
}

bool isUtf8Text(QByteArrayView bytes) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(dec.decode(bytes)); // the decoding runs when its text is taken
    return !dec.hasError();
}

int cp950Length(QStringView text) { return int(toCp950(text).size()); }

QByteArray fixedField(QStringView text, int width) {
    QByteArray out;
    out.reserve(width);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QByteArray ch = toCp950(text.mid(i, n));
        if (out.size() + ch.size() > width)
            break;
        out += ch;
        i += n;
    }
    while (out.size() < width)
        out += ' ';
    return out;
}

QString cutToField(QStringView text, int width) { return fromCp950(fixedField(text, width)); }

QString ltrim(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i).toString();
}

QString rtrim(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n).toString();
}

QString trim(QStringView s) { return ltrim(rtrim(s)); }

QString padRight(QStringView s, int n) {
    QString r = s.left(n).toString();
    while (r.size() < n)
        r += u' ';
    return r;
}

QString typedForMessage(QStringView typed, int maxChars) {
    const QStringView t = typed.trimmed();
    if (t.size() <= maxChars)
        return t.toString();
    const int keep = t[maxChars - 1].isHighSurrogate() ? maxChars - 1 : maxChars; // never half a character
    return t.left(keep).toString() + QStringLiteral("…");
}

bool isValidCode(QStringView code) {
    if (code.size() < 4 || code.size() > 6)
        return false;
    for (QChar c : code)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

QString padToColumn(const QString& name, int width) {
    QString out = rtrim(name);
    const int missing = width - cp950Length(out);
    if (missing > 0)
        out += QString(missing / 2, QChar(0x3000)) + QString(missing % 2, u' ');
    return out;
}

QStringList splitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(start, i - start);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace rt
