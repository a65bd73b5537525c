#pragma once

#include <QByteArray>
#include <QString>

namespace pellmora {

class TIniConfig;

// The developer centre's files: the last response and the page written from it
// live in the user's folder; the page templates are taken from there first,
// then from the folder shipped with the program.
class TDevCenterFiles {
public:
    TDevCenterFiles(const QString& userFolder, const QString& sharedFolder);

    QString UserFolder() const { return user_; }
    QString ResponseFile() const { return user_ + "update.php"; }
    // The template's path, or empty when neither folder has it.
    QString TemplateFile(const QString& name) const;

private:
    QString user_;
    QString shared_;
};

// The addresses the pages and links name.
struct TDevCenterSite {
    QString homeSite;  // ends with "/"
    QString email;
};

// The program's build: the last field of its version.
int ProgramBuild();
// A language a page may set: 1 to 10 ASCII letters and "-".
bool IsDevCenterLanguage(const QString& lang);
// The configured language, "en" when empty or unusable.
QString DevCenterLanguage(const QString& configured);
QString DevCenterUpdateUrl(const QString& homeSite, int build);

// A page of the developer centre; an error page when error is set.
struct TDevCenterPage {
    bool welcome = false;  // no response yet: show the welcome template (file)
    QString file;
    QString text;
    bool error = false;
};

QString DevCenterErrorPage(const QString& message);
// The news page from a template and a response (steps after the welcome check).
TDevCenterPage RenderNewsPage(const QString& templ, const QByteArray& response, const QString& lang,
                              const TDevCenterSite& site, int build);
// The page for the stored response, or the welcome page when there is none.
TDevCenterPage RenderDevCenter(const TDevCenterFiles& files, const QString& lang,
                               const TDevCenterSite& site, int build);

// "Get News": what came of the download.
enum class NewsDownload { Stored, Empty, Failed };
NewsDownload DownloadNews(const TIniConfig& config, const TDevCenterFiles& files,
                          const TDevCenterSite& site, int build);

// A page link's target as the developer centre takes it.
struct TDevCenterLink {
    enum Kind { Follow, SetLang, BadLang, Open, Refused };
    Kind kind = Follow;
    QString value;  // the language, or the address to open
};
TDevCenterLink ClassifyDevCenterLink(const QString& target);

}  // namespace pellmora
