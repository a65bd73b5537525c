/*
 * Shows the catalogue password prompt, changes or clears a file catalogue's password, and turns
 * each change's result into a message for the user. SetCataloguePassword closes the connection and
 * reopens the catalogue exclusively to alter the password. It then restores the connection's share
 * mode and opens the catalogue again. The session's currentPassword changes only when the engine
 * accepted the new password. SetPasswordFromDialog and ClearCataloguePassword both call it and
 * differ only in the messages they show.
 */
#include <optional>

#include "app/Prompter.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "platform/Logging.h"

namespace pellmora {

int TCatalogueLifecycle::AskCataloguePasswordKind(QString* text, bool wrongPassword) {
    // The splash is released before the prompt is shown.
    prompter_.releaseSplash();
    ++session_.promptCount;
    const PasswordAnswer answer =
        prompter_.askCataloguePassword(session_.promptCount % 4 == 0, wrongPassword);
    // Only an Ok answer hands its text back; any other answer empties *text, so a cancelled prompt
    // leaves no earlier text behind.
    if (text) *text = answer.kind == PasswordAnswer::Ok ? answer.text : QString();
    return answer.kind;
}

int TCatalogueLifecycle::SetCataloguePassword(const QString& newPassword) {
    TDbConnection& conn = dm_.MainADOConnection;
    if (conn.IsServer()) return SetPasswordOnServer;
    // The passwords travel as values, never inside statement text.
    const std::optional<QString> next =
        newPassword.isEmpty() ? std::nullopt : std::optional<QString>(newPassword);
    const std::optional<QString> current = session_.currentPassword.isEmpty()
                                               ? std::nullopt
                                               : std::optional<QString>(session_.currentPassword);
    // This is reset on each call, so ReopenFailed speaks only of the latest change.
    reopenFailed_ = false;

    conn.Close();
    // The configured catalogue is opened through the usual path and then closed again. Its result
    // is not checked here: if the file cannot be had, the exclusive Open below throws and the
    // result becomes SetPasswordNoExclusive.
    OpenCatalogue(0);
    conn.Close();

    // The share mode is saved so the final OpenCatalogue uses the usual sharing again, whatever
    // the outcome.
    const ShareMode mode = conn.Mode;
    conn.Mode = ShareMode::Exclusive;
    int result = SetPasswordDone;
    try {
        conn.Open();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "No exclusive access for the password change:" << e.text();
        result = SetPasswordNoExclusive;
    }
    if (result == SetPasswordDone) {
        try {
            conn.AlterDatabasePassword(next, current);
            // The session keeps the new password only after the engine accepted it, so the reopen
            // below uses the right one.
            session_.currentPassword = newPassword;
        } catch (const EDbError& e) {
            // The engine's error text is put on the clipboard for the user.
            prompter_.setClipboardText(e.text());
            result = SetPasswordRefused;
        }
    }
    conn.Close();
    conn.Mode = mode;

    // The catalogue is reopened whatever the result, even after a refusal; a failed reopen is only
    // recorded.
    if (!OpenCatalogue(0)) reopenFailed_ = true;
    return result;
}

}  // namespace pellmora

namespace pellmora {

namespace {

void warnNoExclusiveAccess(Prompter& prompter) {
    prompter.message(
        "No exclusive database access aviable.\r\nClose other programs working with "
        "database and try again.",
        "No exclusive database access...", MsgIcon::Warning);
}

void tellServerHasNoPassword(Prompter& prompter) {
    prompter.message(ServerPasswordNote(), "Catalogue password...", MsgIcon::Information);
}

}  // namespace

QString ServerPasswordNote() {
    return "The catalogue is kept on a database server: the server's own user accounts "
           "protect it, so it has no catalogue password.";
}

bool PasswordEntryAcceptable(const QString& first, const QString& second) {
    // Empty text, two entries that differ, or any '[' or ']' is refused; for example "ab[c"
    // entered twice is refused.
    return !first.isEmpty() && first == second && !first.contains('[') && !first.contains(']');
}

int SetPasswordFromDialog(TCatalogueLifecycle& lifecycle, Prompter& prompter,
                          const QString& password) {
    // SetPasswordDone shows no message here; each other result gets its own message.
    const int result = lifecycle.SetCataloguePassword(password);
    if (result == TCatalogueLifecycle::SetPasswordNoExclusive) warnNoExclusiveAccess(prompter);
    if (result == TCatalogueLifecycle::SetPasswordOnServer) tellServerHasNoPassword(prompter);
    if (result == TCatalogueLifecycle::SetPasswordRefused)
        prompter.message("Setting database password failed.", QString(), MsgIcon::Error);
    return result;
}

void ClearCataloguePassword(TCatalogueLifecycle& lifecycle, Prompter& prompter) {
    switch (lifecycle.SetCataloguePassword(QString())) {
        case TCatalogueLifecycle::SetPasswordDone:
            prompter.message("Password cleared.", "Clear password...", MsgIcon::Information);
            break;
        case TCatalogueLifecycle::SetPasswordNoExclusive:
            warnNoExclusiveAccess(prompter);
            break;
        case TCatalogueLifecycle::SetPasswordOnServer:
            tellServerHasNoPassword(prompter);
            break;
        // Covers SetPasswordRefused.
        default:
            prompter.message("Setting database password failed.", QString(), MsgIcon::Error);
            break;
    }
}

}  // namespace pellmora
