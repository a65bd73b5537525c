// The pages of the preferences dialog.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "catalogue/ui/PrefUnit.h"

namespace pellmora {

namespace {

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and stored in a typed member in one expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// A titled group of radio buttons; the buttons' ids are their positions.
QGroupBox* radioGroup(const QString& title, const QStringList& captions, QButtonGroup*& group,
                      QWidget* owner, const char* name) {
    // The buttons belong to the box through its layout, while the QButtonGroup is parented to
    // owner, so the group lives as long as the dialog rather than the box.
    auto* box = new QGroupBox(title);
    auto* v = new QVBoxLayout(box);
    // The caller's member is assigned through the reference before any button is added, so it is
    // set on return.
    group = new QButtonGroup(owner);
    group->setObjectName(name);
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i]);
        // Ids follow caption order, e.g. for "Double click action" 0 is "Edit item", 1 the default
        // player and 2 "Preview"; no button is checked here, so checkedId() stays -1 until one is.
        group->addButton(r, i);
        v->addWidget(r);
    }
    return box;
}

}  // namespace

QWidget* TfrmPreferences::CreateGeneralPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    // Each call appends to the page's column, so the order of the calls below is the order on
    // screen.
    const auto check = [v](const char* caption, const char* name) {
        auto* c = named(new QCheckBox(caption), name);
        v->addWidget(c);
        return c;
    };
    AutoSaveAppearanceCheck = check("Save appearance on exit", "AutoSaveAppearanceCheck");
    ShowFloatBarCheck = check("Show float bar", "ShowFloatBarCheck");
    UseTrayCheck = check("Show tray icon", "UseTrayCheck");
    MinToTrayCheck = check("Minimize to tray", "MinToTrayCheck");
    CloseToTrayCheck = check("Close to tray", "CloseToTrayCheck");
    // The two tray options are indented under "Show tray icon", whose toggling calls
    // UpdateEnabling.
    MinToTrayCheck->setContentsMargins(20, 0, 0, 0);
    CloseToTrayCheck->setContentsMargins(20, 0, 0, 0);
    InclAppearanceCheck =
        check("Save/Load appearance info into/from workspace layaut files", "InclAppearanceCheck");
    GuideAtStartupCheck = check("Show Quick guide at startup", "GuideAtStartupCheck");
    HandCursorCheck = check("Use hand cursor in main list", "HandCursorCheck");
    auto* row = new QHBoxLayout;
    row->addWidget(radioGroup("Double click action",
                              {"Edit item", "Open in default player", "Preview"}, DblClickGroup,
                              this, "DblClickGroup"));
    auto* preview = new QGroupBox("Preview");
    auto* pv = new QVBoxLayout(preview);
    PreviewAutoOpenCheck =
        named(new QCheckBox("Auto open file for preview"), "PreviewAutoOpenCheck");
    PreviewAutoPlayCheck = named(new QCheckBox("Auto play preview"), "PreviewAutoPlayCheck");
    pv->addWidget(PreviewAutoOpenCheck);
    pv->addWidget(PreviewAutoPlayCheck);
    auto* delay = new QHBoxLayout;
    delay->addWidget(new QLabel("Preview delay: "));
    PreviewDelaySlider = named(new QSlider(Qt::Horizontal), "PreviewDelaySlider");
    // Positions are whole steps from 0 to kPreviewDelaySteps; PreviewDelayMoved receives the raw
    // position and sets the label.
    PreviewDelaySlider->setRange(0, kPreviewDelaySteps);
    delay->addWidget(PreviewDelaySlider, 1);
    PreviewDelayLabel = named(new QLabel("0 s"), "PreviewDelayLabel");
    // The minimum width fits "20.0 sec", so the label does not grow and shift the slider as its
    // text changes.
    PreviewDelayLabel->setMinimumWidth(
        PreviewDelayLabel->fontMetrics().horizontalAdvance("20.0 sec"));
    delay->addWidget(PreviewDelayLabel);
    pv->addLayout(delay);
    // Stretch 1 gives the preview box all spare width; the radio group keeps its natural width.
    row->addWidget(preview, 1);
    v->addLayout(row);
    v->addStretch();
    connect(UseTrayCheck, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    // valueChanged also fires on setValue from code, so the label follows loaded values as well as
    // drags.
    connect(PreviewDelaySlider, &QSlider::valueChanged, this,
            [this](int position) { PreviewDelayMoved(position); });
    return page;
}

