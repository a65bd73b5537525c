#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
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
// Marks a measurement that did not happen: such a figure never counts as met.
inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
// values[key], or kMissing when the measurement did not report it.
double ValueOf(const QMap<QString, double>& values, const QString& key);
// Distinct small clips of several containers in dir, made by ffmpeg when it is
// there (distinct tells), copies of fallbackClip otherwise; kept for later runs.
QStringList MakeClips(const QString& dir, const QString& fallbackClip, int count, bool& distinct);

// The figures of one run: printed as they come, kept for the JSON file.
class TFigures {
public:
    // goal: the bound the figure must stay within (<= for times, >= when higherIsBetter);
    // reference: the engine's own limit for the same work, measured in the same run, or a
    // negative value for none. A missing value (kMissing) is printed as such, never met.
    void Add(const QString& key, double value, const QString& unit, double goal,
             double reference = -1, bool higherIsBetter = false);
    // A figure with no goal of its own (a reference, a count), with its reference if any.
    void Note(const QString& key, double value, const QString& unit, double reference = -1);
    // Whether every goal so far was met.
    bool AllMet() const { return allMet_; }
    QJsonObject Json() const { return json_; }

private:
    QJsonObject json_;
    bool allMet_ = true;
};

}  // namespace pellmora::bench
