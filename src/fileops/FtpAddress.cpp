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

TFtpAddress SplitFtpAddress(const QString& address) {
    TFtpAddress a;
    QString rest = address.trimmed();
    const int scheme = rest.indexOf("://");
    if (scheme >= 0) rest = rest.mid(scheme + 3);
    const int slash = rest.indexOf('/');
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    const QString pathPart = slash >= 0 ? rest.mid(slash) : QString("/");
    // The last "@" ends the credentials: a password may hold one.
    const int at = authority.lastIndexOf('@');
    if (at >= 0) {
        const QString cred = authority.left(at);
        authority = authority.mid(at + 1);
        const int colon = cred.indexOf(':');
        a.user = decoded(colon >= 0 ? cred.left(colon) : cred);
        if (colon >= 0) a.password = decoded(cred.mid(colon + 1));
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

QString MaskFtpAddress(const QString& address) { return MaskFtpPasswords(address); }

QString MaskFtpPasswords(const QString& text) {
    // user:password@ right after a scheme; the password up to the last "@" before the path.
    static const QRegularExpression re(R"(([A-Za-z][A-Za-z0-9+.-]*://[^:/@\s]*):[^/\s]*@)");
    QString out = text;
    out.replace(re, "\\1:***@");
    return out;
}

}  // namespace pellmora
