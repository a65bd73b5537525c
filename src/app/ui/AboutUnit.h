#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;

namespace pellmora {

class Prompter;
class TIniConfig;
class TMAPIMail;

// How the program's own windows reach the desktop: the browser and the mail program.
struct TDesktopLinks {
    std::function<bool(const QUrl& url)> openUrl;
    std::function<void(TMAPIMail& mail)> sendMail;
    // The desktop's own: QDesktopServices, and xdg-email falling back to a mailto: address.
    static TDesktopLinks Desktop();
};

// A link label showing text; a click runs activate, its context menu "Copy link"
// puts copied on the clipboard.
QLabel* MakeLinkLabel(const QString& text, const QString& copied, Prompter& prompter,
                      std::function<void()> activate, QWidget* parent);

// A new message to the author, subject "Pellmora " and the version; a failed hand-off
// to the mail program is told.
void MailAuthor(const TDesktopLinks& links, Prompter& prompter, const QString& email,
                const QString& version);

// "About...": version, the home page and the author's address.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    TfrmAbout(const TIniConfig& config, Prompter& prompter, const TDesktopLinks& links,
              QWidget* parent = nullptr);

    QLabel* VersionLabel = nullptr;
    QLabel* HomePageLink = nullptr;
    QLabel* EMailLink = nullptr;
};

}  // namespace pellmora
