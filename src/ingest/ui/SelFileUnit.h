/*
 * Declares the path prompt: one dialog class with three modes, driven through static helpers that
 * build, run and read the dialog in one call. The widget pointers are public so the helpers can
 * read the answers straight from the controls. The dialog keeps references to the configuration
 * and the prompter, so both must outlive it.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellmora {

class Prompter;

class TIniConfig;
class TVolumes;

// The path prompt: a file, a folder, or a folder with a mask.
class TfrmSelectFile : public QDialog {
    Q_OBJECT
public:
    // FileMode browses for a file with the import filters; the other two modes browse for a
    // folder, and only FolderWithMaskMode shows the mask and subfolder controls.
    enum Mode { FileMode, FolderMode, FolderWithMaskMode };

    TfrmSelectFile(Mode mode, const QString& caption, const QString& prompt,
                   const TIniConfig& config, Prompter& prompter, QWidget* parent = nullptr);

    // File mode: where the chooser starts.
    QString StartFolder;

    QLabel* PromptLabel = nullptr;
    QLineEdit* PathEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QLabel* MaskLabel = nullptr;
    QComboBox* MaskCombo = nullptr;
    QCheckBox* SubdirsCheck = nullptr;

    static QString SelectFile(const QString& caption, const QString& prompt,
                              const QString& startFolder, const TIniConfig& config,
                              Prompter& prompter, const QString& programDir,
                              const TVolumes& volumes, QWidget* parent = nullptr);
    static QString SelectFolder(const QString& caption, const QString& prompt,
                                const TIniConfig& config, Prompter& prompter,
                                QWidget* parent = nullptr);
    static bool SelectFolderWithMask(const QString& caption, const QString& prompt,
                                     const QString& initialFolder, QString& folder, QString& mask,
                                     bool& subfolders, const TIniConfig& config, Prompter& prompter,
                                     QWidget* parent = nullptr);

private:
    void BrowseBtnClick();
    Mode mode_;
    const TIniConfig& config_;
    Prompter& prompter_;
};

}  // namespace pellmora
