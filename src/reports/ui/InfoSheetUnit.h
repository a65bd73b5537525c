#pragma once

#include <QWidget>
#include <functional>

#include "reports/InfoSheet.h"

class QAction;
class QComboBox;
class QToolBar;
class QUrl;

namespace pellmora {

class HtmlView;
class Prompter;
class TIniConfig;
class TMainDataModule;

// One record's sheet: the built-in layout or a template filled with the
// record, shown in the program's HTML view; it can follow the main list.
class TfrmInfoSheet : public QWidget {
    Q_OBJECT
public:
    TfrmInfoSheet(TMainDataModule& dm, TIniConfig& config, Prompter& prompter,
                  const QStringList& templateFolders, const QString& recordKey,
                  QWidget* parent = nullptr);
    ~TfrmInfoSheet() override;

    // The record selected in the main list, empty when none; Follow asks it.
    std::function<QString()> ListSelection;
    // Starts an "EXEC:" link's target; the default opens it on the desktop.
    std::function<void(const QString& target)> ExecLauncher;

    // The main list's selection changed: followed while Follow is on.
    void FollowSelection();
    // Renders the page anew and shows it.
    void Refresh();

    QString OutputFile() const { return outputFile_; }
    QString CompanionFolder() const { return CompanionFolderOf(outputFile_); }
    const TInfoSheetRecord& Record() const { return record_; }
    bool RecordFound() const { return found_; }
    HtmlView* Browser() const { return WebBrowser; }
    QComboBox* TemplateCombo() const { return TemplateBox; }
    QComboBox* CharsetCombo() const { return CharsetBox; }
    QAction* FollowAction() const { return FollowItem; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void LoadRecord(const QString& key);
    // Writes the page; false (told to the user) when it could not be made.
    bool Render();
    bool BeforeNavigate(const QUrl& url);
    void SaveClick();

    TMainDataModule& dm_;
    TIniConfig& config_;
    Prompter& prompter_;
    QStringList templateFolders_;
    TSheetTemplates templates_;
    TInfoSheetRecord record_;
    QString charset_;
    QString outputFile_;
    bool found_ = false;
    bool navigating_ = false;
    bool shown_ = false;
    // The page shown is ours, made from a template: its EXEC: links may run.
    bool templatePage_ = false;

    QToolBar* ToolBar = nullptr;
    QToolBar* CharsetToolbar = nullptr;
    QAction* FollowItem = nullptr;
    QComboBox* TemplateBox = nullptr;
    QComboBox* CharsetBox = nullptr;
    HtmlView* WebBrowser = nullptr;
};

}  // namespace pellmora