QWidget* TfrmPreferences::CreateFontPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* fontBox = new QGroupBox("Main list font");
    auto* fv = new QVBoxLayout(fontBox);
    FontSample =
        named(new QLabel("Jackdows love my big sphinx of quartz. 1234567890"), "FontSample");
    // The fixed minimum height keeps room for the sample when a larger font is chosen.
    FontSample->setMinimumHeight(48);
    fv->addWidget(FontSample);
    auto* change = named(new QPushButton("Change font"), "ChangeFontButton");
    fv->addWidget(change, 0, Qt::AlignRight);
    v->addWidget(fontBox);
    auto* timeBox = new QGroupBox("Movie time format");
    auto* tf = new QHBoxLayout(timeBox);
    tf->addWidget(new QLabel("Example:"));
    TimeFormatCombo = named(new QComboBox, "TimeFormatCombo");
    // Every item shows the same duration, 1 h 5 min 8 s or 65 min 8 s, so the entries differ only
    // in format.
    TimeFormatCombo->addItems({"1h 05m 08s", "1h 5m 8s", "1:05:08", "01:05:08", "65' 08\""});
    tf->addWidget(TimeFormatCombo, 1);
    v->addWidget(timeBox);
    v->addStretch();
    connect(change, &QPushButton::clicked, this, [this] { ChangeFontClick(); });
    return page;
}

QWidget* TfrmPreferences::CreateLanguagePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* box = new QGroupBox("Select language file");
    auto* f = new QFormLayout(box);
    LanguageCombo = named(new QComboBox, "LanguageCombo");
    f->addRow(LanguageCombo);
    const auto info = [f](const char* caption, const char* name) {
        auto* l = named(new QLabel, name);
        l->setWordWrap(true);
        // The file, name, author and comments texts can be selected and copied but not edited.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        f->addRow(caption, l);
        return l;
    };
    LangFileLabel = info("File:", "LangFileLabel");
    LangNameLabel = info("Language:", "LangNameLabel");
    LangAuthorLabel = info("Author:", "LangAuthorLabel");
    LangCommentsLabel = info("Comments:", "LangCommentsLabel");
    v->addWidget(box);
    v->addWidget(new QLabel("* you must restart program after changing language"));
    v->addStretch();
    // activated fires only on a user's choice, not when code fills the combo or sets its index, so
    // loading the page does not call LanguageChosen.
    connect(LanguageCombo, &QComboBox::activated, this,
            [this](int entry) { LanguageChosen(entry); });
    return page;
}

QWidget* TfrmPreferences::CreateImportPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel("Default media types:"));
    MediaTypesCombo = named(new QComboBox, "MediaTypesCombo");
    // Editable with NoInsert: a typed pattern list stays in the edit field and is read as the
    // current text, but is never added to the list of items.
    MediaTypesCombo->setEditable(true);
    MediaTypesCombo->setInsertPolicy(QComboBox::NoInsert);
    // Patterns are separated by semicolons; the three presets go from a long list of video types
    // to "*.avi" alone.
    MediaTypesCombo->addItems(
        {"*.mpg;*.mpeg;*.mpe;*.avi;*.wm;*.qt;*.mov;*.dat;*.vob;*.ifo;*.asx;"
         "*.asf;*.divx;*.ogm;*.xvid;*.bik;*.smk;*.rm;*.rmv",
         "*.avi;*.mpg;*.mpeg", "*.avi"});
    v->addWidget(MediaTypesCombo);
    v->addWidget(new QLabel("Import files into this category:"));
    ImportCategoryCombo = named(new QComboBox, "ImportCategoryCombo");
    ImportCategoryCombo->setEditable(true);
    ImportCategoryCombo->setInsertPolicy(QComboBox::NoInsert);
    v->addWidget(ImportCategoryCombo);
    // Ids 0 to 4 follow the captions, so checking grows with the id: 0 imports every file found, 4
    // adds adaptive CRC to all the checks above it.
    v->addWidget(radioGroup("Import sensitiveness",
                            {"No check (import all found files)", "Check exact path and filename",
                             "Check only filenames", "Check also alt filenames",
                             "All above plus adaptive CRC verification"},
                            ImportSensGroup, this, "ImportSensGroup"));
    AutoCrcCheck = named(new QCheckBox("Auto calculate adaptive CRC"), "AutoCrcCheck");
    LocalNetQuestionCheck =
        named(new QCheckBox("Prompt for retrieving file information on Local Network"),
              "LocalNetQuestionCheck");
    v->addWidget(AutoCrcCheck);
    v->addWidget(LocalNetQuestionCheck);
    v->addStretch();
    return page;
}

