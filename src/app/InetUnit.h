#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>
#include <stdexcept>

namespace pellmora {

class TIniConfig;

// Raised by DownloadUrl with the text the user may see.
class EInetError : public std::runtime_error {
public:
    explicit EInetError(const QString& text, const QString& reason = QString())
        : std::runtime_error(text.toStdString()), reason_(reason) {}
    QString text() const { return QString::fromStdString(what()); }
    // Why the download failed, in a few words ("Couldn't connect to server", "HTTP 500").
    QString reason() const { return reason_; }

private:
    QString reason_;
};

enum class InetAccess { Direct, Preconfigured, NamedProxy };

// The settings one download runs with.
struct InetSession {
    QByteArray agent;
    InetAccess access = InetAccess::Preconfigured;
    QString proxy;
    QString bypass;  // ";"-separated, empty for none
};

std::optional<InetSession> OpenInternetSession(const TIniConfig& config);

// Fetches url (never from a cache) and returns the body; headers are extra
// request header lines separated by CR LF. The download ends with EInetError
// when it takes longer than InetTimeLimit, the answer passes InetMaxSizeKB, or
// stop is set (checked while it runs). An answer with an HTTP error status is returned
// as any other, unless failOnHttpError: it then ends with EInetError too.
QByteArray DownloadUrl(const TIniConfig& config, const QString& url,
                       const QString& headers = QString(), const std::atomic_bool* stop = nullptr,
                       bool failOnHttpError = false);

}  // namespace pellmora
