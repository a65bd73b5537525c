// Timings of fingerprinting and silent file import.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "ingest/adCRC.h"
#include "shell/AppCore.h"

using namespace pellmora;

void RunIngestBench(const QString& dir, const QString& clip) {
    // Adaptive CRC over many files, warm cache.
    const QString crcDir = dir + "/crc-files";
    QDir().mkpath(crcDir);
    const int files = 2000;
    QByteArray data(3 * 1024 * 1024, 'x');
    for (int i = 0; i < files; ++i) {
        const QString f = crcDir + QString("/f%1.bin").arg(i);
        if (!QFile::exists(f)) {
            QFile out(f);
            out.open(QIODevice::WriteOnly);
            data[0] = static_cast<char>(i);
            out.write(data);
        }
    }
    for (int i = 0; i < files; ++i) AdaptiveCrcOf(crcDir + QString("/f%1.bin").arg(i));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < files; ++i) AdaptiveCrcOf(crcDir + QString("/f%1.bin").arg(i));
    std::printf("%-52s %10.0f files/s   (goal >= 5000)\n", "adaptive CRC of 3 MB files, warm cache",
                files / (t.nsecsElapsed() / 1e9));

    // Silent AddRecord of small clips.
    const QString clipDir = dir + "/clips";
    QDir().mkpath(clipDir);
    const int clips = 1000;
    for (int i = 0; i < clips; ++i) {
        const QString f = clipDir + QString("/clip_%1.avi").arg(i);
        if (!QFile::exists(f)) QFile::copy(clip, f);
    }
    QDir().mkpath(dir + "/ingest/DefDb");
    QFile::remove(dir + "/ingest/DefDb/CDB.pmc.template");
    QFile::copy(PELLMORA_TEMPLATE, dir + "/ingest/DefDb/CDB.pmc.template");
    const QString cat = dir + "/ingest/clips.pmc";
    QFile::remove(cat);
    QFile::copy(PELLMORA_TEMPLATE, cat);
    QFile::setPermissions(cat, QFile::ReadOwner | QFile::WriteOwner);
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    TAppContext ctx(AppPaths::portable(dir + "/ingest"), prompter, editor);
    ctx.config.ConnStr = BuildJetConnectionString(cat);
    ctx.lifecycle.OpenCatalogue(0);
    t.restart();
    int ok = 0;
    for (int i = 0; i < clips; ++i)
        ok += ctx.dm.AddRecord(clipDir + QString("/clip_%1.avi").arg(i), true);
    std::printf("%-52s %10.0f files/s   (goal >= 150; %d added)\n",
                "AddRecord, silent, small clips", clips / (t.nsecsElapsed() / 1e9), ok);
}
