#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLibrary;

namespace pellmora {

// The host's side of the augment windows: made, captioned and destroyed by the
// window layer. A window is a QWidget* passed as an opaque handle.
class TAugmentWindows {
public:
    virtual ~TAugmentWindows() = default;
    // A new child window of the main window carrying id; its handle for WsLoad.
    virtual void* CreateHostWindow(int id) = 0;
    virtual void SetCaption(void* hostWindow, const QString& caption) = 0;
    virtual void DestroyHostWindow(void* hostWindow) = 0;
    // Sends the resize notification to an augment's window.
    virtual void SendResize(void* augmentWindow) = 0;
};

// One library in the library list; a load that failed stays with loaded false.
struct TLibInfo {
    std::shared_ptr<QLibrary> library;
    QString fileName;  // the path exactly as it was given
    bool loaded = false;
};

// One open augment window.
struct TLoadedAugment {
    using GetInfo = int32_t (*)(char*, int32_t);
    using Load = void* (*)(void*);
    using Unload = int32_t (*)(void*);

    int id = 0;
    std::shared_ptr<QLibrary> library;
    int32_t infoResult = 0;
    QByteArray path;  // at most 259 bytes
    void* hostWindow = nullptr;
    void* augmentWindow = nullptr;
    GetInfo wsGetInfo = nullptr;
    Load wsLoad = nullptr;
    Unload wsUnload = nullptr;
};

// One item of the Tools menu's "&Augments".
struct TAugmentMenuItem {
    QString caption;
    QString path;
    QString keys;   // "Ctrl+1" to "Ctrl+9", empty after the ninth
    QString entry;  // the whole configured line
};

// The items of the configured entries ("caption=path"), in their order.
std::vector<TAugmentMenuItem> AugmentMenuItems(const QStringList& entries);
// The message when an entry could not be loaded.
QString AugmentLoadFailure(const QString& entry);

// The loaded augments and their libraries, from the main window's start to its end.
class TAugmentHost {
public:
    explicit TAugmentHost(TAugmentWindows& windows);
    ~TAugmentHost();

    // The new window's id, 0 on failure.
    int LoadAugment(const QString& path);
    // The host window of id changed size.
    void Resized(int id);
    // The user closes the host window of id: WsUnload, then the library goes
    // when no other window uses it. The window itself is the caller's to destroy.
    void Closing(int id);

    const std::vector<TLoadedAugment>& Loaded() const { return loaded_; }
    const std::vector<TLibInfo>& Libraries() const { return libraries_; }

private:
    int FreeId() const;

    TAugmentWindows& windows_;
    std::vector<TLoadedAugment> loaded_;
    std::vector<TLibInfo> libraries_;
};

}  // namespace pellmora
