#include "catalogue/PgEngine.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <utility>

#include "catalogue/DbEngine.h"
#include "catalogue/PasswordItems.h"
#include "catalogue/SqlScan.h"
#include "platform/Logging.h"

namespace pellmora {

const char* const TPgBackend::kRowKey = "PM_ROW";
const char* const TPgBackend::kRowVersion = "ROW_VERSION";
const char* const TPgBackend::kChannel = "pellmora_changes";

namespace {

// Type numbers of the server's built-in types.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// Held while an empty database is set up, so that two clients never both do it.
constexpr qint64 kSetupLock = 0x506d4361;  // "PmCa"

// Compares a connection-string key, or a value, with a fixed name in any case. For example, "data
// source" matches "Data Source".
bool sameKey(const QString& a, const char* b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// libpq indents the second line of a connection failure with a tab.
QString trimmedMessage(const char* text) {
    // For example, "first\n\tsecond" becomes "first second", so a failure fits into one sentence
    // of an error message.
    return QString::fromUtf8(text).trimmed().replace("\n\t", " ");
}

// Decodes a field from the server's text format by its column type. Booleans become the integers 1
// or 0, like the flag columns. Integer types become qlonglong and floats become double. Numeric
// becomes qlonglong when it is whole ("42") and double otherwise ("12.50" gives 12.5). Bytea is
// unescaped into bytes, and every other type becomes a UTF-8 string.
QVariant typedValue(Oid type, const char* text, int length) {
    switch (type) {
        case kBool:
            return QVariant(qlonglong(text[0] == 't' ? 1 : 0));
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return QVariant(QByteArray::fromRawData(text, length).toLongLong());
        case kFloat4:
        case kFloat8:
            return QVariant(QByteArray::fromRawData(text, length).toDouble());
        case kNumeric: {
            const QByteArray n = QByteArray::fromRawData(text, length);
            bool whole = false;
            const qlonglong v = n.toLongLong(&whole);
            return whole ? QVariant(v) : QVariant(n.toDouble());
        }
        case kBytea: {
            // PQunescapeBytea allocates its own buffer. It is copied into the QByteArray before
            // PQfreemem releases it.
            size_t size = 0;
            unsigned char* bytes =
                PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
            PQfreemem(bytes);
            return QVariant(out);
        }
        default:
            return QVariant(QString::fromUtf8(text, length));
    }
}

// SQL NULL is checked first because a null field's text is empty and would otherwise decode as 0
// or "".
QVariant fieldValue(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return QVariant();
    return typedValue(PQftype(r, col), PQgetvalue(r, row, col), PQgetlength(r, row, col));
}

// Parameters as the server takes them: text, except bytes, which go as they are.
struct BoundParams {
    // Owns the bytes of each parameter. values, lengths and formats hold one entry per parameter
    // at the same index.
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit BoundParams(const QVariantList& params) {
        data.reserve(params.size());
        for (const QVariant& v : params) {
            int format = 0;
            if (v.isNull()) {
                // A null keeps its slot with an empty array; its pointer in values becomes nullptr
                // below, which libpq sends as SQL NULL.
                data.emplace_back();
            } else if (v.typeId() == QMetaType::Bool) {
                // Booleans go as the numbers the flag columns hold, not as a server truth value.
                data.push_back(v.toBool() ? "1" : "0");
            } else if (v.typeId() == QMetaType::QByteArray) {
                data.push_back(v.toByteArray());
                // Format 1 is binary, so the bytes are sent with their length and without
                // escaping.
                format = 1;
            } else if (v.typeId() == QMetaType::Double) {
                // Seventeen significant digits let any double round-trip exactly through its text.
                data.push_back(QByteArray::number(v.toDouble(), 'g', 17));
            } else if (v.typeId() == QMetaType::QDateTime) {
                // Date-times are sent to the second, with no fraction and no time zone.
                data.push_back(v.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8());
            } else {
                data.push_back(v.toString().toUtf8());
            }
            formats.push_back(format);
            lengths.push_back(static_cast<int>(data.back().size()));
        }
        // The pointers are taken in a second pass, once data is complete; only the null parameters
        // get nullptr.
        for (size_t i = 0; i < data.size(); ++i)
            values.push_back(params[static_cast<qsizetype>(i)].isNull() ? nullptr
                                                                        : data[i].constData());
    }
    int count() const { return static_cast<int>(values.size()); }
};

// Upper-cased so callers see the file engine's names, whatever case the server returns.
QString upperNames(const PGresult* r, int col) {
    return QString::fromUtf8(PQfname(r, col)).toUpper();
}

}  // namespace

// The first Provider item decides: true only when its trimmed value is PostgreSQL in any case. A
// later Provider item is ignored, and items with no Provider give false.
bool IsPgProvider(const QList<QPair<QString, QString>>& items) {
    for (const auto& it : items)
        if (sameKey(it.first, "Provider")) return sameKey(it.second.trimmed(), "PostgreSQL");
    return false;
}

// ---------------------------------------------------------------- dialect

namespace {

// Whether the literal True or False at [from, to) stands for a flag column's value:
// compared with something, or an item of a list. The flags are numbers, as in
// catalogue files; a condition of its own ("WHERE TRUE") stays a truth value.
bool flagValue(const QString& sql, int from, int to) {
    // b and a end on the nearest non-space characters before and after the literal, or run past
    // either end of the text.
    int b = from - 1;
    while (b >= 0 && sql[b].isSpace()) --b;
    int a = to;
    while (a < sql.size() && sql[a].isSpace()) ++a;
    const QChar before = b >= 0 ? sql[b] : QChar();
    const QChar after = a < sql.size() ? sql[a] : QChar();
    const auto comparison = [](QChar c) { return c == '=' || c == '<' || c == '>' || c == '!'; };
    // For example "FLAG = TRUE", "TRUE <> X" or "FLAG != FALSE".
    if (comparison(before) || comparison(after)) return true;
    // An item in the middle or at the end of a list: ", TRUE," or ", TRUE)".
    if (before == ',' && (after == ')' || after == ',')) return true;
    // Past this point only "(TRUE)" or "(TRUE," can still be a list.
    if (before != '(' || (after != ')' && after != ',')) return false;
    // "(TRUE," opens a list of several items.
    if (after == ',') return true;
    // Alone in parentheses it is a list only after IN or VALUES: "WHERE ( TRUE )"
    // is a condition.
    int w = b - 1;
    while (w >= 0 && sql[w].isSpace()) --w;
    // start walks back over the word before the parenthesis. In "X IN (TRUE)" the word is IN. With
    // nothing before the parenthesis the word is empty and the literal stays a truth value.
    int start = w;
    while (start >= 0 && (sql[start].isLetterOrNumber() || sql[start] == '_')) --start;
    const QStringView word = QStringView(sql).mid(start + 1, w - start);
    return word.compare(u"IN", Qt::CaseInsensitive) == 0 ||
           word.compare(u"VALUES", Qt::CaseInsensitive) == 0;
}

}  // namespace

// Walks the pieces from sql::Scan, keeping at as each piece's offset in sql so that flagValue can
// look around a literal. For example, "SELECT [Part No] FROM T WHERE F = True AND X LIKE ?"
// becomes "SELECT "part no" FROM T WHERE F = 1 AND X ILIKE $1", and parameterCount receives 1.
QString TranslateToPg(const QString& sql, int* parameterCount) {
    QString out;
    out.reserve(sql.size() + 16);
    int params = 0;
    qsizetype at = 0;  // where the piece begins in sql
    sql::Scan(sql, [&](sql::Piece piece, QStringView text) {
        const qsizetype from = at;
        at += text.size();
        switch (piece) {
            case sql::Piece::Name: {
                // Without its quotes (an unclosed one has no closing quote), in lower case.
                const bool closed =
                    text.size() > 1 && text.back() == (text.front() == '[' ? ']' : text.front());
                // "[Part No]" gives part no. An unclosed "abc loses only its opening quote.
                QString name = text.mid(1, text.size() - (closed ? 2 : 1)).toString().toLower();
                // An embedded double quote is doubled, so the name stays one quoted identifier.
                name.replace('"', "\"\"");
                out += '"' + name + '"';
                return;
            }
            case sql::Piece::Word: {
                const bool isTrue = text.compare(u"True", Qt::CaseInsensitive) == 0;
                if ((isTrue || text.compare(u"False", Qt::CaseInsensitive) == 0) &&
                    flagValue(sql, int(from), int(at)))
                    out += isTrue ? '1' : '0';
                else if (text.compare(u"rowid", Qt::CaseInsensitive) == 0)
                    out += TPgBackend::kRowKey;
                else if (text.compare(u"LIKE", Qt::CaseInsensitive) == 0)
                    out += "ILIKE";
                else if (text.compare(u"USER", Qt::CaseInsensitive) == 0)
                    out += "\"user\"";  // a column of the catalogue, a keyword of the server
                else
                    out += text;
                return;
            }
            case sql::Piece::Other:
                if (text == u"?") {
                    // Each ? becomes the next $n in order of appearance, which matches the
                    // position of the value in the parameter list.
                    out += '$' + QString::number(++params);
                    return;
                }
                out += text;
                return;
            // String literals are copied unchanged, so a ? or True inside text is left alone.
            case sql::Piece::Text:
                out += text;
                return;
        }
    });
    if (parameterCount) *parameterCount = params;
    return out;
}

// ---------------------------------------------------------------- connection

TPgBackend::TPgBackend(const QList<QPair<QString, QString>>& items, int lockTimeoutMs) {
    // The connection string's items by libpq's names; the rest is ours or ignored.
    QList<QPair<QByteArray, QByteArray>> params;
    // put replaces an earlier value for the same key. A later item, or an item after the defaults
    // set below, therefore wins.
    const auto put = [&](const char* key, const QString& value) {
        for (auto& p : params)
            if (p.first == key) {
                p.second = value.toUtf8();
                return;
            }
        params.append({key, value.toUtf8()});
    };
    // Defaults, which any matching item below overrides.
    put("sslmode", "prefer");
    put("connect_timeout", "10");
    put("application_name", "Pellmora");
    // These are kept only for describe_ and start with values that fill the description when the
    // items leave them out.
    QString host = "localhost", port = "5432", database;
    for (const auto& [key, value] : items) {
        if (sameKey(key, "Host") || sameKey(key, "Server") || sameKey(key, "Data Source")) {
            put("host", value);
            host = value;
        } else if (sameKey(key, "Port")) {
            put("port", value);
            port = value;
        } else if (sameKey(key, "Database") || sameKey(key, "Initial Catalog")) {
            put("dbname", value);
            database = value;
        } else if (sameKey(key, "User ID") || sameKey(key, "User") || sameKey(key, "Username")) {
            put("user", value);
        } else if (IsPasswordItem(key)) {
            // An empty password is left out rather than sent as an empty string.
            if (!value.isEmpty()) put("password", value);
        } else if (sameKey(key, "SSL Mode") || sameKey(key, "sslmode")) {
            put("sslmode", value);
        } else if (sameKey(key, "Service")) {
            put("service", value);
        } else if (sameKey(key, "Connect Timeout") || sameKey(key, "Timeout")) {
            put("connect_timeout", value);
        }
    }
    // A lock held by another client waits as long as the file engine's busy timeout.
    put("options", QString("-c lock_timeout=%1").arg(qMax(0, lockTimeoutMs)));
    describe_ = host + ":" + port + "/" + database;
    std::vector<const char*> keys, values;
    for (const auto& p : params) {
        keys.push_back(p.first.constData());
        values.push_back(p.second.constData());
    }
    // PQconnectdbParams needs both arrays to end in null. Passing 0 for expand_dbname means a
    // dbname value is never parsed as a connection string.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString why = trimmedMessage(PQerrorMessage(conn_));
        // Read before PQfinish releases the connection it is asked about.
        const bool needsPassword = PQconnectionNeedsPassword(conn_) != 0;
        PQfinish(conn_);
        conn_ = nullptr;
        // The separate code kDbAuthFailed lets a caller tell a wrong password apart from an
        // unreachable server.
        if (needsPassword) throw EDbError("Not a valid password.", kDbAuthFailed);
        throw EDbError(
            QString("Cannot connect to the catalogue server %1: %2").arg(describe_, why));
    }
    // The result is ignored. UTF-8 is what typedValue decodes and what every statement is sent as.
    PQclear(PQexec(conn_, "SET client_encoding = 'UTF8'"));
}

TPgBackend::~TPgBackend() {
    // Cursors still open outlive the connection. Clearing pg_ keeps their destructors and Next
    // from touching the freed connection.
    for (Cursor* c : std::as_const(reading_)) {
        c->pg_ = nullptr;  // what it read stays readable; no more comes
        c->streaming_ = false;
    }
    if (conn_) PQfinish(conn_);
}

QString TPgBackend::Describe() const { return describe_; }

QString TPgBackend::ServerVersion() const {
    const int v = PQserverVersion(conn_);
    // For example, 160002 gives "16.2".
    return QString("%1.%2").arg(v / 10000).arg(v % 10000);
}

// Runs before every command. A healthy connection returns at once.
void TPgBackend::reconnectIfLost() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    // Reconnect on the next command; what the lost session had prepared is gone.
    prepared_.clear();
    shapes_.clear();
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK)
        throw EDbError(QString("The catalogue server %1 cannot be reached: %2")
                           .arg(describe_, trimmedMessage(PQerrorMessage(conn_))));
    // Whatever was notified while the connection was gone is lost.
    if (listening_) {
        // The session is listening again, and missed_ tells the next TakeNotices that notices may
        // have been lost.
        missed_ = true;
        PQclear(PQexec(conn_, (QString("LISTEN ") + kChannel).toUtf8().constData()));
    }
    // A statement meant for the lost transaction must not commit on its own in the
    // new session: it fails, and the caller's next one runs.
    if (transactionOpen_) {
        // Cleared before throwing, so the next statement runs in the new session instead of
        // failing again.
        transactionOpen_ = false;
        outerSavepoint_.clear();
        throw EDbError(QString("The connection to the catalogue server %1 was lost: the changes "
                               "not yet committed are gone.")
                           .arg(describe_));
    }
}

