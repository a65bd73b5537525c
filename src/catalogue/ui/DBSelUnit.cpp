/*
 * A dialog for choosing the catalogue, offering four ways to get one: create a new file, open an
 * existing file or connection string, use a PostgreSQL server, or restore a backup. The widgets
 * hold no decisions of their own. Each user action goes to TDBSelectLogic first, and then
 * UpdateControls copies the logic's state back into the widgets. The updating_ flag marks changes
 * the dialog makes itself, so the signal handlers those changes fire do not pass them back to the
 * logic. FormShow runs once, on the first show, after the logic's Show, because the backups and
 * the current choice are read from the logic only then.
 */
#include "catalogue/ui/DBSelUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppInfo.h"
#include "app/Prompter.h"
#include "catalogue/CatalogueLifecycle.h"

namespace pellmora {

namespace {

// The filter for every file dialog opened here, so only *.pmc files are offered.
const char kFilter[] = "Pellmora Databases (*.pmc)";

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// Wrapped labels report a height that depends on their width; FormShow relies on this when it
// sizes the dialog.
QLabel* wrapped(QLabel* l) {
    l->setWordWrap(true);
    return l;
}

}  // namespace

// The logic object is owned here and gets the mode, which FormShow reads back. When cancellable is
// set, a Cancel button is added, and Escape or closing the window finish with kCancelled.
TfrmDBSelect::TfrmDBSelect(const AppPaths& paths, TIniConfig& config,
                           TCatalogueLifecycle& lifecycle, Prompter& prompter, int mode,
                           bool cancellable, QWidget* parent)
    : QDialog(parent),
      cancellable_(cancellable),
      paths_(paths),
      prompter_(prompter),
      logic_(std::make_unique<TDBSelectLogic>(paths, config, lifecycle, prompter, mode)) {
    setObjectName("frmDBSelect");
    setWindowTitle("Database selection...");

    TBXLabel1 = named(wrapped(new QLabel("To work with Pellmora you must specify a Database file. "
                                         "Please select option below.")),
                      "TBXLabel1");
    TBXRadioButton1 = named(new QRadioButton("Create new Database"), "TBXRadioButton1");
    TBXLabel2 = named(
        wrapped(new QLabel("If this is your first run of Pellmora or you want create another "
                           "Database select this option. If you want Database to be created in "
                           "specific folder please check \"Advanced options\" checkbox below.")),
        "TBXLabel2");
    TBXLabel5 = named(new QLabel("Location:"), "TBXLabel5");
    ComboBox1 = named(new QComboBox, "ComboBox1");
    ComboBox1->addItems(TDBSelectLogic::LocationNames());
    Edit1 = named(new QLineEdit, "Edit1");
    BitBtn3 = named(new QPushButton("Browse"), "BitBtn3");
    TBXRadioButton2 = named(new QRadioButton("Use existing Database"), "TBXRadioButton2");
    TBXLabel3 = named(
        wrapped(new QLabel("If you already have Database or you want to upgrade your old one "
                           "select this option. If you have problems opening Database you can edit "
                           "\"Connection String\", to do that please check \"Advanced options\" "
                           "checkbox below.")),
        "TBXLabel3");
    TBXLabel6 = named(new QLabel("Filename:"), "TBXLabel6");
    Edit2 = named(new QLineEdit, "Edit2");
    Edit2->setReadOnly(true);
    BitBtn4 = named(new QPushButton("&Browse"), "BitBtn4");
    ServerRadio = named(new QRadioButton("Use Database on a PostgreSQL server"), "ServerRadio");
    ServerRadio->setToolTip(
        "A catalogue several computers share. The password comes from ~/.pgpass, PGPASSWORD "
        "or is asked for; it is never stored.");
    HostEdit = named(new QLineEdit, "HostEdit");
    HostEdit->setPlaceholderText("localhost");
    PortEdit = named(new QLineEdit, "PortEdit");
    PortEdit->setPlaceholderText("5432");
    PortEdit->setValidator(new QIntValidator(1, 65535, PortEdit));
    PortEdit->setMaximumWidth(60);
    DatabaseEdit = named(new QLineEdit, "DatabaseEdit");
    UserEdit = named(new QLineEdit, "UserEdit");
    TestServerBtn = named(new QPushButton("&Test"), "TestServerBtn");
    TestServerBtn->setToolTip("Connect to the PostgreSQL server and tell what its database holds");
    TBXRadioButton3 = named(new QRadioButton("Use backuped Database"), "TBXRadioButton3");
    ComboBox2 = named(new QComboBox, "ComboBox2");
    BitBtn5 = named(new QPushButton("Restore"), "BitBtn5");
    TBXLabel4 =
        named(new QLabel("NOTE: You can change this parameters later in Preferences"), "TBXLabel4");
    TBXCheckBox1 = named(new QCheckBox("Advanced options"), "TBXCheckBox1");
    TBXLink1 = named(new QLabel("<a href=\"tutorial\">Online tutorial &gt;&gt;</a>"), "TBXLink1");
    TBXLink1->setToolTip(
        "Get stucked? Click here to open online \ntutorial with small Flash howto movies.");
    BitBtn1 = named(new QPushButton("&Apply"), "BitBtn1");
    BitBtn2 = named(new QPushButton("E&xit"), "BitBtn2");
    // CancelBtn stays null otherwise, so the layout and connect code checks it before using it.
    if (cancellable_) CancelBtn = named(new QPushButton("Cancel"), "CancelBtn");

    auto* newRow = new QHBoxLayout;
    newRow->addWidget(TBXLabel5);
    newRow->addWidget(ComboBox1, 1);
    newRow->addWidget(Edit1, 1);
    newRow->addWidget(BitBtn3);
    auto* existingRow = new QHBoxLayout;
    existingRow->addWidget(TBXLabel6);
    existingRow->addWidget(Edit2, 1);
    existingRow->addWidget(BitBtn4);
    // The grid is kept so that ServerSectionHeight can measure the server rows later.
    auto* serverGrid = serverGrid_ = new QGridLayout;
    serverGrid->addWidget(new QLabel("Host:"), 0, 0);
    serverGrid->addWidget(HostEdit, 0, 1);
    serverGrid->addWidget(new QLabel("Port:"), 0, 2);
    serverGrid->addWidget(PortEdit, 0, 3);
    serverGrid->addWidget(new QLabel("Database:"), 1, 0);
    serverGrid->addWidget(DatabaseEdit, 1, 1);
    serverGrid->addWidget(new QLabel("User:"), 1, 2);
    serverGrid->addWidget(UserEdit, 1, 3);
    serverGrid->addWidget(TestServerBtn, 1, 4);
    serverGrid->setColumnStretch(1, 1);
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(TBXRadioButton3);
    backupRow->addWidget(ComboBox2, 1);
    backupRow->addWidget(BitBtn5);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(TBXCheckBox1);
    bottom->addWidget(TBXLink1);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    if (CancelBtn) bottom->addWidget(CancelBtn);
    bottom->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TBXLabel1);
    layout->addSpacing(8);
    layout->addWidget(TBXRadioButton1);
    layout->addWidget(TBXLabel2);
    layout->addLayout(newRow);
    layout->addSpacing(8);
    layout->addWidget(TBXRadioButton2);
    layout->addWidget(TBXLabel3);
    layout->addLayout(existingRow);
    layout->addSpacing(8);
    layout->addWidget(ServerRadio);
    layout->addLayout(serverGrid);
    layout->addSpacing(8);
    layout->addLayout(backupRow);
    layout->addStretch();
    layout->addWidget(TBXLabel4);
    layout->addLayout(bottom);
    // Wide enough for the buttons' row, which "Cancel" lengthens.
    const QMargins margins = layout->contentsMargins();
    // With a buttons' row hint of 500 and margins of 11 each, the width stays at the 520 floor; a
    // hint of 540 gives 562.
    setFixedWidth(qMax(520, bottom->sizeHint().width() + margins.left() + margins.right()));

