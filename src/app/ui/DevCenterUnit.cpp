/*
 * A Qt window with two tabs: the project's news, rendered into an embedded HtmlView, and a page of
 * links to the home site and the author's mail. The constructor creates a page file in the user
 * folder, and the destructor deletes it. On first show the window labels its links page in the
 * chosen language, then either downloads the news and renders them, or renders the stored answer.
 * Every navigation in the view passes BeforeNavigate, which uses ClassifyDevCenterLink to change
 * the language, open an address on the desktop or refuse it. The window writes DevCenterLang and
 * NewWndMaximize back into the shared config.
 */
#include "app/ui/DevCenterUnit.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "app/AppInfo.h"
#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "app/ui/HtmlView.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// The page in the charset it declares when that one can carry its text (a Russian
// page under the default Latin-1 cannot); else in UTF-8, declared so.
QByteArray EncodePageText(QString page) {
    // The captured name runs up to the first character outside this set, so
    // "charset=iso-8859-1\">" gives "iso-8859-1".
    static const QRegularExpression declared("charset=([A-Za-z0-9_.:-]+)",
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = declared.match(page);
    // A page that declares no charset is written as UTF-8, and no declaration is added.
    if (!m.hasMatch()) return page.toUtf8();
    const QByteArray name = m.captured(1).toLatin1();
    QStringEncoder encoder(name.constData(), QStringEncoder::Flag::Stateless);
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    // A name Qt does not know makes both invalid, so the page falls through to the UTF-8 branch.
    if (encoder.isValid() && decoder.isValid()) {
        // Characters the charset lacks do not always count as errors: read it back.
        const QByteArray bytes = encoder.encode(page);
        // The text is kept in the declared charset only if decoding the bytes gives back exactly
        // the same text; for example, Cyrillic text under iso-8859-1 reads back differently and so
        // is rewritten.
        if (!encoder.hasError() && QString(decoder.decode(bytes)) == page) return bytes;
    }
    // Only the captured name is replaced, so "charset=iso-8859-1" becomes "charset=utf-8" and the
    // rest of the page is unchanged; the declaration then matches the UTF-8 bytes returned.
    page.replace(m.capturedStart(1), m.capturedLength(1), "utf-8");
    return page.toUtf8();
}

}  // namespace

// site_ copies the home site and mail address from config once, so later config changes do not
// reach an open window.
TfrmDevCenter::TfrmDevCenter(TIniConfig& config, Prompter& prompter, const TDevCenterFiles& files,
                             const TDesktopLinks& links, bool download, QWidget* parent)
    : QWidget(parent),
      config_(config),
      prompter_(prompter),
      files_(files),
      links_(links),
      site_{config.HomeSite, config.AuthorEMail},
      download_(download) {
    setObjectName("frmDevCenter");
    setWindowTitle("Dev Center...");
    {
        // Beside the stored answer, so that a template's relative links resolve there.
        QDir().mkpath(files_.UserFolder());
        QTemporaryFile temp(files_.UserFolder() + "devXXXXXX.htm");
        // The file must outlive the QTemporaryFile object because ShowPage rewrites it by name; if
        // it cannot be opened, pageFile_ stays empty and ShowPage only logs a warning.
        temp.setAutoRemove(false);
        if (temp.open()) pageFile_ = temp.fileName();
    }

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    WebBrowser = new HtmlView(prompter, this);
    WebBrowser->setObjectName("WebBrowser");
    // The hook's return value decides whether the view goes on; true cancels the navigation.
    WebBrowser->BeforeNavigate = [this](const QUrl& url) { return BeforeNavigate(url); };
    PageControl->addTab(WebBrowser, "News");

    auto* linksPage = new QWidget(this);
    LinksHeading = new QLabel(linksPage);
    HomeSiteCaption = new QLabel(linksPage);
    EMailCaption = new QLabel(linksPage);
    const QString home = site_.homeSite;
    const QString email = site_.email;
    HomeSiteLink = MakeLinkLabel(
        home, home, prompter, [this, home] { links_.openUrl(QUrl(home)); }, linksPage);
    HomeSiteLink->setObjectName("HomeSiteLink");
    EMailLink = MakeLinkLabel(
        email, email, prompter,
        [this, email] { MailAuthor(links_, prompter_, email, VersionTextWithFlags(0)); },
        linksPage);
    EMailLink->setObjectName("EMailLink");
    auto* grid = new QGridLayout(linksPage);
    grid->addWidget(LinksHeading, 0, 0, 1, 2);
    grid->addWidget(HomeSiteCaption, 1, 0);
    grid->addWidget(HomeSiteLink, 1, 1);
    grid->addWidget(EMailCaption, 2, 0);
    grid->addWidget(EMailLink, 2, 1);
    grid->setColumnStretch(1, 1);
    // The empty fourth row takes the spare height and keeps the three rows at the top.
    grid->setRowStretch(3, 1);
    PageControl->addTab(linksPage, "Links");

    auto* corner = new QWidget(this);
    auto* buttons = new QHBoxLayout(corner);
    buttons->setContentsMargins(0, 0, 0, 0);
    GetNewsBtn = new QPushButton("Get News", corner);
    GetNewsBtn->setObjectName("GetNewsBtn");
    ReloadBtn = new QPushButton("Reload", corner);
    ReloadBtn->setObjectName("ReloadBtn");
    buttons->addWidget(GetNewsBtn);
    buttons->addWidget(ReloadBtn);
    // The buttons sit in the tab bar's top-right corner, so they stay visible whichever tab is
    // open.
    PageControl->setCornerWidget(corner, Qt::TopRightCorner);
    connect(GetNewsBtn, &QPushButton::clicked, this, &TfrmDevCenter::GetNewsBtnClick);
    connect(ReloadBtn, &QPushButton::clicked, this, &TfrmDevCenter::ReloadBtnClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl);
    resize(640, 480);
}

