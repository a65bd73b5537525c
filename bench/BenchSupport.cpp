#include "bench/BenchSupport.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

namespace pellmora::bench {

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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

qint64 PeakRssBytes() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

QString SizeTag(int records) {
    if (records >= 1000000 && records % 1000000 == 0) return QString("%1m").arg(records / 1000000);
    if (records >= 1000 && records % 1000 == 0) return QString("%1k").arg(records / 1000);
    return QString::number(records);
}

namespace {

QString amount(double v, const QString& unit) {
    if (unit == "s") return QString::number(v, 'f', 4) + " s";
    if (unit == "bytes") return QString::number(v / 1e6, 'f', 1) + " MB";
    if (unit == "ratio") return QString::number(v, 'f', 3);
    return QString::number(v, 'f', 0) + " " + unit;
}

}  // namespace

void TFigures::Add(const QString& key, double value, const QString& unit, double goal,
                   double reference, bool higherIsBetter) {
    json_.insert(key, value);
    const bool met = higherIsBetter ? value >= goal : value <= goal;
    QString line = QString("%1 %2   goal %3 %4 %5")
                       .arg(key, -38)
                       .arg(amount(value, unit), 14)
                       .arg(higherIsBetter ? ">=" : "<=")
                       .arg(amount(goal, unit), -12)
                       .arg(met ? "met" : "NOT MET");
    if (reference > 0)
        line += QString("   reference %1, ratio %2")
                    .arg(amount(reference, unit))
                    .arg(value / reference, 0, 'f', 2);
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void TFigures::Note(const QString& key, double value, const QString& unit) {
    json_.insert(key, value);
    std::printf("%s %s\n", QString("%1").arg(key, -38).toUtf8().constData(),
                amount(value, unit).rightJustified(14).toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace pellmora::bench
