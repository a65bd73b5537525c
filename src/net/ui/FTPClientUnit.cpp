#include "net/ui/FTPClientUnit.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "app/IniUnit.h"
#include "app/ui/HtmlView.h"
#include "net/FtpCopyFileThread.h"
#include "net/FtpFolderPage.h"
#include "platform/Logging.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

struct TfrmFTPClient::Result {
    // Set when the window goes: the listing ends at its next step.
    std::atomic<bool> stop{false};
    TFtpSession::Outcome outcome = TFtpSession::Outcome::Failed;
    bool loginRefused = false;
    QString error;
    QList<TFtpSession::Entry> entries;
};

TfrmFTPClient::TfrmFTPClient(Prompter& prompter, TIniConfig& config, TFtpPasswordAsker& passwords,
                             QWidget* parent)
    : QWidget(parent), prompter_(prompter), config_(config), passwords_(passwords) {
    setObjectName("frmFTPClient");
    setWindowTitle("FTP Client");
    ToolBar = new QToolBar;
    ToolBar->setObjectName("FtpToolbar");
    ConnectBtn = new QToolButton;
    ConnectBtn->setObjectName("ConnectBtn");
    ConnectBtn->setText("Connect");
    ConnectBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ConnectBtn->setIcon(QIcon::fromTheme("network-connect"));
    // The split part offers the same command.
    auto* menu = new QMenu(ConnectBtn);
    menu->addAction("Connect", this, [this] { ConnectBtnClick(); });
    ConnectBtn->setMenu(menu);
    ConnectBtn->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar->addWidget(ConnectBtn);
    ToolBar->addSeparator();
    ToolBar->addWidget(new QLabel("Host: "));
    HostEdit = new QLineEdit("127.0.0.1");
    HostEdit->setObjectName("HostEdit");
    HostEdit->setFixedWidth(128);
    HostEdit->setPlaceholderText("host or host:port");
    HostEdit->setToolTip("The server, with its port after a colon when it is not 21");
    ToolBar->addWidget(HostEdit);
    ToolBar->addWidget(new QLabel(" User: "));
    UserEdit = new QLineEdit("Anonymous");
    UserEdit->setObjectName("UserEdit");
    // Wide enough for the proposed "Anonymous" in any font.
    UserEdit->setFixedWidth(
        std::max(72, UserEdit->fontMetrics().horizontalAdvance("Anonymous") + 24));
    ToolBar->addWidget(UserEdit);
    WebBrowser = new HtmlView(prompter_);
    WebBrowser->setObjectName("WebBrowser");
    // Our view cannot speak FTP: its folders are listed here and shown as pages.
    WebBrowser->BeforeNavigate = [this](const QUrl& url) {
        if (url.scheme().compare("ftp", Qt::CaseInsensitive) != 0) return false;
        const QString target = url.toString();
        if (target.endsWith('/')) {
            Browse(target);
        } else if (DownloadFile) {
            DownloadFile(target);
        }
        return true;
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(WebBrowser, 1);
    connect(ConnectBtn, &QToolButton::clicked, this, [this] { ConnectBtnClick(); });
}

TfrmFTPClient::~TfrmFTPClient() {
    if (!thread_) return;
    result_->stop = true;
    thread_->disconnect(this);
    if (thread_->isFinished()) {
        thread_->wait();
        delete thread_;
        return;
    }
    // The listing holds nothing of the window: it sees its stop flag within about
    // a second and then deletes itself; the window never waits on it for long.
    QThread* listing = thread_;
    connect(listing, &QThread::finished, listing, &QObject::deleteLater);
    listing->wait(QDeadlineTimer(2000));
}

void TfrmFTPClient::showBlank() {
    address_ = "about:blank";
    password_.clear();
    WebBrowser->Navigate(QString("about:blank"));
}

void TfrmFTPClient::ConnectBtnClick() {
    if (address_ != "about:blank") {
        // Going blank ends the connection; its password goes with it.
        showBlank();
        return;
    }
    QString user = UserEdit->text().trimmed();
    // "Anonymous" as proposed; servers that tell case apart know only the small form.
    if (user.compare("anonymous", Qt::CaseInsensitive) == 0) user = "anonymous";
    QString address = "ftp://";
    if (!user.isEmpty()) address += QString::fromUtf8(QUrl::toPercentEncoding(user)) + "@";
    address += HostEdit->text().trimmed() + "/";
    Browse(address);
}

void TfrmFTPClient::Browse(const QString& url) {
    if (thread_) return;
    address_ = url;
    const TFtpAddress a = SplitFtpAddress(url);
    // An anonymous login gives no password of its own; a named one may need one.
    if (password_.isEmpty() && a.password.isEmpty()) password_ = passwords_.Remembered(a, a.user);
    const QString password = !a.password.isEmpty() ? a.password : password_;
    auto result = std::make_shared<Result>();
    result_ = result;
    const TFtpSecurity security{config_.FtpAcceptUnverifiedCertificates, config_.FtpRequireTls};
    WebBrowser->setHtml("<p>" + HtmlEncode(MaskFtpAddress(url)) + " ...</p>");
    const int stall = StallSeconds;
    thread_ = QThread::create([a, password, security, result, stall] {
        TFtpSession session(a, a.user, password, security);
        session.SetStallLimit(stall);
        result->outcome = session.List(result->entries, [&result] { return result->stop.load(); });
        result->loginRefused = session.LoginRefused();
        result->error = session.ErrorText();
    });
    connect(thread_, &QThread::finished, this, [this, url] { listed(url); });
    thread_->start();
}

void TfrmFTPClient::listed(const QString& url) {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    const std::shared_ptr<Result> r = std::move(result_);
    const TFtpAddress a = SplitFtpAddress(url);
    if (r->outcome != TFtpSession::Outcome::Ok && r->loginRefused && a.password.isEmpty()) {
        // Refused for want of a password: asked for, hidden, and kept in memory for
        // this run. A password given before and refused is said to be so first.
        if (!password_.isEmpty()) {
            passwords_.Forget(a, a.user);
            prompter_.message("The server refused the user name or password.", QString(),
                              MsgIcon::Error);
        }
        QString password;
        if (passwords_.AskFtpPassword("FTP connection to " + a.host + "...",
                                      "Password:", password)) {
            password_ = password;
            Browse(url);
            return;
        }
        password_.clear();
    }
    if (r->outcome == TFtpSession::Outcome::Ok && a.password.isEmpty() && !password_.isEmpty())
        passwords_.Remember(a, a.user, password_);
    if (r->outcome != TFtpSession::Outcome::Ok) {
        qCWarning(lcNet) << "listing" << MaskFtpAddress(url) << "failed:" << r->error;
        WebBrowser->setHtml("<p>Can't connect to &quot;" + HtmlEncode(a.host) + "&quot;</p><p>" +
                            HtmlEncode(r->error) + "</p>");
    } else {
        WebBrowser->setHtml(FtpFolderPage(a, a.user, r->entries));
    }
    Q_EMIT listingDone();
}

void TfrmFTPClient::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        showBlank();
    }
}

void TfrmFTPClient::closeEvent(QCloseEvent* event) {
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    config_.NewWndMaximize = frame ? frame->isMaximized() : isMaximized();
    event->accept();
}

}  // namespace pellmora
