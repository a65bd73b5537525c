#pragma once

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/Preferences.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace pellmora {

class Prompter;
class TIniConfig;

// The preferences dialog: every setting the user edits, on seven pages. It copies the
// configuration into its controls when made, and back (then saves it) on "&OK".
class TfrmPreferences : public QDialog {
    Q_OBJECT
public:
    // categories: the catalogue's categories, offered for the import category.
    TfrmPreferences(TIniConfig& config, Prompter& prompter, const QStringList& categories,
                    QWidget* parent = nullptr);

    // The font dialog; answers the chosen font and colour, false when cancelled.
    std::function<bool(QFont& font, QColor& color)> ChooseFont;

    // The working values besides the controls.
    int WorkingPreviewDelay() const { return previewDelay_; }
    QString WorkingLangFile() const { return langFile_; }

    // The handlers of the buttons.
    void OkClick();
    void CancelClick();
    void SetDefaultsClick();
    void ChangeFontClick();
    void LanguageChosen(int entry);
    void AugmentBrowseClick();
    void AugmentAddClick();
    void AugmentRemoveClick();
    void AugmentClearClick();
    void DetectClick();
    void ConnStrBuildClick();

private:
    // One control's key: how the control shows a value and gives it back. Rows are in the
    // order "&OK" stores them.
    struct Binding {
        const IniSetting* setting;
        std::function<QVariant()> get;
        std::function<void(const QVariant&)> set;
        std::function<bool()> storeIf;  // stored only while this says so
    };
    void Bind(const char* key, std::function<QVariant()> get,
              std::function<void(const QVariant&)> set, std::function<bool()> storeIf = {});
    void BindCheck(const char* key, QCheckBox* box);
    void BindChoice(const char* key, QButtonGroup* group);
    void BindText(const char* key, QLineEdit* field, std::function<bool()> storeIf = {});
    void BindComboText(const char* key, QComboBox* combo, std::function<bool()> storeIf = {});

    QWidget* CreateGeneralPage();
    QWidget* CreateFontPage();
    QWidget* CreateLanguagePage();
    QWidget* CreateImportPage();
    QWidget* CreateDataBasePage();
    QWidget* CreateAugmentsPage();
    QWidget* CreateConnectionPage();
    void CreateBindings();

    // Copies the configuration into the controls.
    void ShowSettings();
    void UpdateEnabling();
    void SetSampleFont(const QFont& font, const QColor& color);
    void UpdateLanguageInfo();
    bool LanguageChanged() const;
    void RemindOfRestart();
    // The "?" link, underlined while the mouse is over it.
    void ShowUserAgentLink(bool hovered);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void PreviewDelayMoved(int position);

    TIniConfig& config_;
    Prompter& prompter_;
    std::vector<Binding> bindings_;
    int previewDelay_ = 0;
    QString langFile_;
    TLanguageList languages_;
    QColor sampleColor_;

public:
    QTabWidget* Pages = nullptr;
    QCheckBox* AutoSaveAppearanceCheck = nullptr;
    QCheckBox* ShowFloatBarCheck = nullptr;
    QCheckBox* UseTrayCheck = nullptr;
    QCheckBox* MinToTrayCheck = nullptr;
    QCheckBox* CloseToTrayCheck = nullptr;
    QCheckBox* InclAppearanceCheck = nullptr;
    QCheckBox* GuideAtStartupCheck = nullptr;
    QCheckBox* HandCursorCheck = nullptr;
    QButtonGroup* DblClickGroup = nullptr;
    QCheckBox* PreviewAutoOpenCheck = nullptr;
    QCheckBox* PreviewAutoPlayCheck = nullptr;
    QSlider* PreviewDelaySlider = nullptr;
    QLabel* PreviewDelayLabel = nullptr;
    QLabel* FontSample = nullptr;
    QComboBox* TimeFormatCombo = nullptr;
    QComboBox* LanguageCombo = nullptr;
    QLabel* LangFileLabel = nullptr;
    QLabel* LangNameLabel = nullptr;
    QLabel* LangAuthorLabel = nullptr;
    QLabel* LangCommentsLabel = nullptr;
    QComboBox* MediaTypesCombo = nullptr;
    QComboBox* ImportCategoryCombo = nullptr;
    QButtonGroup* ImportSensGroup = nullptr;
    QCheckBox* AutoCrcCheck = nullptr;
    QCheckBox* LocalNetQuestionCheck = nullptr;
    QLineEdit* ConnStrEdit = nullptr;
    QListWidget* AugmentList = nullptr;
    QLineEdit* AugmentAliasEdit = nullptr;
    QLineEdit* AugmentModuleEdit = nullptr;
    QButtonGroup* AccessTypeGroup = nullptr;
    QWidget* ProxyGroup = nullptr;
    QLineEdit* ProxyEdit = nullptr;
    QLineEdit* ProxyBypassEdit = nullptr;
    QCheckBox* CustomUserAgentCheck = nullptr;
    QComboBox* UserAgentCombo = nullptr;
    QLabel* UserAgentLink = nullptr;
    QCheckBox* FtpRequireTlsCheck = nullptr;
    // The film databases the record window searches, and the limits of a download.
    QLineEdit* ImdbAddressEdit = nullptr;
    QLineEdit* KinoPoiskAddressEdit = nullptr;
    QSpinBox* InetTimeLimitSpin = nullptr;
    QSpinBox* InetMaxSizeSpin = nullptr;
};

}  // namespace pellmora
