/*
 * Loads a language file into memory and answers lookups from it, and holds helpers that composed
 * captions and the preferences dialog use. Raw bytes go through DecodeLanguageText (UTF-8, else
 * the Windows-1252 fallback), then Parse splits the lines into an upper-cased name-to-value hash
 * that Value, LanguageText and TextOr read. FormatWithInteger fills one integer into a
 * printf-style format taken from the file and refuses anything else. ResolveLanguagePath turns a
 * LangFile setting into a path, and DescribeLanguageFile loads that path to report the file's
 * language, author and comments.
 */
#include "app/LanguageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellmora {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80..0x9F); undefined bytes stay
// the C1 controls Latin-1 gives them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only identifiers and plain words are ever looked up; other names (junk in a damaged
// file) need not be kept.
bool CanBeAsked(QStringView name) {
    // The cap is 32 characters: a name like "100234" or "comments" passes, while "my name" fails
    // on the space.
    if (name.isEmpty() || name.size() > 32) return false;
    // Non-ASCII characters are refused as well, because isLetterOrNumber alone would accept
    // letters and digits outside ASCII.
    for (const QChar c : name)
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return false;
    return true;
}

// An empty folder stays empty, so a bare file name stays relative instead of becoming "/name".
QString withSlash(const QString& folder) {
    return folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}

}  // namespace