bool TPgBackend::Lost() const { return PQstatus(conn_) != CONNECTION_OK; }

// Throws only when the server is still unreachable.
void TPgBackend::Reconnect() {
    try {
        reconnectIfLost();
    } catch (const EDbError&) {
        // Back, only the open transaction is gone: its owner learns that at its next step.
        if (Lost()) throw;
    }
}

// PQTRANS_UNKNOWN means the connection is bad. The last known state is kept, so reconnectIfLost
// can still tell that a transaction was lost with it.
void TPgBackend::noteTransaction() {
    const PGTransactionStatusType t = PQtransactionStatus(conn_);
    if (t != PQTRANS_UNKNOWN) transactionOpen_ = t != PQTRANS_IDLE;
}

void TPgBackend::Listen() {
    if (listening_) return;
    RunScript(QString("LISTEN ") + kChannel);
    listening_ = true;
    // The first TakeNotices therefore reports missed, so the caller rereads instead of relying on
    // notices.
    missed_ = true;  // what came before was not heard
}

// Returns the payloads sent on kChannel since the last call. *missed is true when some may have
// been lost: not listening, a failed read, or a reconnection since then.
QList<QByteArray> TPgBackend::TakeNotices(bool* missed) {
    QList<QByteArray> out;
    *missed = false;
    if (!listening_) {
        *missed = true;
        return out;
    }
    // While the connection is down, nothing is returned and missed_ is left alone. The
    // reconnection sets it.
    if (PQstatus(conn_) != CONNECTION_OK) return out;  // the next command reconnects
    // Reads what the socket holds, if anything, without waiting; a walk in progress
    // reads it itself.
    if (!streaming_ && PQconsumeInput(conn_) == 0) {
        missed_ = true;
        return out;
    }
    // Notices on other channels are freed and dropped.
    while (PGnotify* n = PQnotifies(conn_)) {
        if (qstrcmp(n->relname, kChannel) == 0) out << QByteArray(n->extra);
        PQfreemem(n);
    }
    // A connection that broke during the read keeps missed_ for the call after the reconnection.
    if (PQstatus(conn_) != CONNECTION_OK) return out;
    *missed = std::exchange(missed_, false);
    return out;
}

