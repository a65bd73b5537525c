/*
 * Builds the preferences dialog's seven tab pages and ties each configuration key to its control
 * through a list of bindings, each holding a getter, a setter and an optional store condition. The
 * constructor fills the combos and creates the bindings, then ShowSettings runs every setter
 * against the configuration. OkClick first checks every getter's value for line breaks and checks
 * the two film-database addresses, and only then writes each binding back and saves the file.
 * Values with no single control (the preview delay, the language file and the sample colour) live
 * in fields that the bindings read and write.
 */
#include "catalogue/ui/PrefUnit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ConfigSave.h"
#include "app/IniUnit.h"
#include "app/LanguageFile.h"
#include "app/Prompter.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DbEngine.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// The list font's colour as the configuration keeps it, 0x00BBGGRR.
constexpr int kMaxTextLength = 16 * 1024 * 1024;

// Packs the colour as red in the low byte, then green, then blue: red 0x12, green 0x34, blue 0x56
// gives 0x563412; fromWindowsColor unpacks the same layout and drops any higher bits.
int toWindowsColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
QColor fromWindowsColor(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// Folds the four font flags into one style bit set, the form List_Font_Style keeps and its setter
// unpacks.
int styleOf(const QFont& f) {
    return (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) |
           (f.underline() ? fsUnderline : 0) | (f.strikeOut() ? fsStrikeOut : 0);
}

}  // namespace

TfrmPreferences::TfrmPreferences(TIniConfig& config, Prompter& prompter,
                                 const QStringList& categories, QWidget* parent)
    : QDialog(parent), config_(config), prompter_(prompter) {
    setObjectName("frmPreferences");
    setWindowTitle("Preferences...");
    auto* v = new QVBoxLayout(this);
    Pages = new QTabWidget;
    Pages->setObjectName("Pages");
    Pages->addTab(CreateGeneralPage(), "General");
    Pages->addTab(CreateFontPage(), "Font");
    Pages->addTab(CreateLanguagePage(), "Language");
    Pages->addTab(CreateImportPage(), "Import");
    Pages->addTab(CreateDataBasePage(), "DataBase");
    Pages->addTab(CreateAugmentsPage(), "Augments");
    Pages->addTab(CreateConnectionPage(), "Connection");
    v->addWidget(Pages);
    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton("Set Defaults");
    defaults->setObjectName("SetDefaultsButton");
    auto* ok = new QPushButton("&OK");
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel");
    cancel->setObjectName("CancelButton");
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(defaults, &QPushButton::clicked, this, [this] { SetDefaultsClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    // Categories are offered sorted without regard to case, so "drama" and "Action" list as
    // Action, drama.
    QStringList sorted = categories;
    sorted.sort(Qt::CaseInsensitive);
    ImportCategoryCombo->addItems(sorted);
    // The entry list is the "none" choice first, then the files found in both folders, then the
    // custom choice last; LanguageChosen relies on that first and last position.
    languages_.ownFolder = config_.LanguagesFolder;
    languages_.sharedFolder = config_.SharedLanguagesFolder();
    languages_.entries = QStringList{TLanguageList::kNone} +
                         LanguageFileChoices({languages_.ownFolder, languages_.sharedFolder}) +
                         QStringList{TLanguageList::kCustom};
    LanguageCombo->addItems(languages_.entries);
    // The default font chooser; a cancelled colour dialog keeps the old colour but still reports
    // the new font as chosen.
    ChooseFont = [this](QFont& font, QColor& color) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this, "Main list font");
        if (!ok) return false;
        font = chosen;
        const QColor c = QColorDialog::getColor(color, this, "Main list font colour");
        if (c.isValid()) color = c;
        return true;
    };
    // A long text is kept whole, not cut at the fields' usual 32767 characters.
    for (QLineEdit* field : findChildren<QLineEdit*>()) field->setMaxLength(kMaxTextLength);
    // Bindings need the pages' controls to exist, and ShowSettings needs the language combo
    // already filled, because the LangFile setter selects an entry in it.
    CreateBindings();
    ShowSettings();
    Pages->setCurrentIndex(0);
    adjustSize();
    // The dialog keeps the size its pages ask for and cannot be resized.
    setFixedSize(sizeHint());
}

// ---- the keys and their controls

