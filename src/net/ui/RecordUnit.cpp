/*
 * Builds the record window and turns the web grabber's reports into the Gather tab's tree,
 * preview, status bar and busy indicator. The constructor points the grabber's five callbacks at
 * the Gather* handlers; Enter in the title box or the Gather button starts a search. A finished
 * search rebuilds InfTreeView as one source node with a child per result, each child holding its
 * result index under kIndexRole. Double-clicks and the popup ask for details, whose arrival marks
 * the child's icon and refreshes the preview. Closing or destroying the window clears the
 * callbacks before the grabber is stopped or freed.
 */
#include "net/ui/RecordUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "browser/ui/DescriptionTree.h"
#include "net/InfGather.h"

namespace pellmora {

namespace {

// A result node stores its index among the grabber's results, the source node stores the source
// number, and the "not found" row stores -1.
constexpr int kIndexRole = Qt::UserRole;
// The icon index as set by setNodeIcon: 2 for the source node, 0 for a result still needing
// details, 1 once it has them.
constexpr int kIconRole = Qt::UserRole + 1;

// Image 0: still; 1 to 8: a dot going round.
QList<QPixmap> makeIndicatorImages() {
    QList<QPixmap> images;
    // Nine images, so the idle 0 and IndicatorTick's 1 to 8 all index into the list.
    for (int i = 0; i <= 8; ++i) {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::gray, 2));
        painter.drawEllipse(QRectF(2, 2, 12, 12));
        if (i > 0) {
            painter.setPen(QPen(QColor(40, 110, 200), 3, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree and a negative span runs clockwise: image i
            // draws a quarter arc from 90-(i-1)*45 degrees, so image 1 starts at twelve o'clock
            // and image 3 at three o'clock.
            painter.drawArc(QRectF(2, 2, 12, 12), (90 - (i - 1) * 45) * 16, -90 * 16);
        }
        images << p;
    }
    return images;
}

QIcon nodeIcon(int index) {
    QStyle* s = QApplication::style();
    switch (index) {
        case 1:
            return s->standardIcon(QStyle::SP_DialogApplyButton);
        case 2:
            return s->standardIcon(QStyle::SP_DriveNetIcon);
        // Index 0, and any index not listed, shows the plain file icon.
        default:
            return s->standardIcon(QStyle::SP_FileIcon);
    }
}

void setNodeIcon(QTreeWidgetItem* node, int index) {
    node->setIcon(0, nodeIcon(index));
    node->setData(0, kIconRole, index);
}

}  // namespace

TfrmRecord::TfrmRecord(TIniConfig& config, TMainDataModule& dm, Prompter& prompter, QWidget* parent)
    : QWidget(parent),
      config_(config),
      dm_(dm),
      prompter_(prompter),
      session_(dm),
      gather_(std::make_unique<TInfInternalWebGather>(config)) {
    setObjectName("frmRecord");
    // The Max threads menu reads the grabber each time it opens, so this 10 shows as checked
    // there.
    gather_->SetMaxThreads(10);
    gather_->SetSource(1);
    // The callbacks capture this; detachGather sets them all back to nullptr so none of them calls
    // into a window that is closing or gone.
    gather_->OnBusyChanged = [this](TInfCustomGather& g) { GatherBusyChanged(g); };
    gather_->OnStatusChanged = [this](TInfCustomGather& g) { GatherStatusChanged(g); };
    gather_->OnSearchEnded = [this](TInfCustomGather& g) { GatherSearchEnded(g); };
    gather_->OnDetailsArrived = [this](TInfCustomGather& g, int i, TInfHolder& r) {
        GatherDetailsArrived(g, i, r);
    };
    gather_->OnAllDetailsDone = [this](TInfCustomGather& g) { GatherAllDetailsDone(g); };
    setWindowTitle(gather_->Name());

    indicatorImages_ = makeIndicatorImages();
    indicatorTimer_ = new QTimer(this);
    indicatorTimer_->setInterval(100);
    connect(indicatorTimer_, &QTimer::timeout, this, &TfrmRecord::IndicatorTick);

    RecordPages = new QTabWidget(this);
    RecordPages->setObjectName("RecordPages");
    // Created without a parent: addTab reparents each page into RecordPages, which then owns it.
    DisplayTree = new TDescriptionTree(dm_);
    DisplayTree->setObjectName("DisplayTree");
    RecordPages->addTab(DisplayTree, "Display");
    RecordPages->addTab(buildEditTab(), "Edit");
    RecordPages->addTab(buildStorageTab(), "Storage");
    RecordPages->addTab(buildGatherTab(), "Gather");
    RecordPages->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RecordPages);
    resize(760, 560);
}