// Never returns: it frees r and throws. The message comes from the result, or from the connection
// when there is no result or no message.
void TPgBackend::fail(PGresult* r, const QString& context) {
    QString why = trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    if (why.isEmpty()) why = trimmedMessage(PQerrorMessage(conn_));
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = state ? QString::fromLatin1(state) : QString();
    PQclear(r);
    // Lock wait over, deadlock, serialization: another client holds what we need.
    const bool busy = code == "55P03" || code == "40P01" || code == "40001";
    // When the connection itself is down, the message says so, because the next command will
    // reconnect and the session's state is gone.
    if (PQstatus(conn_) != CONNECTION_OK)
        why = QString("The connection to the catalogue server %1 was lost: %2").arg(describe_, why);
    throw EDbError(context.isEmpty() ? why : context + ": " + why, busy ? kDbBusy : 0);
}

// With prepared set, each distinct SQL text is prepared once per session, under pm_s1, pm_s2 and
// so on in order of first use, and keyed by its untranslated text.
PGresult* TPgBackend::exec(const QString& sql, const QVariantList& params, bool prepared) {
    // The walk in progress is drained first, because libpq takes no new command while results are
    // pending. Reconnection comes next, so the command runs on a live session.
    freeConnection();
    reconnectIfLost();
    forgetShapes(sql);
    BoundParams bound(params);
    PGresult* r = nullptr;
    if (prepared) {
        auto it = prepared_.constFind(sql);
        if (it == prepared_.constEnd()) {
            const QString name = QString("pm_s%1").arg(prepared_.size() + 1);
            int count = 0;
            const QByteArray text = TranslateToPg(sql, &count).toUtf8();
            PGresult* p =
                PQprepare(conn_, name.toUtf8().constData(), text.constData(), count, nullptr);
            // fail throws and frees p, so p is cleared only on success.
            if (PQresultStatus(p) != PGRES_COMMAND_OK) fail(p, QString());
            PQclear(p);
            it = prepared_.insert(sql, name);
        }
        // The final 0 asks for results in text format, which typedValue parses.
        r = PQexecPrepared(conn_, it->toUtf8().constData(), bound.count(), bound.values.data(),
                           bound.lengths.data(), bound.formats.data(), 0);
    } else {
        const QByteArray text = TranslateToPg(sql).toUtf8();
        r = PQexecParams(conn_, text.constData(), bound.count(), nullptr, bound.values.data(),
                         bound.lengths.data(), bound.formats.data(), 0);
    }
    // Noted before the status check, so a failed statement still records the transaction it left
    // open or aborted.
    noteTransaction();
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(r, QString());
    return r;
}