void TfrmPreferences::Bind(const char* key, std::function<QVariant()> get,
                           std::function<void(const QVariant&)> set,
                           std::function<bool()> storeIf) {
    // An unknown key is logged and no binding is added, so its control is neither filled nor
    // stored.
    const IniSetting* s = FindSetting(key);
    if (!s) {
        qCCritical(lcApp) << "preferences: no setting" << key;
        return;
    }
    bindings_.push_back({s, std::move(get), std::move(set), std::move(storeIf)});
}

void TfrmPreferences::BindCheck(const char* key, QCheckBox* box) {
    Bind(
        key, [box] { return QVariant(box->isChecked()); },
        [box](const QVariant& v) { box->setChecked(v.toBool()); });
}

void TfrmPreferences::BindChoice(const char* key, QButtonGroup* group) {
    // The button count is taken when binding, so buttons added later are not counted.
    const int count = int(group->buttons().size());
    Bind(
        key, [group] { return QVariant(std::max(0, group->checkedId())); },
        [group, count](const QVariant& v) {
            // The stored number is passed through ClampedChoice with the button count before its
            // button is looked up.
            group->button(ClampedChoice(v.toInt(), count))->setChecked(true);
        });
}

void TfrmPreferences::BindText(const char* key, QLineEdit* field, std::function<bool()> storeIf) {
    Bind(
        key, [field] { return QVariant(field->text().trimmed()); },
        [field](const QVariant& v) { field->setText(v.toString()); }, std::move(storeIf));
}

void TfrmPreferences::BindComboText(const char* key, QComboBox* combo,
                                    std::function<bool()> storeIf) {
    Bind(
        key, [combo] { return QVariant(combo->currentText().trimmed()); },
        [combo](const QVariant& v) { combo->setEditText(v.toString()); }, std::move(storeIf));
}

