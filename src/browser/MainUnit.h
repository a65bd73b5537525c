/*
 * Declares the frame window whose constructor runs the start-up sequence. The menu, action and
 * tray pointers are null until CreateMenus and FormCreate fill them during construction, and
 * TrayIcon stays null where the desktop has no tray. The window keeps a reference to the shared
 * context, which must outlive it.
 */
#pragma once

#include <QMainWindow>

class QAction;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;

namespace pellmora {

class TAppContext;

// The program's frame window. Its construction runs the start-up sequence.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TAppContext& ctx, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // No catalogue could be opened: the window is not to be shown.
    bool NoCatalogue() const;
    // Resolved during construction from the configured language file and languages folder.
    QString LangFilePath() const { return langFilePath_; }

    void ApplySettings();

    QMdiArea* MDIClient = nullptr;
    QMenu* FileMenu = nullptr;
    QAction* SelectDBItem = nullptr;
    QAction* ExitItem = nullptr;
    QMenu* DataMenu = nullptr;
    QAction* ImportDBItem = nullptr;
    QMenu* BackupMenu = nullptr;
    QAction* BackupDBItem = nullptr;
    QAction* RestoreDBItem = nullptr;
    QMenu* SecurityMenu = nullptr;
    QAction* SetPassItem = nullptr;
    QAction* ClearPassItem = nullptr;
    QAction* DebugItem = nullptr;
    QMenu* TrayMenu = nullptr;
    QAction* TrayRestoreItem = nullptr;
    QAction* TrayExitItem = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;

    void SelectDBItemClick();
    void ExitItemClick();
    void TrayExitItemClick();
    void SetPassItemClick();
    void ClearPassItemClick();
    void ImportDBItemClick();
    void BackupDBItemClick();
    void RestoreDBItemClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateMenus();
    void UpdateSecurityMenu();
    void RestoreFromTray();
    void EndAfterFailedReopen();

    // A reference, not owned: the context must outlive the window, which even uses it in its
    // destructor.
    TAppContext& ctx_;
    QString langFilePath_;
    // Set before any deliberate close so that closeEvent does not turn it into hiding to the tray.
    bool exiting_ = false;
    bool firstShow_ = true;
};

}  // namespace pellmora