// Returns true when the statement has been carried out here; false hands it back to Run.
bool TPgBackend::transactionStatement(const QString& sql) {
    // For example, "begin immediate;" gives the words begin and immediate.
    const QStringList words = sql.simplified().remove(';').split(' ');
    const auto is = [&](int i, const char* w) {
        return words.size() > i && words[i].compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    // The file dialect's BEGIN IMMEDIATE or EXCLUSIVE claims writing at once, so here the
    // transaction also takes the advisory lock kWriteLock, held until it ends. DEFERRED only
    // begins a transaction. A bare BEGIN is not matched and goes to the server as it is.
    if (is(0, "BEGIN") && words.size() >= 2 &&
        (is(1, "IMMEDIATE") || is(1, "EXCLUSIVE") || is(1, "DEFERRED"))) {
        RunScript("BEGIN");
        if (is(1, "DEFERRED")) return true;
        try {
            Run("SELECT pg_advisory_xact_lock(?)", {kWriteLock});
        } catch (const EDbError&) {
            Rollback();  // as the file engine: a refused BEGIN leaves no transaction
            throw;
        }
        return true;
    }
    // Outside a transaction a savepoint begins one, and its release commits it.
    if (is(0, "SAVEPOINT") && words.size() == 2 && !InTransaction()) {
        RunScript("BEGIN");
        outerSavepoint_ = words[1].toLower();
        RunScript("SAVEPOINT " + outerSavepoint_);
        return true;
    }
    // Only the release of that outer savepoint commits. Inner savepoints are handled by the server
    // as sent.
    if (is(0, "RELEASE") && !outerSavepoint_.isEmpty() &&
        words.last().compare(outerSavepoint_, Qt::CaseInsensitive) == 0) {
        outerSavepoint_.clear();
        // Sent directly rather than through RunScript, so that the command tag can be read
        // afterwards.
        PGresult* r = PQexec(conn_, "COMMIT");
        noteTransaction();
        if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r, QString());
        // After a failed statement the server ends the transaction by rolling it back.
        const bool rolledBack = qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0;
        PQclear(r);
        if (rolledBack) {
            shapes_.clear();
            throw EDbError("The changes were rolled back: a statement of them had failed.");
        }
        return true;
    }
    // A statement run outside any transaction drops an outer savepoint name whose transaction has
    // already ended.
    if (!InTransaction()) outerSavepoint_.clear();
    return false;
}

