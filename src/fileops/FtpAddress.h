#pragma once

#include <QString>

namespace pellmora {

// The parts of an FTP address: [scheme://][user[:password]@]host[:port][/path/document].
// User name and password come percent-decoded; the path keeps its leading and
// trailing "/" and is decoded too.
struct TFtpAddress {
    QString user;
    QString password;
    QString host;
    QString port;  // as written; may be empty or not a number
    QString path;
    QString document;

    // The port as a number; 21 when it is empty or not one.
    int PortNumber() const;
    // The remote file's name: the path followed by the document.
    QString RemoteName() const { return path + document; }
    // An ftp:// URL without credentials, its path and document encoded.
    QString Url(bool withDocument = true) const;
};

TFtpAddress SplitFtpAddress(const QString& address);
// The address as shown in lists, logs and messages: a password reads "***".
QString MaskFtpAddress(const QString& address);
// Replaces every address of the form scheme://user:password@ in a text by its masked form.
QString MaskFtpPasswords(const QString& text);

}  // namespace pellmora
