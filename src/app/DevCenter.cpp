/*
 * Produces the developer-center page and decides what its links may do. DownloadNews fetches the
 * update response for this build and stores it in the user folder through a temporary file.
 * RenderDevCenter then needs that file: without it, the result names the welcome template's path;
 * with it, the news template is filled from the response's INI-like [Version] and [News_<lang>]
 * sections. Templates are looked up in the user folder before the shared one. Links clicked in the
 * page go through ClassifyDevCenterLink, which lets through only a language change, web addresses
 * and reduced mail links.
 */
#include "app/DevCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "app/AppInfo.h"
#include "app/InetUnit.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

QString WithSlash(const QString& dir) { return dir.endsWith('/') ? dir : dir + '/'; }

// The sections of the response we read, keys lower-cased, the first of repeats kept.
struct Response {
    QHash<QString, QString> version;
    QHash<QString, QString> news;
};

// Lines are trimmed, and blank ones or ';' comments are skipped. Section names are lower-cased,
// and only "version" and the news section collect keys. For example, "[Version]" then
// "AviableBuild = 120" gives version["aviablebuild"] = " 120": the key is trimmed, but the value
// keeps its leading space.
Response ParseResponse(const QString& text, const QString& newsSection) {
    Response r;
    QHash<QString, QString>* current = nullptr;
    const QString version = "version";
    const QString news = newsSection.toLower();
    for (QStringView line : QStringView(text).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            // For "[News_en]", end is 8, and mid(1, 7) gives "News_en". With no ']', the rest of
            // the line is the name.
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed().toString().toLower();
            current = name == version ? &r.version : name == news ? &r.news : nullptr;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines before any known section, lines with no '=', and lines starting with '=' are
        // skipped.
        if (!current || eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        if (!current->contains(key)) current->insert(key, line.mid(eq + 1).toString());
    }
    return r;
}

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// The response's text in the charset it names; Latin-1 when that one is unknown.
QString DecodeResponse(const QByteArray& bytes, const QString& charset) {
    // An unknown or empty charset name leaves the decoder invalid, so Latin-1 is used.
    QStringDecoder decoder(charset.toUtf8().constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder.decode(bytes);
}

void ReplaceAll(QString& text, const QString& placeholder, const QString& value) {
    text.replace(placeholder, value, Qt::CaseInsensitive);
}

}  // namespace

// Both folders get a trailing slash, so TemplateFile can join a name to either one directly.
TDevCenterFiles::TDevCenterFiles(const QString& userFolder, const QString& sharedFolder)
    : user_(WithSlash(userFolder)), shared_(WithSlash(sharedFolder)) {}

QString TDevCenterFiles::TemplateFile(const QString& name) const {
    // The user folder comes first, so a template there overrides the shared copy.
    for (const QString& dir : {user_, shared_})
        if (QFileInfo(dir + name).isFile()) return dir + name;
    return QString();
}

// Takes the version's fourth field, masked to 16 bits. "1.2.3.70000" gives 4464, and an empty
// version gives 0.
int ProgramBuild() { return VersionText().section('.', 3, 3).toInt() & 0xFFFF; }

bool IsDevCenterLanguage(const QString& lang) {
    // Allows 1 to 10 letters or hyphens: "pt-BR" passes, while "en_US" and "" fail.
    static const QRegularExpression form("^[A-Za-z-]{1,10}$");
    return form.match(lang).hasMatch();
}

QString DevCenterLanguage(const QString& configured) {
    return IsDevCenterLanguage(configured) ? configured : QStringLiteral("en");
}

QString DevCenterUpdateUrl(const QString& homeSite, int build) {
    return homeSite + "update.php?b=" + QString::number(build);
}

QString DevCenterErrorPage(const QString& message) {
    return "<html><head><title>Error</title>\r\n"
           "<META http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
           "</head><body oncontextmenu=\"return false\"><div style=\"font-family: Tahoma, "
           "Verdana, Arial, Helvetica, sans-serif; font-size: 12px\">\r\n" +
           message + "\r\n</div></body></html>\r\n";
}

TDevCenterPage RenderNewsPage(const QString& templ, const QByteArray& response, const QString& lang,
                              const TDevCenterSite& site, int build) {
    const auto error = [](const QString& message) {
        TDevCenterPage p;
        p.error = true;
        p.text = DevCenterErrorPage(message);
        return p;
    };
    QString page = templ;
    // All placeholders are matched without regard to case.
    ReplaceAll(page, "%HOMESITE%", site.homeSite);
    ReplaceAll(page, "%EMAIL%", site.email);

    // The section names are ASCII: read them from Latin-1, then the texts in their charset.
    const QString newsSection = "News_" + lang;
    // This first pass reads only the build number and the charset. Section and key names are ASCII
    // in any charset, so Latin-1 finds them.
    const Response head = ParseResponse(QString::fromLatin1(response), newsSection);
    bool ok = false;
    const int available = head.version.value("aviablebuild").trimmed().toInt(&ok);
    // A missing, non-numeric or zero build makes the whole result an error page.
    if (!ok || available == 0)
        return error(
            "Format error: Recieved data unrecognized. Check your internet connection and try "
            "again.");
    const QString charset = head.news.value("charset", "iso-8859-1").trimmed();
    const Response r = ParseResponse(DecodeResponse(response, charset), newsSection);
    ReplaceAll(page, "%CHARSET%", Escaped(charset));

    const bool ru = lang.compare("ru", Qt::CaseInsensitive) == 0;
    QString versionText;
    // A newer version is announced only when the running build is lower than the one on offer.
    if (build < available) {
        const QString more = site.homeSite + "software.php";
        versionText =
            (ru ? QString::fromUtf8("Доступна новая версия: ") : QString("New version aviable: ")) +
            Escaped(r.version.value("aviableversion")) + ".<br><a href=\"" + more +
            "\" target=\"_blank\" title=\"" + more + "\">" +
            (ru ? QString::fromUtf8("Подробней&gt;&gt;</a>") : QString("Learn more&gt;&gt;</a>"));
    } else {
        versionText =
            ru ? QString::fromUtf8("Новых версий нет.") : QString("New versions unaviable.");
    }
    ReplaceAll(page, "%VERSION_TEXT%", versionText);

    const qsizetype begin = page.indexOf("%BEGIN_REP%", 0, Qt::CaseInsensitive);
    if (begin < 0) return error("Template error: %BEGIN_REP% not found");
    const qsizetype blockStart = begin + qsizetype(strlen("%BEGIN_REP%"));
    const qsizetype end = page.indexOf("%END_REP%", blockStart, Qt::CaseInsensitive);
    if (end < 0) return error("Template error: %END_REP% not found or misplaced");
    // The text between the two markers is the per-item block; it is copied once for each news
    // item.
    const QString block = page.mid(blockStart, end - blockStart);

    int n = 0;
    while (!r.news.value("date" + QString::number(n + 1)).isEmpty()) ++n;
    QString items;
    items.reserve(qsizetype(n) * (block.size() + 64));
    // Items go from the highest number down, so item 2 comes out before item 1.
    for (int k = n; k >= 1; --k) {
        QString item = block;
        // Dates are plain text; a body is the site's own markup.
        ReplaceAll(item, "%N_DATE%", Escaped(r.news.value("date" + QString::number(k))));
        ReplaceAll(item, "%N_BODY%", r.news.value("body" + QString::number(k)));
        items += item;
    }
    // The markers and the block between them are replaced by the items. %NEWS_COUNT% is filled
    // after this, so it may appear inside the block too.
    page = page.left(begin) + items + page.mid(end + qsizetype(strlen("%END_REP%")));
    ReplaceAll(page, "%NEWS_COUNT%", QString::number(n));
    TDevCenterPage p;
    p.text = page;
    return p;
}

TDevCenterPage RenderDevCenter(const TDevCenterFiles& files, const QString& lang,
                               const TDevCenterSite& site, int build) {
    // With no stored response, the welcome page is given by file path, not by text; text is set
    // only for the error page.
    if (!QFileInfo::exists(files.ResponseFile())) {
        TDevCenterPage p;
        p.welcome = true;
        p.file = files.TemplateFile("welcome_" + lang + ".htm");
        if (p.file.isEmpty()) {
            p.error = true;
            p.text = DevCenterErrorPage("Template error: welcome_" + lang + ".htm not found");
        }
        return p;
    }
    const QString templFile = files.TemplateFile("news_" + lang + ".htm");
    QFile t(templFile);
    // A template that is missing or unreadable gives the same error page.
    if (templFile.isEmpty() || !t.open(QIODevice::ReadOnly)) {
        TDevCenterPage p;
        p.error = true;
        p.text = DevCenterErrorPage("Template error: news_" + lang + ".htm not found");
        return p;
    }
    QFile f(files.ResponseFile());
    // An unreadable response becomes empty bytes, which RenderNewsPage turns into the format
    // error.
    const QByteArray response = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return RenderNewsPage(QString::fromUtf8(t.readAll()), response, lang, site, build);
}

NewsDownload DownloadNews(const TIniConfig& config, const TDevCenterFiles& files,
                          const TDevCenterSite& site, int build) {
    // Creates the user folder first, so the temporary sibling of the response file can be made
    // there.
    QDir().mkpath(files.UserFolder());
    QByteArray body;
    try {
        body = DownloadUrl(config, DevCenterUpdateUrl(site.homeSite, build));
    } catch (const EInetError& e) {
        qCWarning(lcApp) << "news download failed:" << e.text();
        return NewsDownload::Failed;
    }
    // An empty body leaves any stored response untouched.
    if (body.isEmpty()) return NewsDownload::Empty;
    TempSibling temp(files.ResponseFile());
    QFile out;
    QString why;
    if (temp.ok() && out.open(temp.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) &&
        out.write(body) == body.size() && out.flush()) {
        out.close();
        // The response file is replaced only after the whole body is written and flushed. If any
        // step fails, the earlier file stays and Failed is returned.
        if (temp.commit(0644, false, &why)) return NewsDownload::Stored;
    }
    qCWarning(lcApp) << "the news could not be stored:" << why << out.errorString();
    return NewsDownload::Failed;
}

namespace {

bool HasControl(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// A mail link as the desktop gets it: the address, a subject and a body. Whatever
// else a mail program might act on (attachments, more recipients, headers) is
// dropped; an address with control characters is refused.
TDevCenterLink MailLink(const QString& target) {
    // The link starts as Refused, so an early return refuses it.
    TDevCenterLink link{TDevCenterLink::Refused, target};
    const QUrl url(target);
    const QString address = url.path(QUrl::FullyDecoded);
    if (HasControl(address)) return link;
    QString subject, body;
    bool hasSubject = false, hasBody = false;
    // Only the first subject and the first body are kept, matched without regard to case; every
    // other query item is dropped.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!hasSubject && key.compare("subject", Qt::CaseInsensitive) == 0) {
            subject = value;
            hasSubject = true;
        } else if (!hasBody && key.compare("body", Qt::CaseInsensitive) == 0) {
            body = value;
            hasBody = true;
        }
    }
    // A line break in the subject could start a header of its own.
    for (QChar& c : subject)
        if (c.category() == QChar::Other_Control) c = ' ';
    QStringList query;
    if (hasSubject) query << "subject=" + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    if (hasBody) query << "body=" + QString::fromLatin1(QUrl::toPercentEncoding(body));
    link.kind = TDevCenterLink::Open;
    // The address is percent-encoded again, with '@', ',' and '+' left as they are.
    link.value = "mailto:" + QString::fromLatin1(QUrl::toPercentEncoding(address, "@,+"));
    if (!query.isEmpty()) link.value += "?" + query.join('&');
    return link;
}

}  // namespace

