/*
 * Works out where the program finds its shipped files, plug-ins, settings and catalogues. A copy
 * whose program folder is writable is portable and keeps settings and data there; otherwise they
 * go to the config and data folders passed in, which forApplication creates. Shipped files come
 * from the program folder, or from the share folder beside bin when only that holds DefDb.
 */
#include "platform/AppPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pellmora {

namespace {

QString withSlash(const QString& dir) {
    QString d = QDir::cleanPath(dir);
    // cleanPath drops a trailing slash except on the root, so every folder returned ends in
    // exactly one slash and names append directly.
    if (!d.endsWith('/')) d += '/';
    return d;
}

// The owner's write bit counts too, so that a read-only folder stays read-only for root.
bool folderWritable(const QString& dir) {
    const QByteArray name = QFile::encodeName(dir);
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && (st.st_mode & S_IWUSR) != 0 &&
           ::access(name.constData(), W_OK) == 0;
}

}  // namespace

AppPaths::AppPaths(const QString& programDir, const QString& exeName, const QString& configDir,
                   const QString& dataDir)
    : programDir_(withSlash(programDir)), exeName_(exeName) {
    portable_ = folderWritable(programDir_);
    // An installed copy keeps its shipped files in <prefix>/share/pellmora beside <prefix>/bin.
    const QString shared = withSlash(programDir_ + "../share/pellmora");
    // /usr/bin/ with no DefDb but with /usr/share/pellmora/DefDb gives /usr/share/pellmora/, since
    // cleanPath resolves the "..".
    resourceDir_ = !QFileInfo::exists(programDir_ + "DefDb") && QFileInfo::exists(shared + "DefDb")
                       ? shared
                       : programDir_;
    // Plug-ins are machine code: an installed copy keeps them under its library folder.
    augmentsDir_ = resourceDir_ == shared
                       ? withSlash(programDir_ + "../" PELLMORA_INSTALL_LIBDIR "/pellmora/Augments")
                       : resourceDir_ + "Augments/";
    if (portable_) {
        configDir_ = programDir_;
        dataDir_ = programDir_;
    } else {
        configDir_ = withSlash(configDir);
        dataDir_ = withSlash(dataDir);
    }
}

AppPaths AppPaths::forApplication() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/pellmora";
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/pellmora";
    AppPaths paths(exe.absolutePath(), exe.fileName(), config, data);
    // A portable copy writes beside the program, so only the per-user folders need creating.
    if (!paths.isPortable()) {
        QDir().mkpath(paths.configDir());
        QDir().mkpath(paths.dataDir());
    }
    return paths;
}

AppPaths AppPaths::portable(const QString& dir, const QString& exeName) {
    // Settings and data land in dir whether or not it turns out writable.
    return AppPaths(dir, exeName, dir, dir);
}

QString AppPaths::configFile() const {
    // A program named pellmora gives pellmora.ini in the config folder.
    return configDir_ + QFileInfo(exeName_).completeBaseName() + ".ini";
}

QString AppPaths::tipsFile() const {
    return configDir_ + QFileInfo(exeName_).completeBaseName() + ".tips";
}

QString AppPaths::templateCatalogue() const { return resourceDir_ + "DefDb/CDB.pmc.template"; }

QString AppPaths::defaultNewCatalogue() const { return dataDir_ + "Database.pmc"; }

}  // namespace pellmora
