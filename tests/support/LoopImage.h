#pragma once

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pellmora::test {

// Runs a program; gives its exit code and puts what it printed into output.
inline int runTool(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) return -1;
    if (output) *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A file system image of 8 MiB with a known UUID and label, mounted through a loop device.
class LoopImage {
public:
    LoopImage(const QString& folder, const QString& fsType, const QString& uuid,
              const QString& label)
        : image_(folder + "/" + fsType + ".img") {
        if (::geteuid() != 0) {
            error_ = "mounting needs root";
            return;
        }
        QFile f(image_);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(8 << 20)) {
            error_ = "cannot make " + image_;
            return;
        }
        f.close();
        const QStringList args =
            fsType == "vfat" ? QStringList{"-i", QString(uuid).remove('-'), "-n", label, image_}
                             : QStringList{"-q", "-F", "-U", uuid, "-L", label, image_};
        QString out;
        if (runTool("mkfs." + fsType, args, &out) != 0) error_ = "mkfs." + fsType + ": " + out;
    }
    ~LoopImage() { Unmount(); }

    // Mounts the image at folder; false with the reason in Error() when refused.
    bool MountAt(const QString& folder) {
        if (!error_.isEmpty()) return false;
        QDir().mkpath(folder);
        QString out;
        if (runTool("mount", {"-o", "loop", image_, folder}, &out) != 0) {
            error_ = "loop mount refused: " + out;
            return false;
        }
        mountPoint_ = folder;
        return true;
    }
    void Unmount() {
        if (mountPoint_.isEmpty()) return;
        if (runTool("umount", {mountPoint_}) != 0) runTool("umount", {"-l", mountPoint_});
        mountPoint_.clear();
    }
    QString Error() const { return error_; }

private:
    QString image_;
    QString mountPoint_;
    QString error_;
};

}  // namespace pellmora::test
