/*
 * Builds the database information page from two lists of label and value rows, each drawn as an
 * HTML table. DatabaseInfoValues covers the catalogue's state, file, size, version and connection
 * strings, and ConnectionInfoValues covers the open connection's items, sharing mode and engine
 * facts. Both read the store through the data module. DatabaseInfoPage wraps the two lists in
 * fixed header, style and body markup and HTML-encodes each label and value, and the connection
 * strings on the Database rows pass through MaskedConnectionString.
 */
#include "reports/DatabaseInfo.h"

#include <QFileInfo>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "catalogue/Store.h"
#include "ingest/SizeText.h"
#include "platform/Logging.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

namespace {

const char kMask[] = "******";

// Keys are trimmed and compared without regard to case, so " pwd " and "PASSWORD" both count.
bool isPasswordKey(const QString& key) {
    // A server's connection string names its password as libpq does.
    const QString k = key.trimmed();
    return k.compare(TDbConnection::kPassword, Qt::CaseInsensitive) == 0 ||
           k.compare("Password", Qt::CaseInsensitive) == 0 ||
           k.compare("PWD", Qt::CaseInsensitive) == 0;
}

// Appends one two-cell row per pair, in the order given, with the label and the value
// HTML-encoded.
void rows(QStringList& lines, const TInfoRows& values) {
    for (const auto& [label, value] : values)
        lines << "  <tr>"
              << "    <td bgcolor=\"#A0C0F0\">" + HtmlEncode(label) + "</td>"
              << "    <td bgcolor=\"#FFFFFF\">" + HtmlEncode(value) + "</td>"
              << "  </tr>";
}

const char kTableOpen[] =
    "<table border=\"0\" cellpadding=\"0\" cellspacing=\"2\" width=\"450px\">";

}  // namespace

// Blank items are dropped, and an item with a password key and a value keeps its key but gets the
// mask. Every other item keeps its raw text, and the items are joined again with ';'.
QString MaskedConnectionString(const QString& connStr) {
    QStringList parts;
    bool found = false;
    for (const ConnectionItem& item : SplitConnectionString(connStr)) {
        if (item.raw.trimmed().isEmpty()) continue;
        if (item.hasValue && isPasswordKey(item.key)) {
            parts << item.key + "=" + kMask;
            found = true;
        } else {
            parts << item.raw;
        }
    }
    // Appended when no item carried a password with a value, so the masked string looks the same
    // whether or not a password was set.
    if (!found) parts << QString(TDbConnection::kPassword) + "=" + kMask;
    return parts.join(';');
}

// The Size row appears only when the data source names an existing regular file; otherwise the row
// is left out.
TInfoRows DatabaseInfoValues(TMainDataModule& dm, const QString& configuredConnStr) {
    TCatalogueStore& store = dm.Store();
    const QString current = store.ConnectionString();
    const QString file = GetDataSource(current);
    TInfoRows v;
    v << qMakePair(QString("State"), QString(store.Connected() ? "Connected" : "Diconnected"));
    v << qMakePair(QString("Filename"), file);
    const QFileInfo info(file);
    if (!file.isEmpty() && info.isFile())
        v << qMakePair(QString("Size"), FormatSizeReadable(info.size()));
    QString version;
    // A failure to read the version is logged and shown as "error", and the page is still built.
    try {
        version = "x" + QString::number(dm.ReadCatalogueVersion());
    } catch (const EDbError& e) {
        qCWarning(lcReports) << "reading the catalogue version failed:" << e.text();
        version = "error";
    }
    v << qMakePair(QString("Version"), version);
    // A password kept in the setting is not shown either.
    bool passworded = false;
    // The configured string is shown unchanged unless it holds a password with a value. The
    // current string always goes through masking, which also appends a masked password item when
    // it has none.
    for (const ConnectionItem& i : SplitConnectionString(configuredConnStr))
        passworded = passworded || (i.hasValue && isPasswordKey(i.key));
    v << qMakePair(QString("Connection string"),
                   passworded ? MaskedConnectionString(configuredConnStr) : configuredConnStr);
    v << qMakePair(QString("Connection string (full)"), MaskedConnectionString(current));
    return v;
}

TInfoRows ConnectionInfoValues(TMainDataModule& dm) {
    TCatalogueStore& store = dm.Store();
    TInfoRows v;
    // Each item of the current connection string that has a value becomes a row, keyed by its item
    // name, in string order; a fixed masked password row follows.
    for (const ConnectionItem& item : SplitConnectionString(store.ConnectionString()))
        if (item.hasValue) v << qMakePair(item.key, item.value);
    v << qMakePair(QString(TDbConnection::kPassword), QString(kMask));
    v << qMakePair(QString("Mode"),
                   QString(store.Exclusive() ? "Share Exclusive" : "Share Deny None"));
    // Engine facts need an open connection, so for a closed store the rows end after the mode.
    if (!store.Connected()) return v;
    v << store.EngineFacts();
    return v;
}

// Both tables open with the same fixed 450-pixel layout, and the title is HTML-encoded before it
// goes into the title element.
QStringList DatabaseInfoPage(TMainDataModule& dm, const QString& configuredConnStr,
                             const QString& title) {
    QStringList lines;
    lines << "<html>"
          << "<head>"
          << "<title>" + HtmlEncode(title) + " - Database information</title>"
          << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">";
    lines << "<style type=\"text/css\">"
          << "<!--"
          << "a:visited {"
          << "\tcolor: #000000;"
          << "}"
          << "a:hover {"
          << "\ttext-decoration: underline;"
          << "}"
          << "body {"
          << "\tfont-family: Tahoma, Verdana, Arial, Helvetica, sans-serif;"
          << "\tfont-size: 12px;"
          << "\tcolor: #000000;"
          << "\tbackground-color: #EEEEEE;"
          << "}"
          << "td {"
          << "  PADDING-BOTTOM: 2px; PADDING-LEFT: 2px; PADDING-RIGHT: 2px; PADDING-TOP: 2px"
          << "\tfont-family: Tahoma, Verdana, Arial, Helvetica, sans-serif;"
          << "\tfont-size: 12px;"
          << "}"
          << "a {"
          << "\tfont-family: Tahoma, Verdana, Arial, Helvetica, sans-serif;"
          << "\tfont-size: 11px;"
          << "\ttext-decoration: none;"
          << "\tcolor: #000000;"
          << "}"
          << "-->"
          << "</style>"
          << "</head>"
          << "";
    lines << "<body oncontextmenu=\"return false\" style=\"align:left\">"
          << "<b>Database</b><br>" << kTableOpen;
    rows(lines, DatabaseInfoValues(dm, configuredConnStr));
    lines << "</table>"
          << "<br>"
          << "<b>Connection</b><br>" << kTableOpen;
    rows(lines, ConnectionInfoValues(dm));
    lines << "</table>"
          << "</body>"
          << "</html>";
    return lines;
}

}  // namespace pellmora
