/*
 * Builds the About dialog: the icon, the title, the version, and link labels for the configured
 * home site and author e-mail, each with a right-click "Copy link" menu. The link actions go
 * through a TDesktopLinks value, so the URL opener and the mail sender can be replaced; Desktop()
 * wires both to QDesktopServices. Mail errors are reported through the Prompter, which also
 * performs the clipboard copies.
 */
#include "app/ui/AboutUnit.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppInfo.h"
#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "platform/SendMail.h"

namespace pellmora {

TDesktopLinks TDesktopLinks::Desktop() {
    TDesktopLinks links;
    // This returns whether the desktop accepted the URL, but the dialog's home link ignores that
    // result.
    links.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    links.sendMail = [](TMAPIMail& mail) {
        // The opener is installed on the mail object before Send runs, so Send has it available.
        mail.OpenUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
        mail.Send();
    };
    return links;
}

QLabel* MakeLinkLabel(const QString& text, const QString& copied, Prompter& prompter,
                      std::function<void()> activate, QWidget* parent) {
    // The text is HTML-escaped, so an address containing '<' or '&' shows literally. The href is
    // never followed, because activation calls activate instead.
    auto* label = new QLabel("<a href=\"#\">" + text.toHtmlEscaped() + "</a>", parent);
    label->setToolTip(copied);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [activate = std::move(activate)](const QString&) { activate(); });
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(label, &QWidget::customContextMenuRequested, label,
                     [label, copied, &prompter](const QPoint& p) {
                         // The menu is local, and exec blocks until the menu closes.
                         QMenu menu;
                         QAction* copy = menu.addAction("Copy link");
                         QObject::connect(copy, &QAction::triggered, label, [&prompter, copied] {
                             prompter.setClipboardText(copied);
                         });
                         menu.exec(label->mapToGlobal(p));
                     });
    return label;
}

void MailAuthor(const TDesktopLinks& links, Prompter& prompter, const QString& email,
                const QString& version) {
    TMAPIMail mail;
    mail.Recipients = {email};
    mail.Subject = "Pellmora " + version;
    mail.EditDialog = true;
    // sendMail may be empty; the result check below runs either way.
    if (links.sendMail) links.sendMail(mail);
    // A non-zero result is turned into readable text by MapiErrorMessage and shown as an error.
    if (mail.LastResult() != 0)
        prompter.message(MapiErrorMessage(mail.LastResult()), "Error...", MsgIcon::Error);
}

TfrmAbout::TfrmAbout(const TIniConfig& config, Prompter& prompter, const TDesktopLinks& links,
                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmAbout");
    setWindowTitle("About...");
    auto* picture = new QLabel(this);
    picture->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    auto* title = new QLabel("<b>Pellmora</b>", this);
    // The label shows VersionTextWithFlags(0), while the mail subject uses VersionText().
    VersionLabel = new QLabel("Version: " + VersionTextWithFlags(0), this);
    VersionLabel->setObjectName("VersionLabel");
    const QString home = config.HomeSite;
    const QString email = config.AuthorEMail;
    auto* homeRow = new QHBoxLayout;
    homeRow->addWidget(new QLabel("Home page: ", this));
    // The home link shows and copies the same URL. links is copied into the lambda, so the
    // caller's TDesktopLinks object need not outlive the dialog.
    HomePageLink = MakeLinkLabel(
        home, home, prompter, [links, home] { links.openUrl(QUrl(home)); }, this);
    HomePageLink->setObjectName("HomePageLink");
    homeRow->addWidget(HomePageLink);
    homeRow->addStretch();
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(new QLabel("E-Mail: ", this));
    EMailLink = MakeLinkLabel(
        email, email, prompter,
        [links, &prompter, email] { MailAuthor(links, prompter, email, VersionText()); }, this);
    EMailLink->setObjectName("EMailLink");
    mailRow->addWidget(EMailLink);
    mailRow->addStretch();
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("CloseBtn");
    // As the default button, Close is also what Enter triggers.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(VersionLabel);
    texts->addLayout(homeRow);
    texts->addLayout(mailRow);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The fixed size keeps the user from resizing the dialog.
    setFixedSize(420, 200);
}

}  // namespace pellmora
