/*
 * Renders an FTP folder listing as an HTML page. Entries are sorted folders first, then by name
 * ignoring case. Each entry becomes a table row that links to the address FtpLinkAddress builds,
 * with a ".." row above them except at the root. Every text and link is HTML-encoded, and the user
 * name is percent-encoded into the links.
 */
#include "net/FtpFolderPage.h"

#include <QUrl>
#include <algorithm>

#include "ingest/SizeText.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

namespace {

QString base(const TFtpAddress& a, const QString& user) {
    QString s = "ftp://";
    if (!user.isEmpty()) s += QString::fromUtf8(QUrl::toPercentEncoding(user)) + "@";
    // A host that contains ':' is an IPv6 address and is put in brackets; the port appears only
    // when the address names one.
    s += a.host.contains(':') ? "[" + a.host + "]" : a.host;
    if (!a.port.isEmpty()) s += ":" + QString::number(a.PortNumber());
    return s;
}

QString encoded(const QString& path) {
    // Leaves '/' as it is, so "/a b/" becomes "/a%20b/".
    return QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
}

}  // namespace

QString FtpLinkAddress(const TFtpAddress& folder, const QString& user, const QString& name,
                       bool isFolder) {
    QString path = folder.path.isEmpty() ? "/" : folder.path;
    // Example: "/pub/docs/" loses its final '/' to give "/pub/docs", and is then cut after the
    // last '/' to give "/pub/". A result that comes out empty falls back to the root.
    if (name == "..") {
        QString up = path.left(path.size() - 1);
        path = up.left(up.lastIndexOf('/') + 1);
        if (path.isEmpty()) path = "/";
    } else {
        // Folder links end in '/', which is the form both the ".." step and appending a name
        // expect.
        path += name + (isFolder ? "/" : "");
    }
    return base(folder, user) + encoded(path);
}

QString FtpFolderPage(const TFtpAddress& folder, const QString& user,
                      const QList<TFtpSession::Entry>& entries) {
    QList<TFtpSession::Entry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.folder != b.folder) return a.folder;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    const QString path = folder.path.isEmpty() ? "/" : folder.path;
    const QString title = HtmlEncode(base(folder, user) + path);
    QString page = "<html><head><title>" + title + "</title></head><body><h3>" + title +
                   "</h3><table cellspacing=\"0\" cellpadding=\"3\">";
    const auto row = [&](const QString& href, const QString& text, const QString& size) {
        page += "<tr><td><a href=\"" + HtmlEncode(href) + "\">" + HtmlEncode(text) +
                "</a></td><td align=\"right\">" + HtmlEncode(size) + "</td></tr>";
    };
    if (path != "/") row(FtpLinkAddress(folder, user, "..", true), "..", QString());
    for (const auto& e : sorted)
        row(FtpLinkAddress(folder, user, e.name, e.folder), e.folder ? e.name + "/" : e.name,
            e.folder || e.size < 0 ? QString() : FormatSizeReadable(e.size));
    page += "</table></body></html>";
    return page;
}

}  // namespace pellmora
