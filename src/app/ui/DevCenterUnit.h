#pragma once

#include <QWidget>

#include "app/DevCenter.h"
#include "app/ui/AboutUnit.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace pellmora {

class HtmlView;
class Prompter;
class TIniConfig;

// "Dev Center...": the project's news, rendered from the home site's last answer.
class TfrmDevCenter : public QWidget {
    Q_OBJECT
public:
    // download: opened by "Check updates...": the news are fetched when first shown.
    TfrmDevCenter(TIniConfig& config, Prompter& prompter, const TDevCenterFiles& files,
                  const TDesktopLinks& links, bool download, QWidget* parent = nullptr);
    ~TfrmDevCenter() override;

    QString PageFile() const { return pageFile_; }
    QString Language() const;
    QSize sizeHint() const override { return {640, 480}; }

    QTabWidget* PageControl = nullptr;
    HtmlView* WebBrowser = nullptr;
    QPushButton* GetNewsBtn = nullptr;
    QPushButton* ReloadBtn = nullptr;
    QLabel* LinksHeading = nullptr;
    QLabel* HomeSiteCaption = nullptr;
    QLabel* EMailCaption = nullptr;
    QLabel* HomeSiteLink = nullptr;
    QLabel* EMailLink = nullptr;

    void GetNewsBtnClick();
    void ReloadBtnClick();
    // "Check updates..." on an open window.
    void CheckUpdates() { GetNewsBtnClick(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool BeforeNavigate(const QUrl& url);
    void SetLinksTexts();
    void ShowPage(const QString& text);

    TIniConfig& config_;
    Prompter& prompter_;
    TDevCenterFiles files_;
    TDesktopLinks links_;
    TDevCenterSite site_;
    bool download_;
    bool shown_ = false;
    QString pageFile_;
};

}  // namespace pellmora
