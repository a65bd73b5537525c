/*
 * Loads add-on windows from shared libraries through QLibrary. Each window comes from a library
 * that exports WsGetInfo, WsLoad and WsUnload. The host keeps one record per open window in
 * loaded_ and one per library in libraries_. A library already loaded for one window is shared by
 * later windows of the same path. It is unloaded when Closing removes the last window using it.
 * Window creation, captions and resize messages go through the TAugmentWindows given at
 * construction.
 */
#include "browser/Augments.h"

#include <QLibrary>
#include <algorithm>
#include <cstring>

#include "platform/Logging.h"

namespace pellmora {

namespace {
constexpr int kInfoSize = 260;
}

std::vector<TAugmentMenuItem> AugmentMenuItems(const QStringList& entries) {
    std::vector<TAugmentMenuItem> items;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        const qsizetype eq = entry.indexOf('=');
        TAugmentMenuItem item;
        item.entry = entry;
        // Example: with "Notes=notes.dll" at index 0, the caption is Notes, the path is notes.dll
        // and the keys are Ctrl+1. A line starting with "=" keeps the whole line as caption but
        // its path is the text after "=". Entries from index 9 on get no keys.
        item.caption = eq > 0 ? entry.left(eq) : entry;
        // A line without "=" names its library alone.
        item.path = eq >= 0 ? entry.mid(eq + 1) : entry;
        if (i < 9) item.keys = "Ctrl+" + QString::number(i + 1);
        items.push_back(item);
    }
    return items;
}

QString AugmentLoadFailure(const QString& entry) {
    return "Cam't load Work Space Augment.\r" + entry;
}

TAugmentHost::TAugmentHost(TAugmentWindows& windows) : windows_(windows) {}

// At the end the libraries stay loaded: their windows go with the main window.
TAugmentHost::~TAugmentHost() = default;

// The smallest positive id no loaded window uses. With ids 1, 2 and 4 open it gives 3, so ids
// freed by Closing are reused.
int TAugmentHost::FreeId() const {
    int id = 1;
    for (bool taken = true; taken;) {
        taken = std::any_of(loaded_.begin(), loaded_.end(),
                            [id](const TLoadedAugment& a) { return a.id == id; });
        if (taken) ++id;
    }
    return id;
}

int TAugmentHost::LoadAugment(const QString& path) {
    TLoadedAugment rec;
    rec.path = path.toUtf8().left(kInfoSize - 1);
    try {
        const auto found = std::find_if(libraries_.begin(), libraries_.end(),
                                        [&](const TLibInfo& l) { return l.fileName == path; });
        // Only a record whose load succeeded is shared. A record of a failed load stays in the
        // list, and another load of the path is tried.
        if (found != libraries_.end() && found->loaded) {
            rec.library = found->library;
        } else {
            TLibInfo info;
            info.library = std::make_shared<QLibrary>(path);
            info.fileName = path;
            info.loaded = info.library->load();
            if (!info.loaded)
                qCWarning(lcBrowser)
                    << "augment" << path << "not loaded:" << info.library->errorString();
            libraries_.push_back(info);
            if (info.loaded) rec.library = info.library;
        }
        if (!rec.library) return 0;
        // All three entry points are checked before the host window is made, so a library lacking
        // one leaves no window behind.
        rec.wsGetInfo =
            reinterpret_cast<TLoadedAugment::GetInfo>(rec.library->resolve("WsGetInfo"));
        rec.wsLoad = reinterpret_cast<TLoadedAugment::Load>(rec.library->resolve("WsLoad"));
        rec.wsUnload = reinterpret_cast<TLoadedAugment::Unload>(rec.library->resolve("WsUnload"));
        if (!rec.wsGetInfo || !rec.wsLoad || !rec.wsUnload) {
            qCWarning(lcBrowser) << "augment" << path << "lacks an entry point";
            return 0;
        }
        rec.id = FreeId();
        rec.hostWindow = windows_.CreateHostWindow(rec.id);
        // One byte more than the augment is told of, always NUL: a text that
        // fills the buffer without one is cut, not read past.
        char buffer[kInfoSize + 1];
        std::memset(buffer, 0, sizeof buffer);
        rec.infoResult = rec.wsGetInfo(buffer, kInfoSize);
        windows_.SetCaption(rec.hostWindow,
                            QString::fromUtf8(buffer, qsizetype(strnlen(buffer, kInfoSize - 1))));
        rec.augmentWindow = rec.wsLoad(rec.hostWindow);
        // A null window from WsLoad counts as failure. The host window is destroyed and no record
        // is kept, but the library stays loaded in libraries_.
        if (!rec.augmentWindow) {
            windows_.DestroyHostWindow(rec.hostWindow);
            return 0;
        }
        loaded_.push_back(rec);
        return rec.id;
    } catch (const std::exception& e) {
        qCWarning(lcBrowser) << "augment" << path << "failed:" << e.what();
        if (rec.hostWindow) windows_.DestroyHostWindow(rec.hostWindow);
        return 0;
    }
}

void TAugmentHost::Resized(int id) {
    for (const TLoadedAugment& a : loaded_)
        if (a.id == id) windows_.SendResize(a.augmentWindow);
}

void TAugmentHost::Closing(int id) {
    const auto it = std::find_if(loaded_.begin(), loaded_.end(),
                                 [id](const TLoadedAugment& a) { return a.id == id; });
    if (it == loaded_.end()) return;
    // The shared pointer is copied before erase, so the library can still be compared and unloaded
    // after its record is gone.
    const std::shared_ptr<QLibrary> library = it->library;
    it->wsUnload(it->augmentWindow);
    loaded_.erase(it);
    const bool used = std::any_of(loaded_.begin(), loaded_.end(),
                                  [&](const TLoadedAugment& a) { return a.library == library; });
    if (used) return;
    // Every library record holding this library is unloaded and removed.
    for (auto l = libraries_.begin(); l != libraries_.end();) {
        if (l->library == library) {
            l->library->unload();
            l = libraries_.erase(l);
        } else {
            ++l;
        }
    }
}

}  // namespace pellmora
