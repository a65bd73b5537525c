#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QMessageBox;

#include "app/Prompter.h"

namespace pellmora {

class TIniConfig;
class TVolumes;

// The prompting interface with the program's real dialogs.
class QtPrompter : public Prompter {
public:
    // The path prompt lists the configured file types and starts on a volume;
    // splash: the start-up window, released before any dialog shows.
    QtPrompter(const TIniConfig& config, const TVolumes& volumes, const QString& programDir,
               QWidget* splash = nullptr);

    // The window the dialogs are centred on; the main window, once it exists.
    void setParentWindow(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& text, const QString& caption, MsgIcon icon,
                   MsgButtons buttons) override;
    int choose(const QString& text, const QString& caption, MsgIcon icon,
               const QStringList& choices) override;
    PasswordAnswer askCataloguePassword(bool locked, bool wrongPassword) override;
    void releaseSplash() override;
    void setClipboardText(const QString& text) override;
    void showHtmlFile(const QString& file, const QString& options) override;
    void showText(const QString& caption, const QString& heading, const QString& text) override;
    QString selectFile(const QString& caption, const QString& prompt,
                       const QString& startFolder) override;
    QString selectFolder(const QString& caption, const QString& prompt) override;
    QStringList askFiles(const FileDialogRequest& request) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                    bool multiLine) override;
    bool selectFolderWithMask(const QString& caption, const QString& prompt,
                              const QString& initialFolder, QString& folder, QString& mask,
                              bool& subfolders) override;

private:
    const TIniConfig& config_;
    const TVolumes& volumes_;
    const QString programDir_;
    QPointer<QWidget> splash_;
    QPointer<QWidget> parent_;
};

// Widens a message box so that its caption is shown whole.
void KeepCaptionWhole(QMessageBox& box);

// Message texts keep CR LF line breaks; a label shows LF only.
QString DisplayText(const QString& text);

}  // namespace pellmora
