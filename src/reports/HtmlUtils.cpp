/*
 * Helpers shared by the HTML reports: escaping text for pages, choosing and encoding to a charset,
 * writing the bytes through a temporary file, and reading text back out of pages. HtmlEncode
 * escapes four characters. EncodePage joins lines with CR LF, and EncodeText takes a direct path
 * for UTF-8 and Latin-1 and uses QStringEncoder for any other charset, turning characters the
 * charset lacks into numeric references. TReportFile writes into a TempSibling beside the target,
 * which replaces the target only on commit. ExtractBetween, StripTags and DecodeEntities work the
 * other way, pulling plain text out of page markup.
 */
#include "reports/HtmlUtils.h"

#include <unistd.h>

#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileUtils.h"

namespace pellmora {

// A first pass counts five extra characters per escape, which covers the longest case ("&quot;"
// replaces one character with six), so the reserve suffices. Text containing none of the four
// characters is returned unchanged, without the second pass.
QString HtmlEncode(const QString& text) {
    qsizetype extra = 0;
    for (const QChar c : text)
        if (c == '"' || c == '&' || c == '<' || c == '>') extra += 5;
    if (extra == 0) return text;
    QString out;
    out.reserve(text.size() + extra);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

bool isUtf8(const QString& name) {
    return name.compare("utf-8", Qt::CaseInsensitive) == 0 ||
           name.compare("utf8", Qt::CaseInsensitive) == 0;
}

// These names are matched without regard to case, and EncodeText sends them to encodeLatin1.
bool isLatin1(const QString& name) {
    for (const char* n : {"iso-8859-1", "iso8859-1", "latin1", "latin-1", "l1", "iso_8859-1"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A decimal numeric character reference; code 8364 gives "&#8364;".
QByteArray reference(char32_t code) { return "&#" + QByteArray::number(quint32(code)) + ';'; }

// Latin-1 by hand: the common case, and a large export goes through it.
QByteArray encodeLatin1(QStringView text) {
    // When no character is 0x100 or above, toLatin1 handles the whole text. Otherwise each such
    // character becomes a reference: a valid surrogate pair becomes one code point, so U+1F600
    // gives "&#128512;", and a lone surrogate gives its own unit value.
    qsizetype wide = 0;
    for (const QChar c : text) wide += c.unicode() >= 0x100;
    if (wide == 0) return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x100) {
            out += char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += reference(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else {
            out += reference(c);
        }
    }
    return out;
}

QByteArray encodeWith(const QString& charset, QStringView text) {
    // The whole text is tried in one go first; only when the encoder reports an error is the text
    // redone one code point at a time.
    QStringEncoder whole(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError()) return out;
    // One code point at a time, so each one the charset lacks becomes a reference.
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len =
            QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size() ? 2 : 1;
        // A fresh stateless encoder for each code point keeps one failure from marking the
        // following ones.
        QStringEncoder one(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
        const QByteArray bytes = one.encode(text.mid(i, len));
        if (one.hasError())
            out += reference(len == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                      : char32_t(text[i].unicode()));
        else
            out += bytes;
        i += len;
    }
    return out;
}

}  // namespace

// An empty name gives "utf-8", and UTF-8 and Latin-1 names are returned trimmed as written. Any
// other name is kept only if every character is printable ASCII (0x21 to 0x7E) and Qt has an
// encoder for it, so "foo bar" fails on the blank and gives "utf-8".
QString UsableCharset(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || isUtf8(n)) return n.isEmpty() ? QString("utf-8") : n;
    if (isLatin1(n)) return n;
    bool printable = true;
    for (const QChar c : n) printable = printable && c.unicode() > 0x20 && c.unicode() < 0x7f;
    if (printable && QStringEncoder(n.toLatin1().constData()).isValid()) return n;
    return "utf-8";
}

// These checks match UsableCharset's, so a name it returns takes the matching direct path; every
// other name goes through QStringEncoder.
QByteArray EncodeText(const QString& text, const QString& charset) {
    if (isUtf8(charset)) return text.toUtf8();
    if (isLatin1(charset)) return encodeLatin1(text);
    return encodeWith(charset, text);
}

QByteArray EncodePage(const QStringList& lines, const QString& charset) {
    qsizetype size = 0;
    // Two characters are reserved per line for the CR LF, so the joined text fits without growing.
    for (const QString& l : lines) size += l.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return EncodeText(text, charset);
}

struct TReportFile::Temp {
    explicit Temp(const QString& path) : file(path) {}
    TempSibling file;
};

// An empty path or a folder fails before any temporary file is made. Otherwise the TempSibling
// beside path is created at once, and its error, if any, becomes this object's error. Because ok()
// is false from then on, write and commit both refuse.
TReportFile::TReportFile(const QString& path) : path_(path) {
    if (path.isEmpty()) {
        error_ = "No file name was given.";
    } else if (QFileInfo(path).isDir()) {
        error_ = QString("\"%1\" is a folder.").arg(path);
    } else {
        temp_ = new Temp(path);
        if (!temp_->file.ok()) error_ = temp_->file.error();
    }
}

TReportFile::~TReportFile() { delete temp_; }

// Loops until every byte is written. EINTR retries the call, and a short write continues from
// where it stopped. An error or a zero-byte write records the reason (ENOSPC's text when the write
// returned 0), discards the temporary file and returns false. The error remains set, so later
// calls fail too.
bool TReportFile::write(const QByteArray& bytes) {
    if (!ok()) return false;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(temp_->file.fd(), bytes.constData() + done,
                                  static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            temp_->file.discard();
            return false;
        }
        done += n;
    }
    return true;
}

bool TReportFile::commit() {
    if (!ok()) return false;
    // The permission bits filePermissionBits returns for path are kept when they are not negative,
    // else 0644; a failed commit that gives no reason gets a fixed message.
    const int mode = filePermissionBits(path_);
    QString why;
    if (!temp_->file.commit(mode >= 0 ? static_cast<unsigned>(mode) : 0644U, false, &why)) {
        error_ = why.isEmpty() ? QString("The file could not be written.") : why;
        return false;
    }
    return true;
}

// An error from the constructor reaches this caller too, since write returns false on an object
// that is not ok.
bool WriteReportFile(const QString& path, const QByteArray& bytes, QString* error) {
    TReportFile file(path);
    if (file.write(bytes) && file.commit()) return true;
    if (error) *error = file.error();
    return false;
}

}  // namespace pellmora

namespace pellmora {

TExtracted ExtractBetween(const QString& start, const QString& end, const QString& text,
                          qsizetype from) {
    // A negative from is treated as 0, and the end marker is searched from just past the start
    // marker, so the two cannot overlap. With start "<b>" and end "</b>" in "x<B>hi</b>", the
    // result is "hi" at 4.
    const qsizetype s = text.indexOf(start, std::max<qsizetype>(from, 0), Qt::CaseInsensitive);
    if (s < 0) return {};
    const qsizetype begin = s + start.size();
    const qsizetype e = text.indexOf(end, begin, Qt::CaseInsensitive);
    if (e < 0) return {};
    return {text.mid(begin, e - begin), begin};
}

// Text outside tags is copied. A '<' with no later '>' drops the rest of the text, while a '>'
// with no '<' before it is kept as text.
QString StripTags(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype lt = text.indexOf('<', i);
        if (lt < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, lt - i);
        const qsizetype gt = text.indexOf('>', lt + 1);
        if (gt < 0) break;
        i = gt + 1;
    }
    return out;
}

namespace {

// Names of the codes 161 to 255, in order.
const char* const kLatin1Entities[] = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",
    "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
    "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",
    "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
    "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave",
    "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
    "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Numeric names are decimal only: "#65" gives 65, while "#x41" or a value above 0x10FFFF gives 0.
// Names are compared case-sensitively, and table index i maps to code 161 + i across the 95 names,
// so "iexcl" gives 161 and "yuml" gives 255.
char32_t entityCode(const QString& name) {
    if (name.startsWith('#')) {
        bool ok = false;
        const uint code = name.mid(1).toUInt(&ok, 10);
        return ok && code <= 0x10FFFF ? code : 0;
    }
    if (name == "nbsp") return 32;
    if (name == "quot") return 34;
    if (name == "amp") return 38;
    if (name == "lt") return 60;
    if (name == "gt") return 62;
    for (int i = 0; i < 95; ++i)
        if (name == QLatin1StringView(kLatin1Entities[i])) return 161 + i;
    return 31;
}

}  // namespace

QString DecodeEntities(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // An "&" among the last two characters cannot start an entity.
        if (c != '&' || i >= text.size() - 2) {
            out += c;
            ++i;
            continue;
        }
        // An '&' with no later ';', with a blank before that ';', or with nothing between them, as
        // in "&;", is copied as a plain character. Otherwise the whole entity is replaced by
        // entityCode's result and scanning resumes after the ';', so "a&amp;b" gives "a&b".
        const qsizetype semi = text.indexOf(';', i + 1);
        const qsizetype blank = text.indexOf(' ', i + 1);
        if (semi < 0 || (blank >= 0 && blank < semi) || semi == i + 1) {
            out += c;
            ++i;
            continue;
        }
        const char32_t code = entityCode(text.mid(i + 1, semi - i - 1));
        out += QString::fromUcs4(&code, 1);
        i = semi + 1;
    }
    return out;
}

}  // namespace pellmora