PgRows TPgBackend::Run(const QString& sql, const QVariantList& params, bool prepared) {
    // Only short statements without parameters can be the special forms, which keeps the checks
    // off every ordinary query.
    if (params.isEmpty() && sql.size() < 64) {
        if (transactionStatement(sql)) return PgRows();
        // The file engine's description of a table, in its columns' order and names.
        static const QRegularExpression tableInfo(
            R"(^\s*PRAGMA\s+table_info\s*\(\s*["\[]?(\w+)["\]]?\s*\)\s*;?\s*$)",
            QRegularExpression::CaseInsensitiveOption);
        const auto m = tableInfo.match(sql);
        if (m.hasMatch())
            return Run(
                "SELECT ordinal_position - 1 AS cid, upper(column_name) AS name, "
                "upper(data_type) AS type, CASE WHEN is_nullable = 'NO' THEN 1 ELSE 0 END AS "
                "notnull, column_default AS dflt_value, 0 AS pk FROM information_schema.columns "
                "WHERE table_schema = current_schema() AND table_name = lower(?) AND "
                "upper(column_name) NOT IN (?, ?) ORDER BY ordinal_position",
                {m.captured(1), QString(kRowKey), QString(kRowVersion)}, true);
    }
    PGresult* r = exec(sql, params, prepared);
    PgRows out;
    // Column names are taken even when no rows came back, so callers still see the shape of the
    // result.
    const int cols = PQnfields(r), rows = PQntuples(r);
    for (int c = 0; c < cols; ++c) out.columns << upperNames(r, c);
    out.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c) row[c] = fieldValue(r, i, c);
        out.rows.append(std::move(row));
    }
    // PQcmdTuples is empty for a statement that counts no rows, and the empty text converts to 0.
    out.changed = QByteArray(PQcmdTuples(r)).toLongLong();
    PQclear(r);
    return out;
}

// The text goes as it is: untranslated, without parameters, and possibly holding several
// statements. PQexec returns only the last result, and a failing statement ends the script with
// its own error.
void TPgBackend::RunScript(const QString& sql) {
    freeConnection();
    reconnectIfLost();
    forgetShapes(sql);
    PGresult* r = PQexec(conn_, sql.toUtf8().constData());
    noteTransaction();
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(r, QString());
    PQclear(r);
}

bool TPgBackend::InTransaction() {
    // Each status is read after the drain, once the connection is idle.
    freeConnection();  // a walk in progress shows the connection busy, not its transaction
    return PQtransactionStatus(conn_) != PQTRANS_IDLE &&
           PQtransactionStatus(conn_) != PQTRANS_UNKNOWN;
}

void TPgBackend::Rollback() {
    // Cleared first, so reconnectIfLost does not throw for a transaction the caller has already
    // given up.
    transactionOpen_ = false;  // given up by the caller, lost or not
    freeConnection();
    outerSavepoint_.clear();
    shapes_.clear();
    // ROLLBACK is sent only when the server shows a transaction, so a call with none open does
    // nothing.
    if (InTransaction()) PQclear(PQexec(conn_, "ROLLBACK"));
}

