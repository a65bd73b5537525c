#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "net/FtpSession.h"

class QCloseEvent;
class QLineEdit;
class QThread;
class QToolBar;
class QToolButton;

namespace pellmora {

class HtmlView;
class Prompter;
class TFtpPasswordAsker;
class TIniConfig;

// "FTP Client": a server's folder as a page of links. Folders open in the
// window; a file is handed to DownloadFile, which queues it in the
// file-operations list.
class TfrmFTPClient : public QWidget {
    Q_OBJECT
public:
    TfrmFTPClient(Prompter& prompter, TIniConfig& config, TFtpPasswordAsker& passwords,
                  QWidget* parent = nullptr);
    ~TfrmFTPClient() override;

    // Wiring: a file's address (user name, no password) to download.
    std::function<void(const QString& url)> DownloadFile;

    QToolBar* ToolBar = nullptr;
    QToolButton* ConnectBtn = nullptr;
    QLineEdit* HostEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    HtmlView* WebBrowser = nullptr;
    // Seconds without a byte after which a listing fails.
    int StallSeconds = 60;

    // What the browser shows: "about:blank" or an FTP folder's address.
    QString CurrentAddress() const { return address_; }
    // A listing is on its way.
    bool Busy() const { return thread_ != nullptr; }
    void ConnectBtnClick();
    // Lists the folder of an FTP address in the browser.
    void Browse(const QString& url);

Q_SIGNALS:
    // A listing has been shown (or has failed; the page says so).
    void listingDone();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showBlank();
    void listed(const QString& url);

    Prompter& prompter_;
    TIniConfig& config_;
    TFtpPasswordAsker& passwords_;
    QString address_ = "about:blank";
    // The password the user gave for this connection; kept in memory only.
    QString password_;
    QThread* thread_ = nullptr;
    struct Result;
    std::shared_ptr<Result> result_;
    bool shownOnce_ = false;
};

}  // namespace pellmora