// In the order "&OK" stores them. Texts lose the spaces at their ends, as the file would.
void TfrmPreferences::CreateBindings() {
    BindCheck("AutoSaveAppearance", AutoSaveAppearanceCheck);
    BindCheck("ShowFloatBar", ShowFloatBarCheck);
    BindCheck("UseTray", UseTrayCheck);
    BindCheck("MinToTray", MinToTrayCheck);
    BindCheck("CloseToTray", CloseToTrayCheck);
    // A server's password serves one session: the file never keeps it.
    Bind(
        "ConnStr",
        [this] { return QVariant(StorableConnectionString(ConnStrEdit->text().trimmed())); },
        [this](const QVariant& v) { ConnStrEdit->setText(v.toString()); });
    // The augment list is stored as one string list, one entry per row in display order.
    Bind(
        "Shell_WorkSpaceAugs",
        [this] {
            QStringList entries;
            for (int i = 0; i < AugmentList->count(); ++i) entries << AugmentList->item(i)->text();
            return QVariant(entries);
        },
        [this](const QVariant& v) {
            // Showing the stored list also empties the half-typed alias and module fields.
            AugmentList->clear();
            AugmentList->addItems(v.toStringList());
            AugmentAliasEdit->clear();
            AugmentModuleEdit->clear();
        });
    BindChoice("ImportSens", ImportSensGroup);
    BindComboText("DefMediaTypes", MediaTypesCombo);
    BindCheck("PreviewAutoOpen", PreviewAutoOpenCheck);
    BindCheck("PreviewAutoPlay", PreviewAutoPlayCheck);
    BindCheck("InclAppearanceInfoInWorkLayaut", InclAppearanceCheck);
    BindCheck("GuideAtStartup", GuideAtStartupCheck);
    BindChoice("DblClickAction", DblClickGroup);
    BindCheck("AutoCalcAdaptiveCrc", AutoCrcCheck);
    Bind(
        "PreviewDelay", [this] { return QVariant(previewDelay_); },
        [this](const QVariant& v) {
            // The slider is moved with its signals blocked, so previewDelay_ keeps the stored
            // value even when integer division by the step drops a remainder from the slider's
            // position.
            previewDelay_ = v.toInt();
            const QSignalBlocker quiet(PreviewDelaySlider);
            PreviewDelaySlider->setValue(previewDelay_ / kPreviewDelayStep);
            PreviewDelayLabel->setText(PreviewDelayText(previewDelay_));
        });
    BindComboText("ImportCategory", ImportCategoryCombo);
    // The four font keys each change only their own part of the sample's current font, so applying
    // them in order builds up the whole font.
    Bind(
        "List_Font_Name", [this] { return QVariant(FontSample->font().family()); },
        [this](const QVariant& v) {
            QFont f = FontSample->font();
            f.setFamily(v.toString());
            FontSample->setFont(f);
        });
    Bind(
        "List_Font_Color", [this] { return QVariant(toWindowsColor(sampleColor_)); },
        [this](const QVariant& v) {
            // Goes through SetSampleFont so that sampleColor_, which the getter stores, follows
            // the shown colour.
            SetSampleFont(FontSample->font(), fromWindowsColor(v.toInt()));
        });
    Bind(
        "List_Font_Size", [this] { return QVariant(FontSample->font().pointSize()); },
        [this](const QVariant& v) {
            QFont f = FontSample->font();
            // A size of zero or below keeps the sample's current point size.
            if (v.toInt() > 0) f.setPointSize(v.toInt());
            FontSample->setFont(f);
        });
    Bind(
        "List_Font_Style", [this] { return QVariant(styleOf(FontSample->font())); },
        [this](const QVariant& v) {
            QFont f = FontSample->font();
            const int style = v.toInt();
            f.setBold(style & fsBold);
            f.setItalic(style & fsItalic);
            f.setUnderline(style & fsUnderline);
            f.setStrikeOut(style & fsStrikeOut);
            FontSample->setFont(f);
        });
    Bind(
        "LangFile", [this] { return QVariant(langFile_); },
        [this](const QVariant& v) {
            // Refreshes the file, name, author and comment labels and the combo's selection for
            // the new file.
            langFile_ = v.toString();
            UpdateLanguageInfo();
        });
    BindCheck("HandCursorInList", HandCursorCheck);
    BindCheck("LocalNetInfoRetrieveQuestion", LocalNetQuestionCheck);
    BindChoice("InetAccessType", AccessTypeGroup);
    // Proxy addresses are stored only while the access choice with id 2 is checked, and the user
    // agent only while the custom check is on; otherwise the file keeps its earlier values.
    const auto proxyUsed = [this] { return AccessTypeGroup->checkedId() == 2; };
    BindText("InetProxy", ProxyEdit, proxyUsed);
    BindText("InetProxyBypass", ProxyBypassEdit, proxyUsed);
    BindCheck("InetCustomUserAgent", CustomUserAgentCheck);
    BindComboText("InetUserAgent", UserAgentCombo,
                  [this] { return CustomUserAgentCheck->isChecked(); });
    BindCheck("FtpRequireTls", FtpRequireTlsCheck);
    BindText("ImdbAddress", ImdbAddressEdit);
    BindText("KinoPoiskAddress", KinoPoiskAddressEdit);
    // Both spin boxes bind the same way, by their integer value.
    for (const auto& keyed : {std::pair{"InetTimeLimit", InetTimeLimitSpin},
                              std::pair{"InetMaxSizeKB", InetMaxSizeSpin}}) {
        QSpinBox* box = keyed.second;
        Bind(
            keyed.first, [box] { return QVariant(box->value()); },
            [box](const QVariant& v) { box->setValue(v.toInt()); });
    }
    Bind(
        "TimeFormatStyle", [this] { return QVariant(TimeFormatCombo->currentIndex()); },
        [this](const QVariant& v) {
            const int style = v.toInt();
            // A stored style outside the combo's items falls back to the first item.
            TimeFormatCombo->setCurrentIndex(style >= 0 && style < TimeFormatCombo->count() ? style
                                                                                            : 0);
        });
}

void TfrmPreferences::ShowSettings() {
    // The system's user agent heads the list; an empty choice becomes the system's.
    UserAgentCombo->clear();
    // Empty agent strings are left out of the list.
    for (const QString& agent : UserAgentChoices(config_.SystemUserAgent()))
        if (!agent.isEmpty()) UserAgentCombo->addItem(agent);
    // This writes into the configuration itself, not just the controls, so the change stays even
    // if the dialog is cancelled.
    if (config_.InetUserAgent.isEmpty()) {
        config_.InetCustomUserAgent = false;
        config_.InetUserAgent = config_.SystemUserAgent();
    }
    // Enabling runs once after all values are shown, so dependent controls match the loaded check
    // and choice states.
    for (const Binding& b : bindings_) b.set(SettingValue(config_, *b.setting));
    UpdateEnabling();
}

