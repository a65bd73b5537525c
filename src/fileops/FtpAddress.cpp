#include "fileops/FtpAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace pellmora {

namespace {

QString decoded(const QString& s) { return QUrl::fromPercentEncoding(s.toUtf8()); }

}  // namespace

int TFtpAddress::PortNumber() const {
    bool ok = false;
    const int p = port.toInt(&ok);
    return ok && p > 0 && p < 65536 ? p : 21;
}

QString TFtpAddress::Url(bool withDocument) const {
    const QString where = withDocument ? RemoteName() : path;
    const QString h = host.contains(':') ? "[" + host + "]" : host;
    return "ftp://" + h + ":" + QString::number(PortNumber()) +
           QString::fromUtf8(QUrl::toPercentEncoding(where.isEmpty() ? "/" : where, "/"));
}

namespace {

// Where the parts of an address lie in its text: [scheme://][user[:password]@]host[:port][/path].
// Splitting and masking both read it, so a password is masked exactly where the
// connection finds it.
struct Layout {
    int authority = 0, authorityEnd = 0;  // [authority, authorityEnd)
    int at = -1;                          // the "@" that ends the credentials
    int colon = -1;                       // the ":" between user name and password
    int end = 0;                          // the end of the address, trailing blanks left out
};

Layout layoutOf(const QString& s) {
    Layout l;
    int begin = 0;
    while (begin < s.size() && s[begin].isSpace()) ++begin;
    l.end = static_cast<int>(s.size());
    while (l.end > begin && s[l.end - 1].isSpace()) --l.end;
    static const QRegularExpression scheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:(//)?)");
    const QRegularExpressionMatch m = scheme.match(s, begin, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
    const QStringView rest = QStringView(s).mid(begin, l.end - begin);
    if (m.hasMatch() && !m.captured(1).isEmpty()) {
        begin = static_cast<int>(m.capturedEnd());
    } else if (m.hasMatch() && rest.mid(m.capturedLength()).startsWith('/')) {
        // "ftp:/path": a scheme without "//" has no host.
        l.authority = l.authorityEnd = static_cast<int>(m.capturedEnd());
        return l;
    }
    l.authority = begin;
    const int slash = static_cast<int>(s.indexOf('/', begin));
    l.authorityEnd = slash >= 0 && slash < l.end ? slash : l.end;
    // The last "@" ends the credentials: a user name or password may hold one.
    const int at = static_cast<int>(s.lastIndexOf('@', l.authorityEnd - 1));
    if (at >= l.authority) {
        l.at = at;
        const int colon = static_cast<int>(s.indexOf(':', l.authority));
        if (colon >= 0 && colon < at) l.colon = colon;
    }
    return l;
}

}  // namespace

TFtpAddress SplitFtpAddress(const QString& address) {
    TFtpAddress a;
    const Layout l = layoutOf(address);
    QString authority = address.mid(l.authority, l.authorityEnd - l.authority);
    const QString pathPart =
        l.authorityEnd < l.end ? address.mid(l.authorityEnd, l.end - l.authorityEnd) : "/";
    if (l.at >= 0) {
        const int userEnd = l.colon >= 0 ? l.colon : l.at;
        a.user = decoded(address.mid(l.authority, userEnd - l.authority));
        if (l.colon >= 0) a.password = decoded(address.mid(l.colon + 1, l.at - l.colon - 1));
        authority = address.mid(l.at + 1, l.authorityEnd - l.at - 1);
    }
    if (authority.startsWith('[')) {
        const int close = authority.indexOf(']');
        a.host = authority.mid(1, close - 1);
        if (authority.mid(close + 1).startsWith(':')) a.port = authority.mid(close + 2);
    } else {
        const int colon = authority.indexOf(':');
        a.host = colon >= 0 ? authority.left(colon) : authority;
        if (colon >= 0) a.port = authority.mid(colon + 1);
    }
    const QString path = decoded(pathPart);
    const int last = path.lastIndexOf('/');
    a.path = path.left(last + 1);
    a.document = path.mid(last + 1);
    return a;
}

QString MaskFtpAddress(const QString& address) {
    const Layout l = layoutOf(address);
    if (l.colon < 0 || l.at <= l.colon + 1) return address;
    return address.left(l.colon + 1) + "***" + address.mid(l.at);
}

QString MaskFtpPasswords(const QString& text) {
    // user:password@ right after a scheme; the password up to the last "@" before the path.
    static const QRegularExpression re(R"(([A-Za-z][A-Za-z0-9+.-]*://[^:/@\s]*):[^/\s]*@)");
    QString out = text;
    out.replace(re, "\\1:***@");
    return out;
}

}  // namespace pellmora