TfrmDevCenter::~TfrmDevCenter() {
    // An empty name means no page file was created, so there is nothing to remove.
    if (!pageFile_.isEmpty()) QFile::remove(pageFile_);
}

void TfrmDevCenter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent runs again each time the window is shown after being hidden; the labels and the
    // news are loaded only the first time.
    if (shown_) return;
    shown_ = true;
    // The captions are created without text and get it here, before the first page is shown.
    SetLinksTexts();
    if (download_)
        GetNewsBtnClick();
    else
        ReloadBtnClick();
}

void TfrmDevCenter::closeEvent(QCloseEvent* event) {
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Inside an MDI area the maximized state belongs to the subwindow frame, not to this widget.
    config_.NewWndMaximize = frame ? frame->isMaximized() : isMaximized();
    event->accept();
}

QString TfrmDevCenter::Language() const { return DevCenterLanguage(config_.DevCenterLang); }

void TfrmDevCenter::SetLinksTexts() {
    // Any language other than "ru", compared without regard to case, gets the English captions.
    const bool ru = Language().compare("ru", Qt::CaseInsensitive) == 0;
    LinksHeading->setText(ru ? QString::fromUtf8("Здесь вы можете найти полезные для вас ресурсы")
                             : QString("Here you can find some useful resources"));
    HomeSiteCaption->setText(ru ? QString::fromUtf8("Официальный сайт программы:")
                                : QString("Official homepage:"));
    EMailCaption->setText(ru ? QString::fromUtf8("E-Mail автора:") : QString("Author's E-Mail:"));
}

void TfrmDevCenter::GetNewsBtnClick() {
    // Empty leaves the page as it is; Failed warns and then still shows the stored answer; Stored
    // shows the new one.
    switch (DownloadNews(config_, files_, site_, ProgramBuild())) {
        case NewsDownload::Empty:
            return;
        case NewsDownload::Failed:
            prompter_.message("Can't download news from " + site_.homeSite, "Error...",
                              MsgIcon::Warning);
            break;
        case NewsDownload::Stored:
            break;
    }
    ReloadBtnClick();
}

void TfrmDevCenter::ReloadBtnClick() {
    const TDevCenterPage page = RenderDevCenter(files_, Language(), site_, ProgramBuild());
    // A welcome page without an error is opened from its own file, so its relative links resolve
    // there; every other page is written to pageFile_ as text.
    if (page.welcome && !page.error) {
        WebBrowser->Navigate(page.file);
        return;
    }
    ShowPage(page.text);
}

void TfrmDevCenter::ShowPage(const QString& text) {
    QFile f(pageFile_);
    // Truncate drops the previous, possibly longer page; Navigate then sees the same file and
    // reloads it.
    if (pageFile_.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcApp) << "the developer centre's page cannot be written:" << pageFile_;
        return;
    }
    f.write(EncodePageText(text));
    f.close();
    WebBrowser->Navigate(pageFile_);
}

bool TfrmDevCenter::BeforeNavigate(const QUrl& url) {
    const TDevCenterLink link = ClassifyDevCenterLink(url.toString());
    switch (link.kind) {
        case TDevCenterLink::Follow:
            // Returning false lets the view follow the link itself.
            return false;
        case TDevCenterLink::SetLang:
            // The new language is stored before the captions and the page are redone, because both
            // read it through Language().
            config_.DevCenterLang = link.value;
            SetLinksTexts();
            ReloadBtnClick();
            return true;
        case TDevCenterLink::BadLang:
            qCWarning(lcApp) << "a page asked for the language" << link.value << "- refused";
            return true;
        case TDevCenterLink::Open:
            links_.openUrl(QUrl(link.value));
            return true;
        case TDevCenterLink::Refused:
            prompter_.message("Only web and mail addresses are opened from this page; \"" +
                                  link.value + "\" was refused.",
                              "Error...", MsgIcon::Warning);
            return true;
    }
    // Any kind not listed above is cancelled.
    return true;
}

}  // namespace pellmora