// A target with none of the three prefixes returns a default-made link with an empty value.
TDevCenterLink ClassifyDevCenterLink(const QString& target) {
    TDevCenterLink link;
    if (target.startsWith("mailto:", Qt::CaseInsensitive)) return MailLink(target);
    if (target.startsWith("SETLANG:", Qt::CaseInsensitive)) {
        // The text after "SETLANG:" (8 characters) is the language, checked against the same form
        // the page's language must have.
        link.value = target.mid(8);
        link.kind =
            IsDevCenterLanguage(link.value) ? TDevCenterLink::SetLang : TDevCenterLink::BadLang;
        return link;
    }
    if (target.startsWith("EXEC:", Qt::CaseInsensitive)) {
        // The rest is percent-decoded and trimmed, and one pair of surrounding quotes is dropped,
        // so "%22...%22" loses its quotes.
        QString rest = QUrl::fromPercentEncoding(target.mid(5).toUtf8()).trimmed();
        if (rest.size() >= 2 && rest.startsWith('"') && rest.endsWith('"'))
            rest = rest.mid(1, rest.size() - 2);
        link.value = rest;
        // Only addresses for the desktop's browser and mail program: a downloaded
        // page must not start programs or open local files.
        const QString scheme = QUrl(rest).scheme().toLower();
        if (scheme == "mailto") return MailLink(rest);
        link.kind =
            scheme == "http" || scheme == "https" ? TDevCenterLink::Open : TDevCenterLink::Refused;
        return link;
    }
    return link;
}

}  // namespace pellmora