QWidget* TfrmPreferences::CreateDataBasePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel("Connection string:"));
    auto* row = new QHBoxLayout;
    ConnStrEdit = named(new QLineEdit, "ConnStrEdit");
    // The "..." button calls ConnStrBuildClick; the edit field itself stays free for a typed
    // connection string.
    auto* build = named(new QPushButton("..."), "ConnStrBuildButton");
    build->setToolTip("Choose the catalogue file");
    row->addWidget(ConnStrEdit, 1);
    row->addWidget(build);
    v->addLayout(row);
    v->addStretch();
    connect(build, &QPushButton::clicked, this, [this] { ConnStrBuildClick(); });
    return page;
}

// A list with alias and module fields below it; each of the four buttons is wired to its own
// handler at the end.
QWidget* TfrmPreferences::CreateAugmentsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* box = new QGroupBox("WorkSpace Augments");
    auto* g = new QVBoxLayout(box);
    AugmentList = named(new QListWidget, "AugmentList");
    g->addWidget(AugmentList, 1);
    auto* f = new QFormLayout;
    AugmentAliasEdit = named(new QLineEdit, "AugmentAliasEdit");
    f->addRow("Augment alias", AugmentAliasEdit);
    auto* module = new QHBoxLayout;
    AugmentModuleEdit = named(new QLineEdit, "AugmentModuleEdit");
    auto* browse = named(new QPushButton("..."), "AugmentBrowseButton");
    browse->setToolTip("Browse");
    module->addWidget(AugmentModuleEdit, 1);
    module->addWidget(browse);
    f->addRow("Module name", module);
    g->addLayout(f);
    auto* buttons = new QHBoxLayout;
    auto* add = named(new QPushButton("Add"), "AugmentAddButton");
    auto* remove = named(new QPushButton("Remove"), "AugmentRemoveButton");
    auto* clear = named(new QPushButton("Clear"), "AugmentClearButton");
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(clear);
    g->addLayout(buttons);
    v->addWidget(box);
    connect(browse, &QPushButton::clicked, this, [this] { AugmentBrowseClick(); });
    connect(add, &QPushButton::clicked, this, [this] { AugmentAddClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { AugmentRemoveClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { AugmentClearClick(); });
    return page;
}

QWidget* TfrmPreferences::CreateConnectionPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QGroupBox* access =
        radioGroup("Acces type",
                   {"Direct connection", "Use Internet Explorer configuration", "Use proxy server"},
                   AccessTypeGroup, this, "AccessTypeGroup");
    // There is no browser configuration here: the desktop's proxy environment stands in.
    AccessTypeGroup->button(1)->setToolTip("reads the desktop's proxy settings");
    v->addWidget(access);
    auto* proxy = named(new QGroupBox("Proxy server"), "ProxyGroup");
    // Unlike the other group boxes here, the proxy box is kept in a member, so code outside this
    // builder can reach it.
    ProxyGroup = proxy;
    auto* p = new QGridLayout(proxy);
    ProxyEdit = named(new QLineEdit, "ProxyEdit");
    auto* detect = named(new QPushButton("Detect"), "DetectButton");
    detect->setToolTip("Reads the desktop's proxy settings (http_proxy, no_proxy)");
    p->addWidget(ProxyEdit, 0, 0);
    p->addWidget(detect, 0, 1);
    p->addWidget(new QLabel("host:port, for example proxy.example.com:3128 or 192.168.0.1:8080"), 1,
                 0, 1, 2);
    p->addWidget(new QLabel("Exceptions:"), 2, 0, 1, 2);
    ProxyBypassEdit = named(new QLineEdit, "ProxyBypassEdit");
    p->addWidget(ProxyBypassEdit, 3, 0, 1, 2);
    auto* note = new QLabel(
        "Use semicolons ( ; ) to separate rntries, you can use wildchars\r\nExample: "
        "localhost;127.0.0.1;192.168.*\r\nUse <local> to bypass local requests");
    // Plain text keeps "<local>" visible as written; automatic detection could take it for a
    // rich-text tag and drop it.
    note->setTextFormat(Qt::PlainText);
    p->addWidget(note, 4, 0, 1, 2);
    v->addWidget(proxy);
    auto* agent = new QHBoxLayout;
    CustomUserAgentCheck = named(new QCheckBox("User Agent:"), "CustomUserAgentCheck");
    UserAgentCombo = named(new QComboBox, "UserAgentCombo");
    UserAgentCombo->setEditable(true);
    UserAgentCombo->setInsertPolicy(QComboBox::NoInsert);
    // Width is based on 30 characters rather than the longest entry, so a long user agent string
    // does not widen the page.
    UserAgentCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    UserAgentCombo->setMinimumContentsLength(30);
    UserAgentLink = named(new QLabel, "UserAgentLink");
    // The link's initial state is set before the event filter is installed, so the dialog's
    // eventFilter sees only later events of this label.
    ShowUserAgentLink(false);
    UserAgentLink->installEventFilter(this);
    // A link in the label's text opens in the desktop's browser without any handler here.
    UserAgentLink->setOpenExternalLinks(true);
    UserAgentLink->setToolTip("What is a user agent?");
    agent->addWidget(CustomUserAgentCheck);
    agent->addWidget(UserAgentCombo, 1);
    agent->addWidget(UserAgentLink);
    v->addLayout(agent);
    FtpRequireTlsCheck = named(new QCheckBox("Require TLS"), "FtpRequireTlsCheck");
    FtpRequireTlsCheck->setToolTip(
        "FTP: never send a password to a server that offers no encrypted connection");
    v->addWidget(FtpRequireTlsCheck);
    auto* web = named(new QGroupBox("Web information"), "WebGroup");
    auto* f = new QFormLayout(web);
    ImdbAddressEdit = named(new QLineEdit, "ImdbAddressEdit");
    KinoPoiskAddressEdit = named(new QLineEdit, "KinoPoiskAddressEdit");
    // The suffix is only shown in the box; value() stays a plain integer in the given unit.
    const auto spin = [](const char* name, int low, int high, const QString& unit) {
        auto* s = named(new QSpinBox, name);
        s->setRange(low, high);
        s->setSuffix(unit);
        return s;
    };
    // 1 to 3600 s is one second to one hour; 16 to 1048576 KB is 16 KB to 1 GB (1048576 KB = 1024
    // MB).
    InetTimeLimitSpin = spin("InetTimeLimitSpin", 1, 3600, " s");
    InetMaxSizeSpin = spin("InetMaxSizeSpin", 16, 1048576, " KB");
    f->addRow("IMDb address:", ImdbAddressEdit);
    f->addRow("KinoPoisk address:", KinoPoiskAddressEdit);
    f->addRow("Download time limit:", InetTimeLimitSpin);
    f->addRow("Download size limit:", InetMaxSizeSpin);
    v->addWidget(web);
    v->addStretch();
    // idToggled fires for the button turned off as well as the one turned on, so one change of
    // access type calls UpdateEnabling twice.
    connect(AccessTypeGroup, &QButtonGroup::idToggled, this, [this] { UpdateEnabling(); });
    connect(CustomUserAgentCheck, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(detect, &QPushButton::clicked, this, [this] { DetectClick(); });
    return page;
}

}  // namespace pellmora
