#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pellmora {

// The double quote, the ampersand and the angle brackets as named entities;
// everything else unchanged. Every value the program puts into a page goes
// through it, so a title never turns into markup.
QString HtmlEncode(const QString& text);

// The charset a page can be written in: the name given when we can encode to
// it, else "utf-8". The page declares what this returns.
QString UsableCharset(const QString& name);

// The lines joined with CR LF after each (the last one too), in charset;
// characters the charset lacks become numeric character references.
QByteArray EncodePage(const QStringList& lines, const QString& charset);
QByteArray EncodeText(const QString& text, const QString& charset);

// A report written piece by piece into a temporary file beside path, which
// takes path's place only on commit; dropped without commit, it leaves nothing.
class TReportFile {
public:
    explicit TReportFile(const QString& path);
    ~TReportFile();
    TReportFile(const TReportFile&) = delete;
    TReportFile& operator=(const TReportFile&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    bool write(const QByteArray& bytes);
    bool commit();

private:
    QString path_;
    QString error_;
    struct Temp;
    Temp* temp_ = nullptr;
};

// Writes bytes to path through a temporary file renamed into place, so that a
// failed write never leaves a half report under the chosen name. False with a
// reason in error.
[[nodiscard]] bool WriteReportFile(const QString& path, const QByteArray& bytes,
                                   QString* error = nullptr);

}  // namespace pellmora

namespace pellmora {

// The text between the first start marker at or after from and the next end
// marker after it, both found without regard to case, and where that text
// begins; an empty text at -1 when either marker is missing.
struct TExtracted {
    QString text;
    qsizetype pos = -1;
};
TExtracted ExtractBetween(const QString& start, const QString& end, const QString& text,
                          qsizetype from = 0);

// Drops every part from a "<" up to and including the next ">" (to the end when
// there is none).
QString StripTags(const QString& text);

// Replaces "&name;" and "&#digits;" (the ";" before any blank) by their characters:
// the Latin-1 names of HTML 4, quot, amp, lt, gt and nbsp (a plain blank); an
// unknown name gives code 31.
QString DecodeEntities(const QString& text);

}  // namespace pellmora
