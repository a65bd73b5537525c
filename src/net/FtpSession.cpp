/*
 * Wraps one libcurl easy handle for FTP. Each operation first calls reset to clear the previous
 * options and set the common ones, then sets its own and calls perform. perform maps libcurl's
 * result to an Outcome and stores the error text and the login, TLS and certificate flags that the
 * caller reads afterwards. Transfer callbacks go through a Callbacks record on the stack, whose
 * functions the static adapters call. FtpLibraryReady initializes the library once per process. A
 * session whose handle could not be made reports NotConnected from Connect and List.
 */
#include "net/FtpSession.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/Logging.h"

namespace pellmora {

namespace {

// Lives on the caller's stack for a single perform. An aborted read reaches perform as
// CURLE_ABORTED_BY_CALLBACK, which perform reports as Cancelled; readFailed and writeFailed let
// Upload and Download report a local failure as Failed instead.
struct Callbacks {
    std::function<bool(const char*, size_t)> write;
    std::function<qint64(char*, size_t)> read;
    std::function<bool(qint64)> step;
    bool upload = false;
    bool writeFailed = false;
    bool readFailed = false;
};

// Accepts and drops every byte, so replies and bodies that no operation asked for go nowhere
// instead of to libcurl's default output.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

size_t collect(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(n));
    return n;
}

// Returning 0 instead of the full count makes libcurl end the transfer with a write error.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<Callbacks*>(user);
    if (!c->write(data, size * count)) {
        c->writeFailed = true;
        return 0;
    }
    return size * count;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* c = static_cast<Callbacks*>(user);
    const qint64 n = c->read(buffer, size * count);
    if (n < 0) {
        c->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(n);
}

// Passes the upload or download count depending on the direction. A nonzero return makes libcurl
// abort with CURLE_ABORTED_BY_CALLBACK, which perform reports as Cancelled.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* c = static_cast<Callbacks*>(user);
    if (!c->step) return 0;
    return c->step(c->upload ? ulnow : dlnow) ? 0 : 1;
}

// Called by wildcard matching for each entry of the folder. An entry's size is set only when
// libcurl knows it, and "." and ".." are left out.
long onChunk(const void* info, void* user, int) {
    const auto* f = static_cast<const curl_fileinfo*>(info);
    auto* list = static_cast<QList<TFtpSession::Entry>*>(user);
    TFtpSession::Entry e;
    e.name = QString::fromUtf8(f->filename);
    e.folder = f->filetype == CURLFILETYPE_DIRECTORY;
    if (f->flags & CURLFINFOFLAG_KNOWN_SIZE) e.size = static_cast<qint64>(f->size);
    if (e.name != "." && e.name != "..") list->append(e);
    // Only the listing is wanted, no file's content.
    return CURL_CHUNK_BGN_FUNC_SKIP;
}

}  // namespace

bool FtpLibraryReady() {
    static std::once_flag once;
    static bool ok = false;
    // call_once runs the initialization a single time even when several threads ask; a failed
    // initialization is kept, and every later call returns false.
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

TFtpSession::TFtpSession(const TFtpAddress& address, const QString& user, const QString& password,
                         const TFtpSecurity& security)
    : address_(address), user_(user.toUtf8()), password_(password.toUtf8()), security_(security) {
    if (FtpLibraryReady()) curl_ = curl_easy_init();
}

TFtpSession::~TFtpSession() {
    if (curl_) curl_easy_cleanup(curl_);
}

// curl_easy_reset drops every option of the previous operation, including callback data that
// pointed at a Callbacks record that no longer exists. The common options below are therefore set
// again for each operation.
void TFtpSession::reset() {
    curl_easy_reset(curl_);
    errorBuffer_[0] = 0;
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(curl_, CURLOPT_USERNAME, user_.constData());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, password_.constData());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    // A password crosses the network in the clear only when the server offers nothing
    // else, and never when TLS is required.
    curl_easy_setopt(curl_, CURLOPT_USE_SSL,
                     static_cast<long>(security_.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, security_.acceptUnverified ? 0L : 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, security_.acceptUnverified ? 0L : 2L);
    // An empty proxy string turns proxy use off, including any proxy taken from the environment.
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    // Timeouts must then work without signals, so the handle can be used on a worker thread.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl_, CURLOPT_FTP_RESPONSE_TIMEOUT, static_cast<long>(stall_));
    // A transfer that stops moving ends as a server that stops answering does.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall_));
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, discard);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 128L * 1024);
}

