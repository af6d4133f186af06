#pragma once
// cp950 (Big5) text and the fixed byte fields of the record files.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace rt {

QString fromCp950(QByteArrayView bytes);
QByteArray toCp950(QStringView text);
// Whether the bytes are cp950 text through and through: every byte pair a
// character of the table, no byte passed through as a control character,
// and, unless userDefined, none in the user-defined area (which is what other
// encodings' bytes become, but also where a user's own characters live).
bool isCp950Text(QByteArrayView bytes, bool userDefined = false);
// Whether the bytes are UTF-8 through and through, a sequence cut at the
// end included.
bool isUtf8Text(QByteArrayView bytes);

// A text from outside (an exchange's report, a file a user picked) read in
// the encoding it came in. `fault` is empty when the bytes are text in it;
// otherwise it says what they are ("UTF-16 文字", ...) and `text` is their
// cp950 reading, for a reader that takes only ASCII from them.
struct OutsideText {
    QString text; // without a byte-order mark
    bool utf8 = false;
    QString fault;
};
// After a UTF-8 byte-order mark the bytes are UTF-8. Otherwise they are
// cp950, the exchanges' encoding, when they are cp950 text (user-defined
// characters included: rare names live there). Bytes that are UTF-8 and
// not cp950 are read as the one encoding whose text `holds` (what the text
// must hold, such as its column titles), UTF-8 when both or neither do, or
// when no `holds` is given. Bytes in neither encoding have a fault.
OutsideText readOutsideText(QByteArrayView bytes, const std::function<bool(QStringView)>& holds = {});

// Length of the text in cp950 bytes (a Chinese character counts two).
int cp950Length(QStringView text);

// A name shown in a list column `width` bytes wide: trailing blanks dropped,
// then the missing width made up with ideographic spaces (two bytes each)
// and at most one blank, so that the next column starts at the same place
// on screen whether the name has two Chinese characters or three.
QString padToColumn(const QString& name, int width);

// The text written into a field of `width` bytes: cut at a character
// boundary (never inside a double-byte character) and padded with blanks.
QByteArray fixedField(QStringView text, int width);

// The text as it would come back from a field of `width` bytes.
QString cutToField(QStringView text, int width);

// The lines of a text: each ended by CR LF, LF or CR; a last line without
// its end is a line too, and a text ending with a line end has no empty
// line after it.
QStringList splitTextLines(const QString& text);

// Blank trimming as the toolkit's LTrim/RTrim/Trim do it: spaces only.
QString ltrim(QStringView s);
QString rtrim(QStringView s);
QString trim(QStringView s);

// Left-justified and blank-padded (or cut) to n characters.
QString padRight(QStringView s, int n);

// What a user typed, as a message quotes it: outer blanks dropped and a text
// longer than maxChars cut with "…", so that the box still fits the screen.
QString typedForMessage(QStringView typed, int maxChars = 20);

// A stock code that may become part of a file name: 4 to 6 characters,
// digits and capital letters only.
bool isValidCode(QStringView code);

} // namespace rt