// Moves the identity column's sequence past the keys already present, so the next insert does not
// collide with rows inserted with explicit keys. A largest key of 41 gives setval(…, 41, true), so
// the next key is 42. An empty table gives setval(…, 1, false), so the next key is 1.
void TPgBackend::FollowKeys(const QString& table) {
    QStringList names;
    QString key;
    Columns(table, names, nullptr, &key);
    if (key.isEmpty()) return;
    // Names known to the schema, never outside text.
    const QString t = table.toLower(), k = key.toLower();
    Run(QString("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                "GREATEST(coalesce(max(%2), 0), 1), max(%2) IS NOT NULL) FROM %1")
            .arg(t, k));
}

// ---------------------------------------------------------------- set-up

QString FileSchemaText();
QString FileSchemaRows();

namespace {

// Upper-cased to match the catalogue's own table names.
QStringList tablesOf(TPgBackend& pg) {
    QStringList names;
    for (const auto& row : pg.Run("SELECT table_name FROM information_schema.tables "
                                  "WHERE table_schema = current_schema() ORDER BY table_name")
                               .rows)
        names << row[0].toString().toUpper();
    return names;
}

}  // namespace

// A database holding MAIN_TABLE is a catalogue, with its version read from VERSION_TABLE when
// present. A database with other tables keeps their names for the caller's message. An empty
// database leaves the probe's kind as it was constructed.
ServerCatalogueProbe TPgBackend::Probe() {
    ServerCatalogueProbe out;
    out.tables = tablesOf(*this);
    if (out.tables.contains("MAIN_TABLE")) {
        out.kind = ServerCatalogueProbe::Catalogue;
        if (out.tables.contains("VERSION_TABLE"))
            out.version =
                Run("SELECT max(BASE_VERSION) FROM VERSION_TABLE").rows.value(0).value(0).toInt();
        out.tables.clear();
    } else if (!out.tables.isEmpty()) {
        out.kind = ServerCatalogueProbe::OtherTables;
    }
    return out;
}

// All four triggers must exist. A partial set counts as missing, so EnsureCatalogue creates them
// all again.
bool TPgBackend::hasNoticeTriggers() {
    return Run("SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass('main_table') AND "
               "tgname IN ('pellmora_notice_insert', 'pellmora_notice_update', "
               "'pellmora_notice_delete', 'pellmora_notice_truncate')")
               .rows.value(0)
               .value(0)
               .toInt() == 4;
}

// One notice per few hundred records of a statement (a payload stays far below the
// server's 8000 bytes), or one "*" for a statement touching more than a few thousand.
void TPgBackend::createNoticeTriggers() {
    // Numbers the touched rows' n values in groups of 300 and sends one notice per group. Each
    // notice is a prefix followed by a comma list: "c" for inserted or changed rows and "r" for
    // removed ones. An update lists both the old and the new values of n.
    const QString batches =
        "FOR part IN SELECT string_agg(n::text, ',') FROM (SELECT n, (row_number() OVER () - "
        "1) / 300 AS g FROM (%1) AS touched) AS numbered GROUP BY g LOOP "
        "PERFORM pg_notify('%2', '%3' || part); END LOOP; ";
    const QString channel(kChannel);
    RunScript(QString("CREATE OR REPLACE FUNCTION pellmora_notice() RETURNS trigger "
                      "LANGUAGE plpgsql AS $body$ DECLARE total bigint; part text; BEGIN "
                      "IF TG_OP = 'TRUNCATE' THEN PERFORM pg_notify('%1', '*'); RETURN NULL; "
                      "END IF; "
                      "IF TG_OP = 'DELETE' THEN SELECT count(*) INTO total FROM pm_old; "
                      "ELSE SELECT count(*) INTO total FROM pm_new; END IF; "
                      "IF total > %2 THEN PERFORM pg_notify('%1', '*'); RETURN NULL; END IF; "
                      "IF TG_OP = 'INSERT' THEN %3"
                      "ELSIF TG_OP = 'UPDATE' THEN %4"
                      "ELSE %5"
                      "END IF; RETURN NULL; END $body$")
                  .arg(channel)
                  .arg(kMostNoticeRows)
                  .arg(batches.arg("SELECT n FROM pm_new", channel, "c"),
                       batches.arg("SELECT n FROM pm_new UNION SELECT n FROM pm_old", channel, "c"),
                       batches.arg("SELECT n FROM pm_old", channel, "r")));
    // Dropping what is not there is no news worth printing.
    RunScript("SET LOCAL client_min_messages = warning");
    // Each trigger is dropped before it is created, so a catalogue with only some of the triggers
    // ends up with exactly the four.
    RunScript(
        "DROP TRIGGER IF EXISTS pellmora_notice_insert ON main_table;"
        "DROP TRIGGER IF EXISTS pellmora_notice_update ON main_table;"
        "DROP TRIGGER IF EXISTS pellmora_notice_delete ON main_table;"
        "DROP TRIGGER IF EXISTS pellmora_notice_truncate ON main_table;"
        "CREATE TRIGGER pellmora_notice_insert AFTER INSERT ON main_table REFERENCING NEW "
        "TABLE AS pm_new FOR EACH STATEMENT EXECUTE FUNCTION pellmora_notice();"
        "CREATE TRIGGER pellmora_notice_update AFTER UPDATE ON main_table REFERENCING OLD "
        "TABLE AS pm_old NEW TABLE AS pm_new FOR EACH STATEMENT EXECUTE FUNCTION "
        "pellmora_notice();"
        "CREATE TRIGGER pellmora_notice_delete AFTER DELETE ON main_table REFERENCING OLD "
        "TABLE AS pm_old FOR EACH STATEMENT EXECUTE FUNCTION pellmora_notice();"
        "CREATE TRIGGER pellmora_notice_truncate AFTER TRUNCATE ON main_table FOR EACH "
        "STATEMENT EXECUTE FUNCTION pellmora_notice();");
}

