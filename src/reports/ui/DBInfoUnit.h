#pragma once

#include <QDialog>

namespace pellmora {

class HtmlView;
class Prompter;
class TIniConfig;
class TMainDataModule;

// The state of the open catalogue and its connection, as a page made afresh at
// every showing.
class TfrmDBInfo : public QDialog {
    Q_OBJECT
public:
    TfrmDBInfo(TMainDataModule& dm, const TIniConfig& config, Prompter& prompter,
               QWidget* parent = nullptr);
    ~TfrmDBInfo() override;

    QString PageFile() const { return pageFile_; }
    HtmlView* Browser() const { return WebBrowser; }
    // Writes the page and shows it; done at every showing.
    void ShowPage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainDataModule& dm_;
    const TIniConfig& config_;
    Prompter& prompter_;
    QString pageFile_;
    HtmlView* WebBrowser = nullptr;
};

}  // namespace pellmora
