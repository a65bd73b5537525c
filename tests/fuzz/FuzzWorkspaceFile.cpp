// Workspace and configuration files as the layout readers see them: any text gives
// layouts that write back the same, dock plans that hold every item once, and
// window places that stay reachable on screen.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/IniFile.h"
#include "browser/Appearance.h"
#include "browser/DockLayout.h"
#include "browser/Placement.h"
#include "browser/Workspaces.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;

namespace {

// Each toolbar and panel name whose layout readLayout reads under a prefix.
const char* const kToolbars[] = {
    "StdToolbar",   "MenuBar",         "ToolsToolbar",   "WorkSpaceToolbar", "TinyMenuToolbar",
    "StyleToolbar", "DataBaseToolbar", "NavToolbar",     "FilterToolbar",    "DataStatusToolbar",
    "TagsToolbar",  "SearchToolbar",   "ActionsToolbar", "PreviewToolbar",   "WindowListToolbar"};
const char* const kPanels[] = {"DockableDataPanel", "DockableDiscPanel", "DockableActionPanel",
                               "DockableViewPanel"};

// A fixed two-screen desktop: the primary work area, and a second area to its right that starts
// 300 pixels higher.
const QRect kPrimary(0, 0, 1920, 1040);
const QList<QRect> kAreas = {kPrimary, QRect(1920, -300, 1280, 1024)};

// True when the top edge starts within some work area's height and at least min(width, 100) pixels
// of it overlap that area horizontally. The overlap is computed in 64 bits, since stored
// coordinates can be extreme.
bool reachable(const QRect& r) {
    for (const QRect& wa : kAreas) {
        const qint64 seen =
            qint64(std::min(r.right(), wa.right())) - std::max(r.left(), wa.left()) + 1;
        if (r.top() >= wa.top() && r.top() <= wa.bottom() && seen >= std::min(r.width(), 100))
            return true;
    }
    return false;
}

void placeFrame(const TStoredRect& stored) {
    // Frames are placed with a 620 by 460 minimum; an unreachable result aborts the run.
    if (!reachable(PlaceFrameWindow(stored, QSize(620, 460), kAreas, kPrimary))) abort();
}

// For each named bar or panel stored under prefix, checks that a write followed by a parse gives
// the same layout, places floating ones, then plans every dock side and counts what was placed.
void readLayout(const IniFile& ini, const QString& prefix) {
    // One entry list per side, indexed by int(Side()), with five slots.
    QVector<TDockPlanEntry> bySide[5];
    const auto read = [&](const char* name, LayoutKind kind) {
        const auto l = ReadDockLayout(ini, prefix, name, TDockLayout{});
        // A name with no layout in the file gives nothing and is skipped.
        if (!l) return;
        IniFile out;
        WriteDockLayout(out, prefix, name, kind, *l);
        IniFile again;
        again.parse(out.toText());
        TDockLayout back = *ReadDockLayout(again, prefix, name, TDockLayout{});
        TDockLayout expected = *l;
        // The expected layout zeroes the fields that are not kept for this kind: toolbars lose the
        // panel sizes, and panels lose FloatRightX.
        if (kind == LayoutKind::Toolbar)
            expected.DPDockedWidth = expected.DPDockedHeight = expected.DPFloatingWidth =
                expected.DPFloatingHeight = expected.DPSplitWidth = expected.DPSplitHeight = 0;
        else
            expected.FloatRightX = 0;
        if (back != expected) abort();
        if (l->Floating())
            placeFrame({l->FloatLeft, l->FloatTop, l->DPFloatingWidth, l->DPFloatingHeight});
        // Every read layout joins its side's list, floating or not, so the plan below must account
        // for it.
        bySide[int(l->Side())].append({name, *l});
    };
    for (const char* name : kToolbars) read(name, LayoutKind::Toolbar);
    for (const char* name : kPanels) read(name, LayoutKind::Panel);
    // For each side, the groups summed over all rows of the plan must hold exactly as many items
    // as were read for that side.
    for (const QVector<TDockPlanEntry>& entries : bySide) {
        qsizetype placed = 0;
        for (const TDockRowPlan& row : PlanDockSide(entries))
            for (const TDockGroup& group : row) placed += group.size();
        if (placed != entries.size()) abort();
    }
}

// Reads each part of a file that the layout readers look at: both layout sets, the main window's
// appearance and placement, and the floating bar's stored corner as a 36 by 36 window.
void readFile(const IniFile& ini) {
    readLayout(ini, kWorkSpaceLayoutPrefix);
    readLayout(ini, kDefLayoutPrefix);
    TAppearance appearance;
    ReadAppearance(ini, kMainWindowComponent, appearance, {"Office", "Flat"});
    const TWindowPlacement p = ReadWindowPlacement(ini, kMainWindowComponent, {10, 10, 800, 600});
    placeFrame({p.Left, p.Top, p.ClientWidth, p.ClientHeight});
    const QPoint bar =
        PlaceSmallWindow({IniReadInt(ini, "Float_Bar", "frmFloatBar_Left", 0),
                          IniReadInt(ini, "Float_Bar", "frmFloatBar_Top", 0), 36, 36},
                         kAreas, kPrimary);
    if (!reachable(QRect(bar, QSize(36, 36)))) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static test::ScriptedPrompter prompter;
    // Folder, prompter and store are statics shared by all inputs; the store finds its folder
    // through the lambda.
    static TWorkspaceStore store(prompter, [] { return dir.path(); });
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // First line: the workspace's name; the rest: its file.
    const qsizetype cut = bytes.indexOf('\n');
    // Bytes before the first newline name the workspace and the rest become its file; with no
    // newline the file is empty.
    const QString name = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QByteArray text = cut < 0 ? QByteArray() : bytes.mid(cut + 1);

    // A name never leads out of the workspaces folder.
    const QString file = store.FileOf(name);
    // An empty result from FileOf is accepted. Otherwise the file must sit directly in the
    // workspaces folder and be named name plus .ws. For example, "a" gives a.ws there, so "../a"
    // can pass only by giving an empty result.
    if (!file.isEmpty() && (QFileInfo(file).absolutePath() != QDir(dir.path()).absolutePath() ||
                            QFileInfo(file).fileName() != name + ".ws"))
        abort();

    const QString plain = dir.filePath("fuzz.ws");
    QFile f(plain);
    // An input whose file cannot be written in full is dropped without failing.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return 0;
    f.close();
    bool read = false;
    // Loading the name "fuzz" reads the fuzz.ws just written, and the callback has to run for any
    // content, or the run aborts.
    store.Load("fuzz", [&](const IniFile& ini) {
        read = true;
        readFile(ini);
    });
    if (!read) abort();
    return 0;
}