void TfrmPreferences::UpdateEnabling() {
    // The tray sub-options only make sense while the tray is used, and the proxy fields only for
    // access choice id 2.
    MinToTrayCheck->setEnabled(UseTrayCheck->isChecked());
    CloseToTrayCheck->setEnabled(UseTrayCheck->isChecked());
    ProxyGroup->setEnabled(AccessTypeGroup->checkedId() == 2);
    UserAgentCombo->setEnabled(CustomUserAgentCheck->isChecked());
}

// ---- buttons

void TfrmPreferences::OkClick() {
    // A line break would end the key's line in the file: say so instead of losing it.
    for (const Binding& b : bindings_) {
        // Every value is checked before any is stored, so a rejected line break leaves the
        // configuration untouched.
        const QVariant v = b.get();
        const QStringList texts =
            v.typeId() == QMetaType::QStringList ? v.toStringList() : QStringList{v.toString()};
        for (const QString& t : texts)
            if (t.contains('\n') || t.contains('\r')) {
                prompter_.message(QString("The setting %1 must not contain a line break.")
                                      .arg(*b.setting->key ? b.setting->key : b.setting->section),
                                  "Error...", MsgIcon::Error);
                return;
            }
    }
    for (auto [name, field] :
         {std::pair{"IMDb", ImdbAddressEdit}, std::pair{"KinoPoisk", KinoPoiskAddressEdit}}) {
        const QUrl url(field->text().trimmed());
        if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
            !url.host().isEmpty())
            continue;
        prompter_.message(QString("The address of %1 must be a web address (http:// or https://).")
                              .arg(QString(name)),
                          "Error...", MsgIcon::Error);
        // Shows the last page, Connection, where both address fields are.
        Pages->setCurrentIndex(Pages->count() - 1);
        field->setFocus();
        return;
    }
    // Measured before storing, because once LangFile is written the working file and the
    // configured one always match.
    const bool languageChanged = LanguageChanged();
    for (const Binding& b : bindings_)
        if (!b.storeIf || b.storeIf()) SetSettingValue(config_, *b.setting, b.get());
    // A file that cannot be written: the settings still hold for this run.
    (void)SaveConfiguration(config_, prompter_);
    // The reminder comes after saving, whatever the save reported.
    if (languageChanged) RemindOfRestart();
    accept();
}

void TfrmPreferences::CancelClick() {
    // The configuration is not updated on cancel, so a different language choice still counts as a
    // change here.
    if (LanguageChanged()) RemindOfRestart();
    reject();
}

void TfrmPreferences::SetDefaultsClick() {
    // The defaults go into the configuration object straight away; the controls are then refilled
    // from it.
    config_.ResetToDefaults();
    ShowSettings();
}

bool TfrmPreferences::LanguageChanged() const {
    // File names are compared without regard to case, so "Lang.LNG" and "lang.lng" count as the
    // same choice.
    return langFile_.compare(config_.LangFile, Qt::CaseInsensitive) != 0;
}

void TfrmPreferences::RemindOfRestart() {
    prompter_.message("You should restart program to changes take effect.", "Reminder...",
                      MsgIcon::Information);
}

void TfrmPreferences::PreviewDelayMoved(int position) {
    // The slider works in whole steps; the delay is the position times kPreviewDelayStep.
    previewDelay_ = position * kPreviewDelayStep;
    PreviewDelayLabel->setText(PreviewDelayText(previewDelay_));
}

void TfrmPreferences::SetSampleFont(const QFont& font, const QColor& color) {
    FontSample->setFont(font);
    sampleColor_ = color;
    QPalette pal = FontSample->palette();
    // The label shows the colour through its text colour, while sampleColor_ holds the value the
    // binding stores.
    pal.setColor(QPalette::WindowText, color);
    FontSample->setPalette(pal);
}

void TfrmPreferences::ChangeFontClick() {
    QFont font = FontSample->font();
    QColor color = sampleColor_;
    // With no chooser set, the button does nothing.
    if (ChooseFont && ChooseFont(font, color)) SetSampleFont(font, color);
}

