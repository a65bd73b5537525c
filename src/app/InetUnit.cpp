/*
 * Downloads one URL with libcurl under the limits set in the configuration. OpenInternetSession
 * turns the configuration into an InetSession holding the user agent and proxy mode. DownloadUrl
 * builds a curl handle from that session and streams the body into a Sink, whose size cap and stop
 * flag the write and progress callbacks check. It turns a curl failure, or on request an HTTP
 * error status, into an EInetError with a reason the user can read.
 */
#include "app/InetUnit.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <QStringList>
#include <mutex>

#include "app/IniUnit.h"

namespace pellmora {

namespace {

// libcurl's global setup runs once per process, even when several threads start downloads at the
// same moment; its outcome is stored, so a failed setup is not retried and every later session
// fails.
bool curlReady() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

// State shared by the two callbacks of one transfer: the body received so far, its byte cap and
// the optional stop flag.
struct Sink {
    QByteArray body;
    qint64 limit = 0;
    const std::atomic_bool* stop = nullptr;
};

// Write callback. It appends each chunk unless that would take the body past the limit; e.g. with
// limit 1024 and 1000 bytes stored, a 100-byte chunk ends the transfer with CURLE_WRITE_ERROR.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    const auto n = static_cast<qsizetype>(bytes);
    // Returning less than given aborts the transfer: the answer is too large.
    if (sink->body.size() + n > sink->limit) return 0;
    sink->body.append(data, n);
    return size * count;
}

// Progress callback that libcurl polls while the transfer runs; a non-zero return aborts the
// transfer, which DownloadUrl then reports as "Stopped".
int checkStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* sink = static_cast<Sink*>(user);
    return sink->stop && sink->stop->load() ? 1 : 0;
}

// ";"-separated exceptions in the form libcurl takes them: comma-separated host
// names; "<local>" stands for this machine.
QByteArray noProxyList(const QString& bypass) {
    QStringList hosts;
    for (QString item : bypass.split(';', Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item == "<local>") item = "localhost";
        // A leading "*." wildcard becomes a bare domain suffix; e.g. "*.example.com" turns into
        // ".example.com".
        if (item.startsWith("*.")) item = item.mid(1);
        if (!item.isEmpty()) hosts << item;
    }
    return hosts.join(',').toUtf8();
}

}  // namespace

std::optional<InetSession> OpenInternetSession(const TIniConfig& config) {
    if (!curlReady()) return std::nullopt;
    InetSession s;
    QString agent = config.InetCustomUserAgent ? config.InetUserAgent : config.SystemUserAgent();
    // An empty agent, from either the custom or the system source, falls back to a fixed name.
    if (agent.isEmpty()) agent = "Opera";
    s.agent = agent.toUtf8();
    // Access type 0 is direct and 2 is a named proxy; any other stored value uses the
    // preconfigured proxy.
    switch (config.InetAccessType) {
        case 0:
            s.access = InetAccess::Direct;
            break;
        case 2:
            s.access = InetAccess::NamedProxy;
            break;
        default:
            s.access = InetAccess::Preconfigured;
            break;
    }
    // Proxy and bypass are filled only for a named proxy; the other modes leave them empty.
    if (s.access == InetAccess::NamedProxy) {
        s.proxy = config.InetProxy;
        s.bypass = config.InetProxyBypass;
    }
    return s;
}

QByteArray DownloadUrl(const TIniConfig& config, const QString& url, const QString& headers,
                       const std::atomic_bool* stop, bool failOnHttpError) {
    const std::optional<InetSession> session = OpenInternetSession(config);
    // No session means the global setup failed; no handle is made then, and the same exception is
    // thrown as when the handle itself fails.
    CURL* curl = session ? curl_easy_init() : nullptr;
    if (!curl) throw EInetError("Unable to initialize Wininet");

    Sink sink;
    // InetMaxSizeKB is widened before the multiply, so large settings do not overflow int; e.g.
    // 512 gives a cap of 524288 bytes.
    sink.limit = qint64(config.InetMaxSizeKB) * 1024;
    sink.stop = stop;
    const QByteArray urlBytes = url.toUtf8();
    curl_slist* list = nullptr;
    // Caller headers are split on any run of CR and LF, so blank lines between them are dropped.
    for (const QString& h : headers.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts))
        list = curl_slist_append(list, h.toUtf8().constData());
    // Always from the network, never from a cache on the way.
    list = curl_slist_append(list, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, session->agent.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // With this pair, a transfer running below 1 byte per second for 60 seconds is aborted, apart
    // from the overall InetTimeLimit.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // Only HTTP, HTTPS and FTP are allowed, both for the first request and for every redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    // An empty string asks for every encoding libcurl supports and has the data decoded before
    // appendBody sees it, so the cap counts decoded bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(config.InetTimeLimit));
    // A size announced by the server is checked against the same cap before the body arrives,
    // failing with CURLE_FILESIZE_EXCEEDED.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.limit));
    // Progress must be switched on, or checkStop is never called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    // Both arrays are built before the switch, so they live until curl_easy_perform has run.
    const QByteArray proxy = session->proxy.toUtf8();
    const QByteArray noProxy = noProxyList(session->bypass);
    switch (session->access) {
        case InetAccess::Direct:
            // An empty proxy string turns off any proxy, including one named in environment
            // variables.
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
            break;
        case InetAccess::NamedProxy:
            curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
            if (!noProxy.isEmpty()) curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.constData());
            break;
        case InetAccess::Preconfigured:
            break;  // libcurl reads http_proxy / no_proxy itself
    }
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status is read before cleanup; it stays 0 when no response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    const QString failure = QString("Cannot open URL %1").arg(url);
    if (rc != CURLE_OK) {
        QString reason = QString::fromUtf8(curl_easy_strerror(rc));
        // A set stop flag takes precedence over the curl message, because the abort surfaces as a
        // generic callback error.
        if (stop && stop->load())
            reason = "Stopped";
        else if (rc == CURLE_WRITE_ERROR || rc == CURLE_FILESIZE_EXCEEDED)
            reason = QString("The answer is larger than %1 KB").arg(config.InetMaxSizeKB);
        throw EInetError(failure, reason);
    }
    // A status below 400, or any status when failOnHttpError is false, returns the body as it
    // came.
    if (failOnHttpError && status >= 400) throw EInetError(failure, QString("HTTP %1").arg(status));
    return sink.body;
}

}  // namespace pellmora