TfrmRecord::~TfrmRecord() {
    // The callbacks are cleared first, so the grabber holds no call into this window while it is
    // torn down.
    detachGather();
    gather_.reset();
}

void TfrmRecord::detachGather() {
    // The workers' last reports come after the window is closed: nobody hears them.
    gather_->OnBusyChanged = nullptr;
    gather_->OnStatusChanged = nullptr;
    gather_->OnSearchEnded = nullptr;
    gather_->OnDetailsArrived = nullptr;
    gather_->OnAllDetailsDone = nullptr;
}

QWidget* TfrmRecord::buildGatherTab() {
    auto* page = new QWidget;
    auto* bar = new QToolBar(page);
    bar->setObjectName("GatherToolbar");
    auto* titleLabel = new QLabel("&Title:", bar);
    TitleBox = new QComboBox(bar);
    TitleBox->setObjectName("TitleBox");
    TitleBox->setEditable(true);
    TitleBox->setMinimumWidth(160);
    // NoInsert keeps typed titles out of the list; the event filter turns Enter into a search
    // instead.
    TitleBox->setInsertPolicy(QComboBox::NoInsert);
    titleLabel->setBuddy(TitleBox);
    TitleBox->installEventFilter(this);
    TitleBox->lineEdit()->installEventFilter(this);
    GatherBtn = new QToolButton(bar);
    GatherBtn->setObjectName("GatherBtn");
    GatherBtn->setText("Gather");
    QFont bold = GatherBtn->font();
    bold.setBold(true);
    GatherBtn->setFont(bold);
    connect(GatherBtn, &QToolButton::clicked, this, &TfrmRecord::GatherBtnClick);

    auto* options = new QMenu(this);
    options->setObjectName("OptionsMenu");
    StrategyMenu = options->addMenu("Strategy");
    StrategyMenu->setObjectName("StrategyMenu");
    auto* strategies = new QActionGroup(StrategyMenu);
    // The two actions share an exclusive group and only write Multithread; the checks shown come
    // from aboutToShow below.
    const auto strategy = [this, strategies](const char* name, const char* caption, bool multi) {
        QAction* a = StrategyMenu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        strategies->addAction(a);
        connect(a, &QAction::triggered, this, [this, multi] { gather_->Multithread = multi; });
        return a;
    };
    QAction* single = strategy("SingleThreadItem", "Single thread", false);
    QAction* multi = strategy("MultithreadItem", "Multithread", true);
    // Checks are set from the grabber each time the menu opens, so a value changed in code is
    // shown too.
    connect(StrategyMenu, &QMenu::aboutToShow, this, [this, single, multi] {
        single->setChecked(!gather_->Multithread);
        multi->setChecked(gather_->Multithread);
    });
    MaxThreadsMenu = options->addMenu("Max threads");
    MaxThreadsMenu->setObjectName("MaxThreadsMenu");
    auto* counts = new QActionGroup(MaxThreadsMenu);
    // 0 stands for Unlimited; aboutToShow checks the action whose data equals MaxThreads(), so a
    // count not in this list leaves none checked.
    for (const int n : {0, 2, 3, 5, 10, 20, 50}) {
        QAction* a = MaxThreadsMenu->addAction(n == 0 ? QString("Unlimited") : QString::number(n));
        a->setObjectName(QString("MaxThreads%1Item").arg(n));
        a->setCheckable(true);
        a->setData(n);
        counts->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { gather_->SetMaxThreads(n); });
    }
    connect(MaxThreadsMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : MaxThreadsMenu->actions())
            a->setChecked(a->data().toInt() == gather_->MaxThreads());
    });
    OptionsBtn = new QToolButton(bar);
    OptionsBtn->setObjectName("OptionsBtn");
    OptionsBtn->setText("Options");
    OptionsBtn->setMenu(options);
    OptionsBtn->setPopupMode(QToolButton::InstantPopup);

    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Indicator = new QLabel(bar);
    Indicator->setObjectName("Indicator");
    // Image 0 is the idle picture, the same one GatherBusyChanged restores.
    Indicator->setPixmap(indicatorImages_[0]);
    bar->addWidget(titleLabel);
    bar->addWidget(TitleBox);
    bar->addWidget(GatherBtn);
    bar->addWidget(OptionsBtn);
    bar->addWidget(spacer);
    bar->addWidget(Indicator);

    InfTreeView = new QTreeWidget;
    InfTreeView->setObjectName("InfTreeView");
    InfTreeView->setHeaderHidden(true);
    InfTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(InfTreeView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* node, int) { InfTreeViewDblClick(node); });
    connect(InfTreeView, &QTreeWidget::currentItemChanged, this, &TfrmRecord::RefreshPreview);
    // itemClicked also refreshes when the already-current node is clicked, where
    // currentItemChanged does not fire.
    connect(InfTreeView, &QTreeWidget::itemClicked, this, &TfrmRecord::RefreshPreview);
    TreePopup = new QMenu(this);
    TreePopup->setObjectName("TreePopup");
    const auto popupItem = [this](const char* name, const char* caption, void (TfrmRecord::*h)()) {
        QAction* a = TreePopup->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, h);
    };
    popupItem("GrabAllItem", "Grab all", &TfrmRecord::GrabAllClick);
    popupItem("GrabItem", "Grab", &TfrmRecord::GrabClick);
    popupItem("ApplyToRecordItem", "Apply to record", &TfrmRecord::ApplyToRecordClick);
    connect(InfTreeView, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Right-clicking a node makes it current first, so Grab and Apply act on the node under
        // the pointer; on empty space the current node stays.
        if (QTreeWidgetItem* node = InfTreeView->itemAt(p)) InfTreeView->setCurrentItem(node);
        TreePopup->popup(InfTreeView->viewport()->mapToGlobal(p));
    });

    PreviewMemo = new QPlainTextEdit;
    PreviewMemo->setObjectName("PreviewMemo");
    PreviewMemo->setReadOnly(true);
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(InfTreeView);
    split->addWidget(PreviewMemo);
    split->setSizes({260, 480});

    StatusBar = new QStatusBar;
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel;
    StatusPanel1->setFixedWidth(80);
    StatusPanel2 = new QLabel;
    StatusPanel2->setObjectName("StatusPanel2");
    StatusPanel2->setTextFormat(Qt::PlainText);
    StatusPanel2->setMinimumWidth(80);
    StatusBar->addWidget(StatusPanel1);
    StatusBar->addWidget(StatusPanel2, 1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(StatusBar);
    // Run once here so the memo shows "Select node..." before any search.
    RefreshPreview();
    return page;
}

