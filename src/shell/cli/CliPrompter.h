#pragma once

#include "app/Prompter.h"
#include "catalogue/CatalogueDialogs.h"
#include "catalogue/RecordEditor.h"

namespace pellmora {

// The terminal's side of the prompting interface: messages go to standard
// error, the catalogue password comes from PELLMORA_PASSWORD or a prompt
// without echo; every dialog is declined.
class CliPrompter : public Prompter {
public:
    Answer message(const QString& text, const QString& caption, MsgIcon icon,
                   MsgButtons buttons) override;
    int choose(const QString& text, const QString& caption, MsgIcon icon,
               const QStringList& choices) override;
    PasswordAnswer askCataloguePassword(bool locked, bool wrongPassword) override;
    void releaseSplash() override {}
    void setClipboardText(const QString&) override {}
    void showHtmlFile(const QString&, const QString&) override {}
    void showText(const QString&, const QString&, const QString&) override {}
    QString selectFile(const QString&, const QString&, const QString&) override {
        return QString();
    }
    QString selectFolder(const QString&, const QString&) override { return QString(); }
    QStringList askFiles(const FileDialogRequest&) override { return {}; }
    bool inputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool selectFolderWithMask(const QString&, const QString&, const QString&, QString&, QString&,
                              bool&) override {
        return false;
    }

    int messageCount() const { return messages_; }

private:
    int messages_ = 0;
};

// The terminal opens only the catalogue it is given and never upgrades one:
// both catalogue dialogs are declined.
class CliCatalogueDialogs : public TCatalogueDialogs {
public:
    SelectionAnswer SelectCatalogue(const CatalogueSelectionRequest&) override {
        return SelectionAnswer::Exit;
    }
    bool ImportCatalogue(TMainDataModule&, const CatalogueImportRequest&) override { return false; }
    // The terminal opens catalogues itself and never converts one.
    void ShowStorageProgress(qint64, qint64) override {}
    void EndStorageProgress() override {}
};

// Imports from the terminal never open the record editor.
class CliRecordEditor : public TRecordEditor {
public:
    bool EditRecords(TMainDataModule&, const EditRecordsRequest&) override { return false; }
};

// One line from the terminal without echo; false when there is no terminal.
bool ReadPasswordFromTerminal(const QString& prompt, QString& password);

}  // namespace pellmora
