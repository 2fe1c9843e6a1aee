/*
 * Decodes bytes into display text, converts positions between the two, and breaks up very long
 * paragraphs for display. Whether a text is UTF-8 is settled once for all its bytes; functions
 * that take a piece are given that answer, since a piece judged alone could come out differently.
 * PiecedText::Add records where it put extra line breaks, and Given and the position methods use
 * that sorted record to undo them.
 */
#include "platform/text.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

// Windows-1252 at 0x80..0x9F; the five holes keep their C1 code points.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte gives exactly one UTF-16 unit. Outside the table's range the byte is already the code
// point: 0x80 becomes U+20AC, while 0xE9 stays U+00E9.
QString FromCp1252(const char* bytes, size_t n) {
    QString out;
    out.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        out.append(QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b)));
    }
    return out;
}

// The first n bytes, in the reading that the whole text was given.
QString Decode(const char* bytes, size_t n, bool utf8) {
    if (!utf8) return FromCp1252(bytes, n);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(n)));
}

// The pairs go first: if lone CRs were replaced before them, a CR LF would become two line breaks.
QString JoinLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

}  // namespace

bool IsUtf8(const char* bytes, size_t n) {
    // Stateless makes a sequence cut off at the end count as an error, instead of being held back
    // for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString ignored = decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(n)));
    return !decoder.hasError();
}

QString DecodeBytes(const char* bytes) { return bytes ? DecodeBytes(bytes, std::strlen(bytes)) : QString(); }

QString DecodeBytes(const char* bytes, size_t n) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes, static_cast<qsizetype>(n)));
    if (utf8.hasError()) text = FromCp1252(bytes, n);
    return text;
}

QString DecodeBytesAs(const char* bytes, size_t n, bool utf8) { return Decode(bytes, n, utf8); }

QString TextFromBytes(const char* bytes) { return JoinLineEnds(DecodeBytes(bytes)); }

// Decodes the bytes before offset and takes the length, so the cost grows with offset. In "a\r\nb"
// offset 3 gives 2; offset 2, the LF, moves back to the CR and gives 1.
qsizetype TextPosition(const char* bytes, size_t n, size_t offset, bool utf8) {
    offset = std::min(offset, n);
    // A CR LF pair is one character, which the CR stands for.
    if (offset > 0 && offset < n && bytes[offset - 1] == '\r' && bytes[offset] == '\n') --offset;
    return JoinLineEnds(Decode(bytes, offset, utf8)).size();
}

// Walks the bytes without decoding them. In "a\r\nb" position 2 takes one step over the a and one
// over the CR LF, and returns 3.
size_t ByteOffsetOf(const char* bytes, size_t n, qsizetype position, bool utf8) {
    size_t at = 0;
    for (qsizetype units = 0; at < n; ++units) {
        if (units >= position) return at;
        const auto b = static_cast<unsigned char>(bytes[at]);
        size_t length = 1;
        qsizetype width = 1;
        if (b == '\r' && at + 1 < n && bytes[at + 1] == '\n') {
            length = 2;
        } else if (utf8 && b >= 0xC0) {
            // Valid UTF-8: the lead byte gives the length; four bytes are
            // two UTF-16 units.
            length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            width = length == 4 ? 2 : 1;
        }
        // A position inside a surrogate pair stands for its character.
        if (units + width > position) return at;
        // Keeps at from passing n when the last sequence is shorter than its lead byte says.
        at += std::min(length, n - at);
        units += width - 1;
    }
    return n;
}

std::string TextToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// piece, run and afterBlank carry over between calls, so a text added in parts is cut where it
// would be if added whole. 5000 letters without a blank get one break, before index 4096.
QString PiecedText::Add(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / kLongestRun + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool blank = c == u' ' || c == u'\t';
        // Never between the two halves of a character outside the BMP.
        if (c != u'\n' &&
            ((piece >= kLongestPiece && afterBlank) || (run >= kLongestRun && !blank && !c.isLowSurrogate()))) {
            // length does not include this text yet, so cuts count from the start of all text
            // added and stay in rising order, as the binary searches need.
            cuts.push_back(length + i);
            out.append(QChar(u'\n'));
            piece = run = 0;
        }
        out.append(c);
        if (c == u'\n') {
            piece = run = 0;
        } else {
            ++piece;
            run = blank ? 0 : run + 1;
        }
        afterBlank = blank;
    }
    length += text.size();
    return out;
}

void PiecedText::Clear() {
    cuts.clear();
    length = piece = run = 0;
    afterBlank = false;
}

// With one cut at 4096, a selection that starts there is shown from 4097, past the break; one that
// ends there stays at 4096.
qsizetype PiecedText::Shown(qsizetype p, bool end) const {
    auto before = end ? std::lower_bound(cuts.begin(), cuts.end(), p) : std::upper_bound(cuts.begin(), cuts.end(), p);
    return p + (before - cuts.begin());
}

size_t PiecedText::CutsBeforeShown(qsizetype p) const {
    // The k-th cut stands at cuts[k] + k in the text shown.
    size_t lo = 0, hi = cuts.size();
    // The sums rise with k, so the range can be halved. With one cut at 4096, position 4096 is the
    // break itself and counts none, while 4097 counts one; GivenPosition returns 4096 for both.
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (cuts[mid] + static_cast<qsizetype>(mid) < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qsizetype PiecedText::GivenPosition(qsizetype p) const { return p - static_cast<qsizetype>(CutsBeforeShown(p)); }

QString PiecedText::Given(const QString& shown, qsizetype from) const {
    // The cuts from the first at or after from on, each in turn.
    size_t lo = CutsBeforeShown(from);
    if (lo == cuts.size()) return shown;
    QString out;
    out.reserve(shown.size());
    qsizetype at = 0;
    for (size_t k = lo; k < cuts.size(); ++k) {
        // The break's index within shown: for a cut at 4096 and from 4090 it is 6, so copying
        // stops before 6 and goes on at 7.
        const qsizetype cut = cuts[k] + static_cast<qsizetype>(k) - from;
        if (cut >= shown.size()) break;
        out.append(QStringView(shown).mid(at, cut - at));
        at = cut + 1;
    }
    out.append(QStringView(shown).mid(at));
    return out;
}
