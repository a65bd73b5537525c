#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QToolBar;

namespace pellmora {

class HtmlView;
class Prompter;
class TIniConfig;
class TMainDataModule;
class TStatsPages;

// The statistics window: pages made on demand from counts of the catalogue,
// linked by "stats:" addresses that the window answers itself.
class TfrmStats : public QDialog {
    Q_OBJECT
public:
    TfrmStats(TMainDataModule& dm, const TIniConfig& config, Prompter& prompter,
              QWidget* parent = nullptr);
    ~TfrmStats() override;

    // Builds the page of a request ("general", "year?phantom=0") and shows it.
    void GenerateRequest(const QString& request);
    QString OutputFile() const { return outputFile_; }
    HtmlView* Browser() const { return WebBrowser; }
    QComboBox* CharsetCombo() const { return CharsetBox; }
    const TStatsPages& Pages() const { return *pages_; }

private:
    void CharsetChange();
    bool BeforeNavigate(const QUrl& url);

    TMainDataModule& dm_;
    Prompter& prompter_;
    std::unique_ptr<TStatsPages> pages_;
    QString outputFile_;
    QToolBar* CharsetToolbar = nullptr;
    QComboBox* CharsetBox = nullptr;
    HtmlView* WebBrowser = nullptr;
};

}  // namespace pellmora