void TPgBackend::EnsureCatalogue() {
    const auto tables = [this] { return tablesOf(*this); };
    // The usual case needs no lock and no transaction.
    if (tables().contains("MAIN_TABLE") && hasNoticeTriggers() && hasRowVersion()) return;
    // Two clients at an empty database: one sets it up, the other waits and finds it done.
    RunScript("BEGIN");
    try {
        // The lock is released at COMMIT or ROLLBACK. A client that waited for it then finds
        // MAIN_TABLE below.
        Run("SELECT pg_advisory_xact_lock(?)", {kSetupLock});
        const QStringList found = tables();
        // The tables are checked again under the lock, since another client may have finished the
        // setup meanwhile.
        if (found.contains("MAIN_TABLE")) {
            completeCatalogue();
            RunScript("COMMIT");
            return;
        }
        if (!found.isEmpty())
            throw EDbError(
                QString("The database %1 holds other tables (%2) and is not a catalogue. "
                        "Choose an empty database or one that holds a catalogue.")
                    .arg(describe_, found.mid(0, 5).join(", ")));
        // The file schema is converted for the server before its rows are loaded.
        RunScript(PgSchemaFrom(FileSchemaText()));
        RunScript(FileSchemaRows());
        // The schema rows may carry explicit keys, so each identity column's sequence is moved
        // past them.
        for (const auto& row : Run("SELECT table_name FROM information_schema.columns WHERE "
                                   "table_schema = current_schema() AND is_identity = 'YES'")
                                   .rows)
            FollowKeys(row[0].toString());
        createNoticeTriggers();
        createRowVersion();
        RunScript("COMMIT");
        qCInfo(lcCatalogue) << "Set up a new catalogue on the server" << describe_;
    } catch (const EDbError&) {
        // Rollback also releases the setup lock, so a waiting client can try again.
        Rollback();
        throw;
    }
}

// ---------------------------------------------------------------- cursor

// The rows come one by one on the connection (single-row mode): one round trip
// for a short walk, one row in memory for a long one. A statement run meanwhile
// first reads the rest of the walk into memory, so the connection is free for it.
TPgBackend::Cursor::Cursor(TPgBackend& pg, const QString& sql, const QVariantList& params)
    : pg_(&pg) {
    // Another walk on the same connection is drained first, and a lost session is reset before the
    // query is sent.
    pg.freeConnection();
    pg.reconnectIfLost();
    BoundParams bound(params);
    const QByteArray text = TranslateToPg(sql).toUtf8();
    if (!PQsendQueryParams(pg.conn_, text.constData(), bound.count(), nullptr, bound.values.data(),
                           bound.lengths.data(), bound.formats.data(), 0))
        pg.fail(nullptr, QString());
    // Must follow the send directly, before any result is read, or libpq delivers the whole result
    // at once.
    PQsetSingleRowMode(pg.conn_);
    streaming_ = true;
    // Other commands reach this walk through freeConnection and drain it before using the
    // connection.
    pg.streaming_ = this;
    pg.reading_.append(this);
    // The first answer tells a statement the server refused, as preparing it would.
    first_ = true;
    try {
        receive();
    } catch (const EDbError&) {
        // A refused walk never lives: the connection must not keep it.
        pg.reading_.removeAll(this);
        if (pg.streaming_ == this) pg.streaming_ = nullptr;
        throw;
    }
}