    // toggled fires both for the button turning off and for the one turning on. Only the one
    // turning on, and only when the user turned it, sets the choice. UpdateControls runs in either
    // case.
    connect(TBXRadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !updating_) logic_->SetChoice(TDBSelectLogic::NewCatalogue);
        UpdateControls();
    });
    connect(TBXRadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !updating_) logic_->SetChoice(TDBSelectLogic::ExistingCatalogue);
        UpdateControls();
    });
    connect(TBXRadioButton3, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !updating_) logic_->SetChoice(TDBSelectLogic::BackupCatalogue);
        UpdateControls();
    });
    // The server radio has no choice constant here. Turning it on by hand sends the four server
    // fields to the logic through ServerFieldsEdited instead.
    connect(ServerRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !updating_) ServerFieldsEdited();
        UpdateControls();
    });
    // textEdited fires only for typing and not for setText, so UpdateControls can write these
    // fields back without looping. Typing in any of them also checks the server radio.
    for (QLineEdit* e : {HostEdit, PortEdit, DatabaseEdit, UserEdit})
        connect(e, &QLineEdit::textEdited, this, [this] {
            ServerFieldsEdited();
            UpdateControls();
        });
    // currentIndexChanged also fires for programmatic changes, such as FormShow's
    // setCurrentIndex(0), so those are kept from the logic.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_) return;
        logic_->SetLocation(i);
        UpdateControls();
    });
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_->SetNewPath(t);
        UpdateControls();
    });
    // Edit2 is read-only unless advanced is on. The check keeps any other text from becoming the
    // working connection string.
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (logic_->Advanced()) logic_->SetWorkingConnStr(t);
        UpdateControls();
    });
    // The clear and addItems calls in FormShow fire this signal; updating_ keeps them from
    // overwriting the logic's selected backup.
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating_) logic_->SetSelectedBackup(i);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Exit always rejects plainly, even when cancellable, so the caller can tell Exit from Cancel.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    if (CancelBtn) connect(CancelBtn, &QPushButton::clicked, this, [this] { done(kCancelled); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(TestServerBtn, &QPushButton::clicked, this, [this] { logic_->TestServer(); });
    connect(TBXCheckBox1, &QCheckBox::toggled, this, [this] { TBXCheckBox1Click(); });
    connect(TBXLink1, &QLabel::linkActivated, this,
            [] { QDesktopServices::openUrl(QUrl(QString(kHomeSite) + "tutorials.php")); });
}

TfrmDBSelect::~TfrmDBSelect() = default;

// Escape and closing the window arrive here. When cancellable, they count as Cancel rather than
// Exit.
void TfrmDBSelect::reject() {
    if (cancellable_)
        done(kCancelled);
    else
        QDialog::reject();
}

// shown_ makes FormShow run only on the first show, even if the dialog is hidden and shown again.
void TfrmDBSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Runs the logic's Show before reading Backups, SelectedBackup, Mode and CurrentChoice. The widget
// changes are made under updating_, so the radio handlers refresh the controls without setting a
// choice.
void TfrmDBSelect::FormShow() {
    logic_->Show();
    updating_ = true;
    ComboBox1->setCurrentIndex(0);
    ComboBox2->clear();
    ComboBox2->addItems(logic_->Backups());
    ComboBox2->setCurrentIndex(logic_->SelectedBackup());
    const bool backups = !logic_->Backups().isEmpty();
    // The backup radio, list and Restore button only appear when at least one backup is listed.
    TBXRadioButton3->setVisible(backups);
    ComboBox2->setVisible(backups);
    BitBtn5->setVisible(backups);
    // With a mode other than 0, the radio for the current choice (server or existing file) is
    // preselected and the note about Preferences is hidden.
    if (logic_->Mode() != 0) {
        QRadioButton* current = logic_->CurrentChoice() == TDBSelectLogic::ServerCatalogue
                                    ? ServerRadio
                                    : TBXRadioButton2;
        current->setChecked(true);
        current->setFocus();
        TBXLabel4->hide();
    }
    updating_ = false;
    UpdateControls();
    adjustSize();
    // The wrapped explanations need their height at this width; adjustSize alone gives less.
    int h = qMax(height(), layout()->totalHeightForWidth(width()));
    // Without backups the dialog shrinks to its old height plus the server's rows.
    if (!backups) h = qMin(h, 360 + ServerSectionHeight());
    // The size is fixed so the user cannot resize the dialog. For example, a height of 400 and a
    // wrapped-layout height of 520 give 520; without backups and with a 100-pixel server section,
    // that becomes min(520, 460) = 460.
    setFixedSize(width(), h);
}

// Each text is written only when it differs, so the cursor and selection in a field are not reset
// needlessly. Apply is enabled whenever the logic says the choice is complete, which also undoes
// the disabling done for Incomplete.
void TfrmDBSelect::UpdateControls() {
    const bool advanced = logic_->Advanced();
    TBXLabel5->setText(advanced ? "Filename:" : "Location:");
    ComboBox1->setVisible(!advanced);
    Edit1->setVisible(advanced);
    BitBtn3->setVisible(advanced);
    if (Edit1->text() != logic_->NewPath()) Edit1->setText(logic_->NewPath());
    TBXLabel6->setText(advanced ? "Connection String:" : "Filename:");
    BitBtn4->setText(advanced ? "&Build" : "&Browse");
    Edit2->setReadOnly(!advanced);
    // The fields show the working string's server, however it was typed.
    const TDBSelectLogic::ServerFields f = logic_->WorkingServerFields();
    const std::pair<QLineEdit*, QString> fields[] = {
        {HostEdit, f.host}, {PortEdit, f.port}, {DatabaseEdit, f.database}, {UserEdit, f.user}};
    // A field with focus is skipped, so text the user is typing is not replaced partway through.
    for (const auto& [edit, value] : fields)
        if (!edit->hasFocus() && edit->text() != value) edit->setText(value);
    TestServerBtn->setEnabled(logic_->WorkingIsServer());
    if (Edit2->text() != logic_->ExistingField()) Edit2->setText(logic_->ExistingField());
    BitBtn1->setEnabled(logic_->ChoiceComplete());
}

// Measures the server radio, the server grid, the two layout spacings around them, and the fixed 8
// pixels added before the radio. For example, 20 + 60 + 2×6 + 8 = 100.
int TfrmDBSelect::ServerSectionHeight() const {
    return ServerRadio->sizeHint().height() + serverGrid_->sizeHint().height() +
           2 * layout()->spacing() + 8;
}

// Checks the server radio under updating_, so its toggled handler does not call back here; the
// caller refreshes the controls afterwards.
void TfrmDBSelect::ServerFieldsEdited() {
    logic_->SetServerFields(
        {HostEdit->text(), PortEdit->text(), DatabaseEdit->text(), UserEdit->text()});
    updating_ = true;
    ServerRadio->setChecked(true);
    updating_ = false;
}

void TfrmDBSelect::TBXCheckBox1Click() {
    logic_->SetAdvanced(TBXCheckBox1->isChecked());
    UpdateControls();
}

// Applied closes the dialog with accept. Incomplete disables Apply until the next UpdateControls.
// Failed leaves the dialog open as it is.
void TfrmDBSelect::BitBtn1Click() {
    switch (logic_->Apply()) {
        case TDBSelectLogic::Applied:
            accept();
            break;
        case TDBSelectLogic::Incomplete:
            BitBtn1->setEnabled(false);
            break;
        case TDBSelectLogic::Failed:
            break;
    }
}

// An empty list means the file dialog was cancelled, and nothing changes. Otherwise the picked
// path goes to the logic, and checking the New radio sets the choice through its handler.
void TfrmDBSelect::BitBtn3Click() {
    const QStringList picked = prompter_.askFiles(
        {FileDialogRequest::SaveFile, "Create new Database...", logic_->NewPath(), {}, kFilter});
    if (picked.isEmpty()) return;
    logic_->BrowseNewPath(picked.first());
    TBXRadioButton1->setChecked(true);
    UpdateControls();
}

void TfrmDBSelect::BitBtn4Click() {
    if (logic_->Advanced()) {
        // Our stand-in for the connection-string builder: edit the items directly.
        QString text = QString(logic_->WorkingConnStr()).replace(';', ";\n");
        if (!prompter_.inputQuery("Connection String", "Connection String:", text,
                                  /*multiLine=*/true))
            return;
        QString joined = text;
        // Joins the edited lines back into one string. Lines that already end in ';' lose only
        // their break, and the others gain a ';'. For example, "A=1;\nB=2\nC=3" becomes
        // "A=1;B=2;C=3".
        joined.replace(QRegularExpression(";\\s*\n"), ";").replace('\n', ';');
        logic_->SetWorkingConnStr(joined);
        // Checking the radio below only signals when its state changes, so the choice is set here
        // directly in case it was already checked.
        logic_->SetChoice(TDBSelectLogic::ExistingCatalogue);
    } else {
        // The open dialog starts at the file named by the working connection string.
        const QStringList picked = prompter_.askFiles({FileDialogRequest::OpenFile,
                                                       "Open Database...",
                                                       GetDataSource(logic_->WorkingConnStr()),
                                                       {},
                                                       kFilter});
        if (picked.isEmpty()) return;
        logic_->BrowseExisting(picked.first());
    }
    TBXRadioButton2->setChecked(true);
    UpdateControls();
}

// Does nothing while no backup is selected (index below 0). It proposes the backup's name inside
// the data folder as the target, and checks the backup radio only when the restore succeeds.
void TfrmDBSelect::BitBtn5Click() {
    if (logic_->SelectedBackup() < 0) return;
    const QStringList target =
        prompter_.askFiles({FileDialogRequest::SaveFile,
                            "Restore Database...",
                            paths_.dataDir() + logic_->Backups().at(logic_->SelectedBackup()),
                            {},
                            kFilter});
    if (target.isEmpty()) return;
    if (logic_->Restore(target.first())) TBXRadioButton3->setChecked(true);
    UpdateControls();
}

}  // namespace pellmora