bool TfrmRecord::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // A resized viewport of the Edit or Storage scroll area re-stacks that tab's panels to the
        // new width.
        if (editArea_ && watched == editArea_->viewport()) layOut(editArea_, EditPanels);
        if (storageArea_ && watched == storageArea_->viewport())
            layOut(storageArea_, StoragePanels);
        auto* w = qobject_cast<QWidget*>(watched);
        // Only widgets registered in columns_ are laid out here: button bars by centring their two
        // buttons, other clients by layOutColumns.
        if (w && columns_.contains(w)) {
            if (w->objectName().endsWith("ButtonBar")) {
                // "Apply" ends 6 pixels left of the middle, "Restore" starts 6 pixels right of it.
                const QList<QWidget*> b = columns_.value(w);
                const int mid = w->width() / 2;
                // With a 40-pixel bar, 24-pixel buttons and width 300: top is 8, mid is 150, Apply
                // ends at 144 and Restore starts at 156.
                const int top = (w->height() - b[0]->sizeHint().height()) / 2;
                b[0]->setGeometry(mid - 6 - b[0]->sizeHint().width(), top, b[0]->sizeHint().width(),
                                  b[0]->sizeHint().height());
                b[1]->setGeometry(mid + 6, top, b[1]->sizeHint().width(),
                                  b[1]->sizeHint().height());
            } else {
                layOutColumns(w);
            }
        }
        // The keywords follow the movie panel's width.
        if (w == movieClient_ && notesClient_) layOutColumns(notesClient_);
    }
    // The box hands its keys to its line edit without filters: both are watched.
    if (TitleBox && (watched == TitleBox || watched == TitleBox->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and keypad Enter both start a search; returning true keeps the key from reaching
        // the box itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GatherBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmRecord::GatherBtnClick() {
    // The search takes the box's text at this moment; its results come back later through
    // GatherSearchEnded.
    gather_->SetSearchText(TitleBox->currentText());
    gather_->Search();
}

void TfrmRecord::GatherBusyChanged(TInfCustomGather& g) {
    if (g.Busy()) {
        indicatorTimer_->start();
    } else {
        indicatorTimer_->stop();
        // Going idle resets the counter, so the next busy spell starts again at image 1.
        indicatorImage_ = 0;
        Indicator->setPixmap(indicatorImages_[0]);
    }
}

void TfrmRecord::IndicatorTick() {
    // Cycles 1 to 8: from 8, 8 % 8 + 1 is 1, and from idle 0 the first tick shows 1; at 100 ms a
    // turn takes 0.8 s.
    indicatorImage_ = indicatorImage_ % 8 + 1;
    Indicator->setPixmap(indicatorImages_[indicatorImage_]);
}

void TfrmRecord::GatherStatusChanged(TInfCustomGather& g) {
    // Whatever the page said, it is shown as text.
    StatusPanel2->setText(g.Status());
}

void TfrmRecord::GatherSearchEnded(TInfCustomGather& g) {
    // Every search rebuilds the tree from scratch, so indexes stored in the nodes match the
    // grabber's current results.
    InfTreeView->clear();
    auto* source = new QTreeWidgetItem(InfTreeView);
    source->setText(0, gather_->SourceName(gather_->Source()));
    source->setData(0, kIndexRole, gather_->Source());
    setNodeIcon(source, 2);
    for (int i = 0; i < g.ResultCount(); ++i) {
        auto* node = new QTreeWidgetItem(source);
        node->setText(0, g.Result(i).Title);
        node->setData(0, kIndexRole, i);
        setNodeIcon(node, g.Result(i).NeedsDetails ? 0 : 1);
    }
    if (g.ResultCount() == 0) {
        // A site that could not be reached says so, never that the film is unknown.
        auto* none = new QTreeWidgetItem(source);
        none->setText(0, g.Error().isEmpty() ? QString("not found") : g.Error());
        // -1 makes RefreshPreview show "Nothing found here." and a double-click do nothing.
        none->setData(0, kIndexRole, -1);
    }
    InfTreeView->expandAll();
    RefreshPreview();
    // The error appears both in the tree's placeholder row and in a message box.
    if (!g.Error().isEmpty())
        prompter_.message(g.Error(), "Error...", MsgIcon::Error);
    else
        prompter_.message("search done.", QString(), MsgIcon::Information);
}

void TfrmRecord::GatherDetailsArrived(TInfCustomGather&, int index, TInfHolder&) {
    // Results sit under the single top-level node; the child whose stored index matches is marked
    // done, and no match leaves the icons unchanged.
    QTreeWidgetItem* top = InfTreeView->topLevelItem(0);
    for (int i = 0; top && i < top->childCount(); ++i) {
        QTreeWidgetItem* node = top->child(i);
        if (node->data(0, kIndexRole).toInt() == index) {
            setNodeIcon(node, 1);
            break;
        }
    }
    // Refreshed on every arrival, so a selected result's preview fills in as soon as its details
    // come.
    RefreshPreview();
}

void TfrmRecord::GatherAllDetailsDone(TInfCustomGather& g) {
    RefreshPreview();
    if (!g.Error().isEmpty())
        prompter_.message(g.Error(), "Error...", MsgIcon::Error);
    else
        prompter_.message("gather done.", QString(), MsgIcon::Information);
}

void TfrmRecord::RefreshPreview() {
    QStringList lines;
    QTreeWidgetItem* node = InfTreeView->currentItem();
    if (!node) {
        lines << "Select node...";
    } else if (!node->parent()) {
        // On the source node the stored value is a source number, not a result index.
        const int s = node->data(0, kIndexRole).toInt();
        lines << "WebDB:"
              << "  " + gather_->SourceName(s) << "  " + gather_->SourceAddress(s)
              << "  Language: " + gather_->SourceLanguage(s);
    } else {
        const int i = node->data(0, kIndexRole).toInt();
        // Bounds check against the grabber's current results; it also catches the -1 row.
        if (i < 0 || i >= gather_->ResultCount()) {
            lines << "Nothing found here.";
        } else {
            const TInfHolder& r = gather_->Result(i);
            lines << "Movie:"
                  << "  Title: " + r.Title << "  URL: " + r.URL << QString();
            // "<Empty>" marks a result still waiting for details; whatever Details it holds are
            // listed after it anyway.
            if (r.NeedsDetails) lines << "<Empty>";
            for (const auto& [name, value] : r.Details) lines << "  " + name + " = " + value;
        }
    }
    PreviewMemo->setPlainText(lines.join('\n'));
}

void TfrmRecord::InfTreeViewDblClick(QTreeWidgetItem* node) {
    if (!node) return;
    // The source node fetches every result; a result node selects its own index and fetches just
    // that one.
    if (!node->parent()) {
        gather_->FetchAll();
        return;
    }
    const int i = node->data(0, kIndexRole).toInt();
    if (i < 0) return;
    gather_->SetSelected(i);
    gather_->FetchSelected();
}

void TfrmRecord::GrabAllClick() { gather_->FetchAll(); }

void TfrmRecord::GrabClick() {
    QTreeWidgetItem* node = InfTreeView->currentItem();
    // Only result nodes: Grab on the source node does nothing, unlike a double-click there, which
    // fetches all.
    if (node && node->parent()) InfTreeViewDblClick(node);
}

void TfrmRecord::closeEvent(QCloseEvent* event) {
    // The next new window opens the way this one was left.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        config_.NewWndMaximize = frame->isMaximized();
    // Callbacks are cleared before StopAll, so reports from workers being stopped are not
    // delivered to this window.
    detachGather();
    gather_->StopAll();
    QWidget::closeEvent(event);
}

}  // namespace pellmora
