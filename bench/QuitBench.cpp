// How long the real program takes to go once the user quits: pellmora started
// on a small catalogue under a virtual X display, Alt+X sent as keys, timed to
// the end of its process.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

#include "app/IniFile.h"
#include "bench/BenchSupport.h"
#include "bench/CatalogueGenerator.h"
#include "catalogue/CatalogueLifecycle.h"

using namespace pellmora;

namespace {

// Processor time the process has used so far, in clock ticks; -1 once it is gone.
qint64 cpuTicks(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Waits until the process has used no processor time for 300 ms: start-up is over.
bool waitUntilIdle(qint64 pid) {
    QElapsedTimer t;
    t.start();
    qint64 last = -2;
    int quiet = 0;
    while (t.elapsed() < 60000) {
        const qint64 now = cpuTicks(pid);
        if (now < 0) return false;
        quiet = now == last ? quiet + 1 : 0;
        if (quiet >= 6) return true;
        last = now;
        QThread::msleep(50);
    }
    return false;
}

QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) p.kill();
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// One start and quit; the seconds from the keys to the process's end, or -1.
double quitOnce(const QString& home, const QString& xdotool, const QProcessEnvironment& env) {
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(home + "/pellmora");
    if (!app.waitForStarted()) return -1;
    const QString window =
        run(xdotool, {"search", "--sync", "--onlyvisible", "--name", "^Pellmora$"}, env, 60000)
            .section('\n', 0, 0);
    double seconds = -1;
    if (!window.isEmpty() && waitUntilIdle(app.processId())) {
        run(xdotool, {"windowfocus", "--sync", window}, env, 10000);
        QElapsedTimer t;
        t.start();
        run(xdotool, {"key", "alt+x"}, env, 10000);
        if (app.waitForFinished(30000)) seconds = t.nsecsElapsed() / 1e9;
    }
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished();
    }
    return seconds;
}

}  // namespace

void RunQuitBench(const QString& dir, bench::TFigures& f) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty()) {
        std::printf("quit_small_s: skipped, it needs Xvfb and xdotool (make bench-deps)\n");
        return;
    }
    // A portable copy: its configuration and catalogue stay in this folder.
    const QString home = dir + "/quit";
    QDir().mkpath(home + "/DefDb");
    QFile::remove(home + "/pellmora");
    QFile::remove(home + "/DefDb/CDB.pmc.template");
    QFile::copy(PELLMORA_APP, home + "/pellmora");
    QFile::copy(PELLMORA_TEMPLATE, home + "/DefDb/CDB.pmc.template");
    const QString catalogue = home + "/Small.pmc";
    if (!QFile::exists(catalogue)) {
        QFile::copy(PELLMORA_TEMPLATE, catalogue + ".tmp");
        QFile::setPermissions(catalogue + ".tmp", QFile::ReadOwner | QFile::WriteOwner);
        bench::GenerateCatalogue(catalogue + ".tmp", 200, 20);
        QFile::rename(catalogue + ".tmp", catalogue);
    }

    QProcess display;
    display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    QString number;
    while (number.isEmpty() && display.waitForReadyRead(20000))
        number = QString::fromLatin1(display.readAllStandardOutput()).trimmed();
    if (number.isEmpty()) {
        std::printf("quit_small_s: skipped, the virtual display did not start\n");
        display.kill();
        display.waitForFinished();
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + number);
    env.insert("QT_QPA_PLATFORM", "xcb");

    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        // Every start from the same configuration: the one before saved its own.
        QFile::remove(home + "/pellmora.ini");
        IniFile ini(home + "/pellmora.ini");
        ini.setValue("DataSource", "ConnStr", BuildJetConnectionString(catalogue));
        ini.setValue("Shell_General", "GuideAtStartup", "0");
        if (!ini.save()) qFatal("cannot write the benchmark's configuration");
        const double s = quitOnce(home, xdotool, env);
        if (s < 0) {
            std::printf("quit_small_s: a run did not start or end\n");
            break;
        }
        runs.push_back(s);
    }
    display.terminate();
    if (!display.waitForFinished(5000)) display.kill();
    if (runs.size() == 3) f.Add("quit_small_s", bench::Median(runs), "s", 0.3);
}