// Rows not yet walked are dropped. The connection must be idle again before anyone uses it.
TPgBackend::Cursor::~Cursor() {
    if (pg_ && streaming_) {
        // A few more rows are read to their end; a long walk left early is cancelled.
        try {
            // Reading up to 64 more results is cheaper than a cancel round trip when little is
            // left. Errors are ignored because nobody reads this walk any more.
            for (int i = 0; i < 64 && streaming_; ++i) {
                if (row_) PQclear(row_);
                row_ = nullptr;
                receive();
            }
        } catch (const EDbError&) {
        }
        if (streaming_) {
            // After the cancel request, endStream discards whatever still arrives, including the
            // cancellation error.
            if (PGcancel* cancel = PQgetCancel(pg_->conn_)) {
                char why[256];
                PQcancel(cancel, why, sizeof why);
                PQfreeCancel(cancel);
            }
            endStream();
        }
    }
    if (pg_) pg_->reading_.removeAll(this);
    if (row_) PQclear(row_);
}

// Reads every remaining result until libpq returns null, which leaves the connection free for the
// next command.
void TPgBackend::Cursor::endStream() {
    while (PGresult* r = PQgetResult(pg_->conn_)) PQclear(r);
    streaming_ = false;
    if (pg_->streaming_ == this) pg_->streaming_ = nullptr;
}

// Returns true when a row arrived, and false once the walk has ended. It throws when the walk
// ended with an error. Column names and types come from the first result that carries them.
bool TPgBackend::Cursor::receive() {
    PGresult* r = PQgetResult(pg_->conn_);
    // A null result is treated as a failure. Its message comes from the connection, and when that
    // message is empty the walk ends without an error.
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (columns_.isEmpty() && r && (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK))
        for (int c = 0; c < PQnfields(r); ++c) {
            columns_ << upperNames(r, c);
            types_.push_back(PQftype(r, c));
        }
    if (st == PGRES_SINGLE_TUPLE) {
        // Rows that arrive while the current row is unread, or while held rows still wait, join
        // the end of held_, so rows keep their order.
        if (row_ || onHeld_ || !held_.empty()) {
            // A row arrived before the current one was walked: kept compactly, since a
            // result of its own costs kilobytes.
            HeldRow held(PQnfields(r));
            for (int c = 0; c < PQnfields(r); ++c)
                if (!PQgetisnull(r, 0, c))
                    held[c] = QByteArray(PQgetvalue(r, 0, c), PQgetlength(r, 0, c));
            held_.push_back(std::move(held));
            PQclear(r);
        } else {
            row_ = r;
        }
        return true;
    }
    QString why;
    // Both TUPLES_OK and COMMAND_OK mark a normal end of the rows.
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        why = trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(pg_->conn_));
        if (PQstatus(pg_->conn_) != CONNECTION_OK)
            why = QString("The connection to the catalogue server %1 was lost: %2")
                      .arg(pg_->describe_, why);
    }
    PQclear(r);
    endStream();
    if (!why.isEmpty()) throw EDbError(why);
    return false;
}

// Called through freeConnection. A failure is kept in failure_ instead of thrown, so the statement
// that caused the drain still runs.
void TPgBackend::Cursor::drain() {
    try {
        while (streaming_ && receive()) {
        }
    } catch (const EDbError& e) {
        failure_ = e.text();  // told by the walk's next step, not by the other statement
    }
}

// Returns false once every row has been walked. It throws the error the walk ended with only after
// the rows received before it.
bool TPgBackend::Cursor::Next() {
    // The first row may already be here: the constructor received it.
    if (first_) {
        first_ = false;
        if (row_) return true;
    }
    if (row_) PQclear(row_);
    row_ = nullptr;
    onHeld_ = false;
    // Rows read into memory by a drain come before anything still on the connection.
    if (!held_.empty()) {
        current_ = std::move(held_.front());
        held_.pop_front();
        onHeld_ = true;
        return true;
    }
    // pg_ is null once the connection has been destroyed. Only held rows can be walked after that.
    if (streaming_ && pg_ && receive()) return true;
    if (!failure_.isEmpty()) throw EDbError(std::exchange(failure_, QString()));
    return false;
}

bool TPgBackend::Cursor::IsNull(int i) const {
    // A held row has a bounds check; a streamed row relies on the caller's index.
    if (onHeld_) return i < 0 || i >= int(current_.size()) || !current_[i].has_value();
    return !row_ || PQgetisnull(row_, 0, i);
}

std::string_view TPgBackend::Cursor::Utf8(int i) const {
    if (IsNull(i)) return {};
    // The view points into the current row and is valid only until the next call to Next.
    if (onHeld_) return std::string_view(current_[i]->constData(), size_t(current_[i]->size()));
    return std::string_view(PQgetvalue(row_, 0, i), static_cast<size_t>(PQgetlength(row_, 0, i)));
}

QVariant TPgBackend::Cursor::Value(int i) const {
    if (IsNull(i)) return QVariant();
    const std::string_view v = Utf8(i);
    // Held rows keep only text, so the type comes from types_, which was recorded from the first
    // row's result.
    return typedValue(types_.at(size_t(i)), v.data(), int(v.size()));
}

// Called before every other use of the connection, so a walk in progress never blocks it.
void TPgBackend::freeConnection() {
    if (streaming_) streaming_->drain();
}

}  // namespace pellmora