// ---- language

void TfrmPreferences::UpdateLanguageInfo() {
    // The stored name is resolved against the language folders before its header is read.
    const TLanguageInfo info = DescribeLanguageFile(languages_.Resolve(langFile_));
    LangFileLabel->setText(info.file);
    LangNameLabel->setText(info.language);
    LangAuthorLabel->setText(info.author);
    LangCommentsLabel->setText(info.comments);
    LanguageCombo->setCurrentIndex(languages_.SelectedEntry(langFile_));
}

void TfrmPreferences::LanguageChosen(int entry) {
    // Entry 0 is the "none" choice and clears the file.
    if (entry == 0) {
        langFile_.clear();
    } else if (entry == LanguageCombo->count() - 1) {
        const QStringList picked = prompter_.askFiles({FileDialogRequest::OpenFile,
                                                       "Select language file...",
                                                       languages_.ownFolder,
                                                       {},
                                                       "Languages (*.lng);;All files (*)"});
        // A cancelled file dialog keeps the previous file; refreshing then resets the combo to
        // match it.
        if (!picked.isEmpty()) langFile_ = picked.first();
    } else {
        // A found file is kept by its shown name, not a full path.
        langFile_ = LanguageCombo->itemText(entry);
    }
    UpdateLanguageInfo();
}

// ---- augments

void TfrmPreferences::AugmentBrowseClick() {
    const QFileInfo current(AugmentModuleEdit->text());
    // With no module named yet, where the program's own augments are.
    const QStringList picked =
        prompter_.askFiles({FileDialogRequest::OpenFile, "Open",
                            AugmentModuleEdit->text().isEmpty() ? config_.SharedAugmentsFolder()
                                                                : current.absoluteFilePath(),
                            current.fileName(), "Augments (*.aug);;All files (*)"});
    if (!picked.isEmpty()) AugmentModuleEdit->setText(picked.first());
}

void TfrmPreferences::AugmentAddClick() {
    const QString module = AugmentModuleEdit->text();
    // A folder or a missing path is refused, as is an empty field.
    if (module.isEmpty() || !QFileInfo(module).isFile()) {
        prompter_.message("File does't exist.", QString(), MsgIcon::Error);
        return;
    }
    AugmentList->addItem(
        AugmentEntry(AugmentAliasEdit->text(), QFileInfo(module).absoluteFilePath()));
    AugmentAliasEdit->clear();
    AugmentModuleEdit->clear();
}

// Deleting the item removes it from the list; with no current item this deletes a null pointer,
// which does nothing.
void TfrmPreferences::AugmentRemoveClick() { delete AugmentList->currentItem(); }

void TfrmPreferences::AugmentClearClick() { AugmentList->clear(); }

// ---- connection

void TfrmPreferences::ShowUserAgentLink(bool hovered) {
    UserAgentLink->setText(QString("<a href=\"https://en.wikipedia.org/wiki/User_agent\" "
                                   "style=\"text-decoration:%1\">?</a>")
                               .arg(hovered ? "underline" : "none"));
}

// The base class result is returned, so hover events still reach the link.
bool TfrmPreferences::eventFilter(QObject* watched, QEvent* event) {
    if (watched == UserAgentLink &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        ShowUserAgentLink(event->type() == QEvent::Enter);
    return QDialog::eventFilter(watched, event);
}

void TfrmPreferences::DetectClick() {
    const TProxySetting found = DetectProxy();
    // Both fields are overwritten, even with empty values when nothing is found.
    ProxyEdit->setText(found.proxy);
    ProxyBypassEdit->setText(found.bypass);
}

// Our connection-string builder: the catalogue file goes into "Data Source", the
// other items stay as they are.
void TfrmPreferences::ConnStrBuildClick() {
    const QStringList picked = prompter_.askFiles({FileDialogRequest::OpenFile,
                                                   "Open Database...",
                                                   GetDataSource(ConnStrEdit->text()),
                                                   {},
                                                   "Pellmora Databases (*.pmc)"});
    // A cancelled dialog leaves the connection string as it was.
    if (picked.isEmpty()) return;
    ConnStrEdit->setText(FileConnectionString(ConnStrEdit->text(), picked.first()));
}

}  // namespace pellmora