TFtpSession::Outcome TFtpSession::perform() {
    const CURLcode rc = curl_easy_perform(curl_);
    lastCode_ = rc;
    if (rc == CURLE_OK) return Outcome::Ok;
    login_ = rc == CURLE_LOGIN_DENIED;
    tlsMissing_ = rc == CURLE_USE_SSL_FAILED;
    certificate_ = rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE ||
                   rc == CURLE_SSL_ISSUER_ERROR;
    // errorBuffer_ holds libcurl's detailed message when it wrote one; otherwise the generic text
    // for the code is used. Either way, passwords are masked.
    error_ = MaskFtpPasswords(
        QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc)));
    if (rc == CURLE_OPERATION_TIMEDOUT)
        error_ = QString("The server sent nothing for %1 s.").arg(stall_);
    else if (rc == CURLE_USE_SSL_FAILED)
        error_ = "The server offers no TLS, and TLS is required.";
    // Checked before the switch, so an abort by a callback never counts as a connection failure.
    if (rc == CURLE_ABORTED_BY_CALLBACK) return Outcome::Cancelled;
    // Codes that mean the server could not be reached, logged into or trusted give NotConnected;
    // anything else is a failure of the operation itself.
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_LOGIN_DENIED:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_URL_MALFORMAT:
        case CURLE_USE_SSL_FAILED:
            return Outcome::NotConnected;
        default:
            return Outcome::Failed;
    }
}

TFtpSession::Outcome TFtpSession::Connect() {
    if (!curl_) {
        error_ = "The FTP library cannot be started.";
        return Outcome::NotConnected;
    }
    reset();
    const QByteArray url = address_.Url(false).toUtf8();
    curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
    // No body is fetched: the request connects and logs in, and transfers no file.
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    const Outcome o = perform();
    // A folder that is not there is the transfer's business, not the connection's.
    return o == Outcome::NotConnected ? o : Outcome::Ok;
}

TFtpSession::Outcome TFtpSession::List(QList<Entry>& entries, const std::function<bool()>& stop) {
    entries.clear();
    if (!curl_) {
        error_ = "The FTP library cannot be started.";
        return Outcome::NotConnected;
    }
    reset();
    // The appended "*" makes wildcard matching visit every entry of the folder through onChunk.
    const QByteArray url = (address_.Url(false) + "*").toUtf8();
    curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl_, CURLOPT_WILDCARDMATCH, 1L);
    curl_easy_setopt(curl_, CURLOPT_CHUNK_BGN_FUNCTION, onChunk);
    curl_easy_setopt(curl_, CURLOPT_CHUNK_DATA, &entries);
    Callbacks c;
    // stop is polled on each progress call; when it returns true the listing ends as Cancelled.
    if (stop) c.step = [&stop](qint64) { return !stop(); };
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &c);
    const Outcome o = perform();
    // An empty folder matches nothing, which is no failure.
    if (o == Outcome::Failed && lastCode_ == CURLE_REMOTE_FILE_NOT_FOUND) return Outcome::Ok;
    return o;
}

// Returns -1 when the request fails, when no reply starts with "213 ", or when the answer is not a
// plain non-negative number. Only in the last case is nonsense set: "213 -5" gives "-5" and "213
// +7" gives "+7".
qint64 TFtpSession::RemoteSize(QString* nonsense) {
    reset();
    QByteArray replies;
    const QByteArray url = address_.Url().toUtf8();
    curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &replies);
    if (perform() != Outcome::Ok) return -1;
    // libcurl reads the last digits of any answer ("-5" as 5): the answer is read here.
    QString answer;
    bool answered = false;
    for (const QByteArray& line : replies.split('\n'))
        if (line.startsWith("213 ")) {
            answer = QString::fromUtf8(line.mid(4).trimmed());
            answered = true;
        }
    if (!answered) return -1;
    bool ok = false;
    const qint64 size = answer.toLongLong(&ok);
    if (ok && size >= 0 && !answer.startsWith('+')) return size;
    if (nonsense) *nonsense = answer;
    return -1;
}

TFtpSession::Outcome TFtpSession::Download(qint64 resumeFrom,
                                           const std::function<bool(const char*, size_t)>& write,
                                           const std::function<bool(qint64)>& step) {
    reset();
    Callbacks c;
    c.write = write;
    c.step = step;
    const QByteArray url = address_.Url().toUtf8();
    curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
    // The server is told where to start, and libcurl counts the progress of this transfer from
    // there.
    curl_easy_setopt(curl_, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeFrom));
    // Everything the server sends is taken: the caller holds it against the size.
    // libcurl would then send no REST, so a resumed download keeps libcurl's own count.
    if (resumeFrom == 0) curl_easy_setopt(curl_, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &c);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &c);
    Outcome o = perform();
    // A failed local write counts as Failed whatever code libcurl returned for it.
    if (c.writeFailed) o = Outcome::Failed;
    return o;
}

TFtpSession::Outcome TFtpSession::Upload(qint64 size,
                                         const std::function<qint64(char*, size_t)>& read,
                                         const std::function<bool(qint64)>& step) {
    reset();
    Callbacks c;
    c.read = read;
    c.step = step;
    c.upload = true;
    const QByteArray url = address_.Url().toUtf8();
    curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &c);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &c);
    Outcome o = perform();
    // A read that failed is turned from the Cancelled that the abort produced into Failed, so it
    // is shown as an error.
    if (c.readFailed) o = Outcome::Failed;
    // A timeout on an upload is worded for the direction of the data.
    if (lastCode_ == CURLE_OPERATION_TIMEDOUT)
        error_ = QString("The server took nothing for %1 s.").arg(stall_);
    return o;
}

}  // namespace pellmora
