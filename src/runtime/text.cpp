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

namespace {

// The cp950 reading of the bytes, and whether they are cp950 text through
// and through (isCp950Text).
QString cp950Reading(QByteArrayView bytes, bool userDefined, bool* sound) {
    QStringDecoder dec("Big5", QStringDecoder::Flag::Stateless);
    QString text = dec.decode(bytes);
    // A control character U+0080 to U+009F comes only of a byte 0x80, which
    // is neither a lead nor a trail byte: looked for in the bytes, a pass
    // over a whole report much quicker than one over its characters.
    *sound = !dec.hasError() && !bytes.contains('\x80') && !text.contains(QChar(0xFFFD));
    for (qsizetype i = 0; *sound && !userDefined && i < text.size(); ++i)
        *sound = !(text[i].unicode() >= 0xE000 && text[i].unicode() <= 0xF8FF);
    return text;
}

QString utf8Reading(QByteArrayView bytes, bool* sound) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = dec.decode(bytes);
    *sound = !dec.hasError();
    return text;
}

bool isAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool isCp950Text(QByteArrayView bytes, bool userDefined) {
    bool sound = false;
    (void)cp950Reading(bytes, userDefined, &sound);
    return sound;
}

bool isUtf8Text(QByteArrayView bytes) {
    bool sound = false;
    (void)utf8Reading(bytes, &sound);
    return sound;
}

OutsideText readOutsideText(QByteArrayView bytes, const std::function<bool(QStringView)>& holds) {
    OutsideText out;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bool sound = false;
        out.text = utf8Reading(bytes.sliced(3), &sound);
        out.utf8 = true;
        if (!sound) {
            out.text = fromCp950(bytes);
            out.utf8 = false;
            out.fault = QStringLiteral("標有 UTF-8 的位元組順序記號，內容卻不是 UTF-8 文字");
        }
        return out;
    }
    if (isAscii(bytes)) {
        out.text = QString::fromLatin1(bytes.data(), bytes.size());
        return out;
    }
    // A UTF-16 text always has bytes cp950 has no character of (0xFF, or
    // a NUL beside a high byte): said as what it is.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        out.text = fromCp950(bytes);
        out.fault = QStringLiteral("是 UTF-16 文字，不是 Big5（cp950）或 UTF-8");
        return out;
    }
    bool cp950 = false, utf8 = false;
    out.text = cp950Reading(bytes, true, &cp950);
    if (cp950)
        return out;
    const QString u = utf8Reading(bytes, &utf8);
    if (!utf8) {
        out.fault = QStringLiteral("不是 Big5（cp950）或 UTF-8 文字");
        return out;
    }
    if (holds && !holds(u) && holds(out.text))
        return out;
    out.text = u;
    out.utf8 = true;
    return out;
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

QString trim(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    while (b < e && s[b] == u' ')
        ++b;
    return s.sliced(b, e - b).toString();
}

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
