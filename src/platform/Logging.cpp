/*
 * Defines the categories declared in the header, one per subsystem and each named
 * pellmora.<subsystem>. Each is created with QtInfoMsg, so debug messages stay off unless logging
 * rules enable them.
 */
#include "platform/Logging.h"

namespace pellmora {

Q_LOGGING_CATEGORY(lcPlatform, "pellmora.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "pellmora.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCatalogue, "pellmora.catalogue", QtInfoMsg)
Q_LOGGING_CATEGORY(lcIngest, "pellmora.ingest", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBrowser, "pellmora.browser", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecords, "pellmora.records", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMaintenance, "pellmora.maintenance", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFileOps, "pellmora.fileops", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReports, "pellmora.reports", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNet, "pellmora.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTools, "pellmora.tools", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "pellmora.ui", QtInfoMsg)

}  // namespace pellmora
