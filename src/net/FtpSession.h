#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "fileops/FtpAddress.h"

typedef void CURL;

namespace pellmora {

// How much to trust a server's TLS certificate.
struct TFtpSecurity {
    // A certificate that cannot be verified is taken all the same.
    bool acceptUnverified = false;
    // No login without TLS: a password never crosses the network in the clear.
    bool requireTls = false;
};

// One connection to an FTP server through libcurl: logged in at the first
// request, kept between requests, closed (QUIT) when the session goes. TLS is
// used when the server offers it.
class TFtpSession {
public:
    TFtpSession(const TFtpAddress& address, const QString& user, const QString& password,
                const TFtpSecurity& security);
    ~TFtpSession();
    TFtpSession(const TFtpSession&) = delete;
    TFtpSession& operator=(const TFtpSession&) = delete;

    enum class Outcome { Ok, NotConnected, Failed, Cancelled };

    // Logs in and goes to the address's folder.
    Outcome Connect();
    // The remote file's size by SIZE; -1 when the server does not tell it. An
    // answer that is no size (negative, not a number) gives -1 and goes to nonsense.
    qint64 RemoteSize(QString* nonsense = nullptr);
    // step(bytes so far) runs at each work step; returning false cancels.
    // write(data, size) takes the received bytes; false stops with a write error.
    Outcome Download(qint64 resumeFrom, const std::function<bool(const char*, size_t)>& write,
                     const std::function<bool(qint64)>& step);
    // read(buffer, room) gives the bytes to send, 0 at the end, -1 on a read error.
    Outcome Upload(qint64 size, const std::function<qint64(char*, size_t)>& read,
                   const std::function<bool(qint64)>& step);

    struct Entry {
        QString name;
        bool folder = false;
        qint64 size = -1;
    };
    // The entries of the address's folder, told apart by the listing's own file types.
    // stop(), asked about once a second, ends the listing as cancelled when true.
    Outcome List(QList<Entry>& entries, const std::function<bool()>& stop = {});
    // Seconds without a byte after which a request fails (60 unless set).
    void SetStallLimit(int seconds) { stall_ = seconds > 0 ? seconds : 60; }
    // The last failure was a refused login.
    bool LoginRefused() const { return login_; }

    // The last failure's own text, credentials masked.
    QString ErrorText() const { return error_; }
    // The last failure is the server's certificate.
    bool CertificateRefused() const { return certificate_; }
    // The last failure is a server without TLS while TLS is required.
    bool TlsMissing() const { return tlsMissing_; }

private:
    Outcome perform();
    void reset();

    CURL* curl_ = nullptr;
    TFtpAddress address_;
    QByteArray user_, password_;
    TFtpSecurity security_;
    char errorBuffer_[256] = {};
    QString error_;
    bool certificate_ = false;
    bool login_ = false;
    bool tlsMissing_ = false;
    int lastCode_ = 0;
    int stall_ = 60;
};

// Makes libcurl ready once per program; false when it cannot be.
bool FtpLibraryReady();

}  // namespace pellmora
