#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace pellmora::bench {

// The middle of the measured values (the mean of the middle two for an even count).
double Median(std::vector<double> values);
// Runs fn `runs` times and gives the median of the seconds each took.
double MedianSeconds(int runs, const std::function<void()>& fn);
// The peak resident memory of this process (VmHWM), in bytes.
qint64 PeakRssBytes();
// "100k", "1m", "2k", "1500": the catalogue size as the figure keys carry it.
QString SizeTag(int records);

// The figures of one run: printed as they come, kept for the JSON file.
class TFigures {
public:
    // goal: the bound the figure must stay within (<= for times, >= when higherIsBetter);
    // reference: the engine's own limit for the same work, or a negative value for none.
    void Add(const QString& key, double value, const QString& unit, double goal,
             double reference = -1, bool higherIsBetter = false);
    // A figure with no goal of its own (a reference, a count).
    void Note(const QString& key, double value, const QString& unit);
    QJsonObject Json() const { return json_; }

private:
    QJsonObject json_;
};

}  // namespace pellmora::bench
