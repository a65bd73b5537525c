#pragma once

#include <QString>

#include "net/FtpSession.h"

namespace pellmora {

// An FTP folder as a page of links: its parent and sub-folders open, its files
// offer to be downloaded. Links carry the user name, never a password.
QString FtpFolderPage(const TFtpAddress& folder, const QString& user,
                      const QList<TFtpSession::Entry>& entries);

// The address of a folder or file of the page, for its links.
QString FtpLinkAddress(const TFtpAddress& folder, const QString& user, const QString& name,
                       bool isFolder);

}  // namespace pellmora