QString DecodeLanguageText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    // A UTF-8 byte order mark is dropped before the validity check, so it never becomes part of
    // the first name.
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    if (view.isValidUtf8()) return QString::fromUtf8(view);
    // In the fallback each byte maps to exactly one UTF-16 unit, so the text has the input's
    // length and can be filled in place.
    QString text(view.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < view.size(); ++i) {
        const auto b = static_cast<unsigned char>(view[i]);
        // Bytes 0x80..0x9F go through the table, and every other byte keeps its Latin-1 code
        // point, so 0xE9 stays U+00E9.
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

void TLanguage::Parse(const QString& text) {
    entries_.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    // start == n is visited once more, so a last line without a line break is still read; after a
    // final line break this gives an empty line, which has no '=' and is ignored.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        const qsizetype eq = line.indexOf('=');
        // Only the text before the first '=' is the name, so a value may itself contain '='. A
        // line whose name fails CanBeAsked is skipped.
        if (eq >= 0 && CanBeAsked(line.first(eq))) {
            const QString name = line.first(eq).toString().toUpper();
            // The first entry of a name wins, and later duplicates are ignored.
            if (!entries_.contains(name)) entries_.insert(name, line.sliced(eq + 1).toString());
        }
        // A CR LF pair counts as one line break, and a lone CR or LF each ends a line, so
        // "a=1\r\rb=2" reads as three lines with an empty one in the middle.
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

bool TLanguage::LoadLanguageFile(const QString& path) {
    // The entries are cleared before the open, so a failed load leaves an empty, unloaded language
    // rather than the previous one.
    entries_.clear();
    loaded_ = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // A read error after a successful open also counts as a failure.
    if (file.error() != QFileDevice::NoError) return false;
    Parse(DecodeLanguageText(bytes));
    loaded_ = true;
    return true;
}

// The name is upper-cased to match Parse's keys, so "Author" and "AUTHOR" find the same entry.
QString TLanguage::Value(const QString& name) const { return entries_.value(name.toUpper()); }

// Identifiers are stored under their decimal text, so the file's name must equal
// QString::number(id) exactly.
QString TLanguage::LanguageText(int id) const { return Value(QString::number(id)); }

QString TLanguage::TextOr(int id, const QString& builtIn) const {
    const QString text = LanguageText(id);
    // An entry that is present but empty also falls back to the built-in text.
    return text.isEmpty() ? builtIn : text;
}

std::optional<QString> FormatWithInteger(const QString& format, qint64 value) {
    QString out;
    bool used = false;
    const qsizetype n = format.size();
    // The format is walked once, copying plain characters and expanding the conversion. A second
    // conversion, an unknown type letter, a trailing '%' or no conversion at all gives nullopt.
    for (qsizetype i = 0; i < n; ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // "%%" writes one percent sign and does not count as the conversion.
        if (++i < n && format[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false, zeros = false, plus = false, space = false, alternate = false;
        for (; i < n && QStringLiteral("-0+ #").contains(format[i]); ++i) {
            left |= format[i] == '-';
            zeros |= format[i] == '0';
            plus |= format[i] == '+';
            space |= format[i] == ' ';
            alternate |= format[i] == '#';
        }
        const auto number = [&](qsizetype& at) {
            int v = 0;
            // Reading stops once the value reaches 1000, so "%99999d" yields a width of 9999,
            // which the check below rejects.
            for (; at < n && format[at].isDigit() && v < 1000; ++at)
                v = v * 10 + format[at].digitValue();
            return v;
        };
        const int width = number(i);
        int precision = -1;
        // A '.' with no digits after it gives precision 0, as in printf.
        if (i < n && format[i] == '.') precision = number(++i);
        // Widths beyond any caption's need are a damaged file, not a text.
        if (used || i >= n || width >= 1000 || precision >= 1000) return std::nullopt;
        const QChar kind = format[i];
        QString digits, prefix;
        if (kind == 'd' || kind == 'i') {
            // The magnitude is taken as unsigned, so negating the most negative qint64 does not
            // overflow.
            digits = QString::number(value < 0 ? -quint64(value) : quint64(value));
            prefix = value < 0 ? "-" : plus ? "+" : space ? " " : "";
        } else if (kind == 'u' || kind == 'x' || kind == 'X') {
            // u, x and X read the value's bits as unsigned, so -1 under "%x" prints
            // ffffffffffffffff.
            const quint64 u = quint64(value);
            digits = QString::number(u, kind == 'u' ? 10 : 16);
            if (kind == 'X') digits = digits.toUpper();
            // As in printf, '#' adds 0x or 0X only to a non-zero hex value.
            if (alternate && kind != 'u' && u != 0) prefix = kind == 'x' ? "0x" : "0X";
        } else {
            return std::nullopt;
        }
        // Precision 0 with the value 0 prints no digits, so "%.0d" of 0 gives an empty field that
        // is still padded to the width.
        if (precision == 0 && value == 0) digits.clear();
        // Precision zero-fills the digits after the prefix, so "%.3d" of -7 gives "-007".
        if (precision > digits.size()) digits = QString(precision - digits.size(), '0') + digits;
        QString field = prefix + digits;
        if (field.size() < width) {
            const qsizetype pad = width - field.size();
            // "%-5d" of 42 gives "42   " and "%+05d" gives "+0042". Zero padding is skipped when a
            // precision is given, as in printf.
            if (left)
                field += QString(pad, ' ');
            else if (zeros && precision < 0)
                field = prefix + QString(pad, '0') + digits;
            else
                field = QString(pad, ' ') + field;
        }
        out += field;
        used = true;
    }
    if (!used) return std::nullopt;
    return out;
}

QString ResolveLanguagePath(const QString& langFile, const QString& languagesFolder,
                            const QString& sharedLanguagesFolder) {
    if (langFile.isEmpty()) return QString();
    if (QDir::isAbsolutePath(langFile)) return langFile;
    const QString own = withSlash(languagesFolder) + langFile;
    // The shared folder is used only when the file is missing from the user's own folder and
    // exists in the shared one. Otherwise the own path is returned even if nothing is there, and
    // the later load reports the failure.
    if (!sharedLanguagesFolder.isEmpty() && !QFileInfo::exists(own)) {
        const QString shared = withSlash(sharedLanguagesFolder) + langFile;
        if (QFileInfo::exists(shared)) return shared;
    }
    return own;
}

TLanguageInfo DescribeLanguageFile(const QString& resolvedPath) {
    // An empty path means the built-in English texts, with no file.
    if (resolvedPath.isEmpty())
        return {"<internal>", "English", "ferrin", "Default language, no language file used."};
    TLanguage lang;
    // The isFile test rejects folders and missing paths before any read.
    if (!QFileInfo(resolvedPath).isFile() || !lang.LoadLanguageFile(resolvedPath))
        return {"Error!", "Error!", "Error!", "Error!"};
    const auto shown = [](const QString& v) { return v.isEmpty() ? QString("not specified") : v; };
    QString comments = lang.Value("comments");
    // Comments sit on one line in the file, with the two characters backslash and n standing for
    // each line break.
    comments.replace("\\n", "\n");
    return {resolvedPath, shown(lang.Value("language")), shown(lang.Value("author")),
            shown(comments)};
}

}  // namespace pellmora
