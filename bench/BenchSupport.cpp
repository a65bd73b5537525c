/*
 * Shared helpers for the benchmarks: medians of timed runs, peak memory read from /proc, size
 * tags, clip making, and TFigures, which prints each figure as it is added and keeps it for JSON.
 * A missing measurement is NaN throughout. It is stored as JSON null, printed as "missing", and
 * never meets a goal. Once any goal fails, AllMet stays false for the rest of the run.
 */
#include "bench/BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellmora::bench {

// The vector is taken by value, so sorting leaves the caller's copy alone. An empty one gives 0,
// not kMissing. Example: {3, 1, 2, 4} sorts to 1, 2, 3, 4, and (2 + 3) / 2 gives 2.5.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A runs value of zero or less times nothing and returns 0.
double MedianSeconds(int runs, const std::function<void()>& fn) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        v.push_back(t.nsecsElapsed() / 1e9);
    }
    return Median(v);
}

// A line such as "VmHWM:   12345 kB" loses its label and padding, and its first token times 1024
// gives 12641280 bytes. The result is 0 when the file cannot be opened or has no such line.
qint64 PeakRssBytes() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Only exact multiples get a suffix: 2000000 gives "2m", 1500000 gives "1500k", 1500 stays "1500".
QString SizeTag(int records) {
    if (records >= 1000000 && records % 1000000 == 0) return QString("%1m").arg(records / 1000000);
    if (records >= 1000 && records % 1000 == 0) return QString("%1k").arg(records / 1000);
    return QString::number(records);
}

double ValueOf(const QMap<QString, double>& values, const QString& key) {
    const auto it = values.find(key);
    return it == values.end() ? kMissing : *it;
}

// distinct reports whether ffmpeg was found in this call, not how clips kept from earlier runs
// were made. Containers cycle mp4, mkv, avi. The video lasts 1 + (i % 10) * 0.1 seconds, so clip
// 13 runs 1.3 s. The result of ffmpeg or of the copy is not checked, and every name is listed
// anyway.
QStringList MakeClips(const QString& dir, const QString& fallbackClip, int count, bool& distinct) {
    QDir().mkpath(dir);
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    distinct = !ffmpeg.isEmpty();
    const char* containers[] = {"mp4", "mkv", "avi"};
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString clip = dir + QString("/clip%1.%2").arg(i).arg(containers[i % 3]);
        if (!QFile::exists(clip)) {
            if (distinct) {
                QProcess::execute(
                    ffmpeg,
                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("testsrc=duration=%1:size=160x120:rate=10").arg(1 + i % 10 * 0.1),
                     "-f", "lavfi", "-i", "sine=duration=1", "-shortest", clip});
            } else {
                QFile::copy(fallbackClip, clip);
            }
        }
        out << clip;
    }
    return out;
}

namespace {

// For example, 2.5e8 bytes prints "250.0 MB" and 42 rows prints "42 rows".
QString amount(double v, const QString& unit) {
    if (unit == "s") return QString::number(v, 'f', 4) + " s";
    if (unit == "bytes") return QString::number(v / 1e6, 'f', 1) + " MB";
    if (unit == "ratio") return QString::number(v, 'f', 3);
    return QString::number(v, 'f', 0) + " " + unit;
}

}  // namespace

namespace {

// For example, value 0.3 with reference 0.2 appends "reference 0.2000 s, ratio 1.50".
QString withReference(QString line, double value, double reference, const QString& unit) {
    if (reference > 0 && !std::isnan(value))
        line += QString("   reference %1, ratio %2")
                    .arg(amount(reference, unit))
                    .arg(value / reference, 0, 'f', 2);
    return line;
}

void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    // Flushed at each line so figures appear at once even when stdout is a pipe.
    std::fflush(stdout);
}

}  // namespace

void TFigures::Add(const QString& key, double value, const QString& unit, double goal,
                   double reference, bool higherIsBetter) {
    const bool missing = std::isnan(value);
    json_.insert(key, missing ? QJsonValue() : QJsonValue(value));
    // Adding a key again replaces its JSON value, but a goal it missed earlier still counts
    // against AllMet.
    const bool met = !missing && (higherIsBetter ? value >= goal : value <= goal);
    if (!met) allMet_ = false;
    const QString shown = missing ? QString("missing") : amount(value, unit);
    // A negative field width left-aligns: the key in 38 columns, the goal in 12. The value is
    // right-aligned in 14.
    print(withReference(QString("%1 %2   goal %3 %4 %5")
                            .arg(key, -38)
                            .arg(shown, 14)
                            .arg(higherIsBetter ? ">=" : "<=")
                            .arg(amount(goal, unit), -12)
                            .arg(met ? "met" : "NOT MET"),
                        value, reference, unit));
}

// Has no goal, so it never changes AllMet.
void TFigures::Note(const QString& key, double value, const QString& unit, double reference) {
    const bool missing = std::isnan(value);
    json_.insert(key, missing ? QJsonValue() : QJsonValue(value));
    print(withReference(
        QString("%1 %2").arg(key, -38).arg(missing ? QString("missing") : amount(value, unit), 14),
        value, reference, unit));
}

}  // namespace pellmora::bench
