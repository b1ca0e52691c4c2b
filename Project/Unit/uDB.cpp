/*
 * Runs database commands for the calling thread and turns what goes wrong into a TDBResult.
 * Commands and helpers use the thread's CommandDatabase, so AssignDatabase must come before a
 * command is built. A command either owns its transaction, which it then starts on demand, commits
 * and rolls back, or borrows its caller's and leaves the ending to the caller. Exceptions are
 * sorted by engine code into a kind, a text and a conflict mark, and that mark decides whether
 * InWaitingTransaction repeats its work.
 */
#include "uDB.h"

#include "codec/Codec.h"

#include <ibase.h>

thread_local fb::Attachment* CommandDatabase = nullptr;

void AssignDatabase(fb::Attachment* database) {
    CommandDatabase = database;
}

// The final "read" makes the transaction read-only. With rec_version a reader gets the last
// committed version of a row that another transaction is changing, rather than an error.
const std::vector<std::string>& ReadTransactionParams() {
    static const std::vector<std::string> params = {"read_committed", "rec_version", "nowait",
                                                    "read"};
    return params;
}

// With nowait, a write to a row another transaction holds fails at once, and IsConflict recognises
// that failure.
const std::vector<std::string>& WriteTransactionParams() {
    static const std::vector<std::string> params = {"read_committed", "rec_version", "nowait"};
    return params;
}

const std::vector<std::string>& WaitingWriteTransactionParams() {
    static const std::vector<std::string> params = {"read_committed", "rec_version",
                                                    "lock_timeout=3"};
    return params;
}

namespace {

// How many times InWaitingTransaction runs its body while conflicts remain.
constexpr int ConflictAttempts = 5;

// One matching code anywhere in the error is enough. Both ways of waiting are covered: nowait ends
// in a lock conflict, an expired lock_timeout in a lock timeout.
bool IsConflict(const std::exception& error) {
    const auto* engine = dynamic_cast<const fb::Error*>(&error);
    if (!engine) return false;
    for (const intptr_t code :
         {isc_deadlock, isc_update_conflict, isc_lock_conflict, isc_lock_timeout})
        if (engine->Has(code)) return true;
    return false;
}

// What the user reads of a failure: the engine's own words, unless a sentence of ours says it.
std::string FailureText(const std::exception& error) {
    if (dynamic_cast<const fb::NoAnswerError*>(&error))
        return std::string("Сервер базы данных не отвечает: действие прервано.");
    if (IsConflict(error))
        return std::string("Те же записи в это же время изменял другой пользователь. "
                           "Повторите действие.");
    return error.what();
}

// Rolls back without letting a failure of the rollback itself escape.
void SafeRollback(fb::Transaction& transaction) {
    try {
        if (transaction.InTransaction()) transaction.Rollback();
    } catch (...) {
        // A lost connection leaves nothing to roll back.
    }
}

TFailureKind KindOf(const std::exception& error) {
    const auto* engine = dynamic_cast<const fb::Error*>(&error);
    // An exception from outside the engine, such as std::bad_alloc, has no codes to search and
    // counts as Engine.
    if (!engine) return TFailureKind::Engine;
    // The client reports a server that went away by one of these, depending on where the
    // conversation broke off; a shut-down database or connection ends it just as well.
    for (const intptr_t code :
         {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
          isc_net_server_shutdown, isc_lost_db_connection, isc_conn_lost, isc_shutdown,
          isc_att_shutdown, isc_bad_db_handle})
        if (engine->Has(code)) return TFailureKind::ConnectionLost;
    if (engine->Has(isc_no_priv)) return TFailureKind::NoPermission;
    return TFailureKind::Engine;
}
} // namespace

TCommandFailure FailureOf(const std::exception& error) {
    return {FailureText(error), KindOf(error), IsConflict(error)};
}

// Conflict stays false, so InWaitingTransaction returns a refusal at once instead of repeating the
// body.
TCommandFailure Refusal(const std::string& reason) {
    return {reason, TFailureKind::Refused};
}

TDBResult InOwnTransaction(fb::Attachment* database, const std::vector<std::string>& params,
                           const std::function<void(fb::Transaction&)>& body) {
    fb::Transaction transaction(database);
    transaction.Params() = params;
    try {
        transaction.StartTransaction();
        body(transaction);
        // Inside the try because a commit can fail too; Done is then false although the body ran
        // to its end.
        transaction.Commit();
        return TDBResult::Ok();
    } catch (const std::exception& error) {
        SafeRollback(transaction);
        return TDBResult::Failed(FailureOf(error));
    }
}

// The body may run up to five times, so whatever it changes outside the transaction must bear
// repeating. If one row stays locked throughout, each attempt waits its 3 seconds, and the caller
// gets the conflict after about 15.
TDBResult InWaitingTransaction(const std::function<TDBResult(fb::Transaction&)>& body) {
    for (int attempt = 1;; ++attempt) {
        fb::Transaction transaction(CommandDatabase);
        transaction.Params() = WaitingWriteTransactionParams();
        TDBResult result;
        try {
            transaction.StartTransaction();
            result = body(transaction);
            if (result) transaction.Commit();
        } catch (const std::exception& error) {
            result = TDBResult::Failed(FailureOf(error));
        }
        // Reached on every path: after a commit no transaction is active and this does nothing,
        // otherwise it undoes the attempt before the next one begins.
        SafeRollback(transaction);
        if (result || !result.Failure.Conflict || attempt == ConflictAttempts) return result;
    }
}

TDBResult OnOwnConnection(const fb::Attachment* like, const std::function<TDBResult()>& body) {
    if (!like)
        return TDBResult::Failed(
            {std::string("Нет соединения с базой данных."), TFailureKind::ConnectionLost});
    fb::Attachment own;
    try {
        own.OpenLike(*like);
    } catch (const std::exception& error) {
        return TDBResult::Failed(FailureOf(error));
    }
    // Only this thread's pointer changes, so commands on other threads keep their connection.
    fb::Attachment* const before = CommandDatabase;
    AssignDatabase(&own);
    TDBResult result;
    try {
        result = body();
    } catch (const std::exception& error) {
        result = TDBResult::Failed(FailureOf(error));
    }
    // Must happen on failure as well, before `own` is destroyed, or the thread's next command
    // would use a connection that no longer exists.
    AssignDatabase(before);
    return result;
}

bool HasRows(const std::string& sql, fb::Transaction* transaction) {
    bool found = false;
    const auto body = [&](fb::Transaction& used) {
        fb::Query query(CommandDatabase, &used);
        query.SetSQL(sql);
        query.Open();
        found = !query.Eof();
        query.Close();
    };
    // Done is checked too: a row may have been found before the commit failed, and that counts as
    // false. A caller's transaction, below, is neither started nor ended here, even on failure.
    if (!transaction)
        return InOwnTransaction(CommandDatabase, ReadTransactionParams(), body).Done && found;
    try {
        body(*transaction);
        return found;
    } catch (const std::exception&) {
        return false;
    }
}

// Generators stand outside transaction control: a read-only transaction may advance one, and a
// number once drawn is not given back by a rollback. The value can be set even when the commit
// then fails, so callers must look at the result first.
TDBResult DrawGeneratorValue(const std::string& generator, int& value) {
    return InOwnTransaction(
        CommandDatabase, ReadTransactionParams(), [&](fb::Transaction& transaction) {
            fb::Query query(CommandDatabase, &transaction);
            query.SetSQL("SELECT GEN_ID(" + generator + ", 1) AS id FROM rdb$database");
            query.Open();
            value = query.Field("ID").AsInteger();
        });
}

int NextGeneratorValue(const std::string& generator) {
    int id = -1;
    return DrawGeneratorValue(generator, id) ? id : -1;
}

fb::FieldValue QueryField(const fb::Query& query, const std::string& name) {
    return query.Field(name);
}

// SetupTransaction is pure virtual here and cannot be called from this constructor, so the read
// and write subclasses call it from theirs. The transaction is only created at this point; Exec
// starts it once its parameters are set.
TDBCmd::TDBCmd(fb::Transaction* transaction)
    : FTransaction(transaction), FOwnsTransaction(transaction == nullptr) {
    if (FOwnsTransaction) {
        FOwnTransaction = std::make_unique<fb::Transaction>(CommandDatabase);
        FTransaction = FOwnTransaction.get();
    }
    FQuery = std::make_unique<fb::Query>(CommandDatabase, FTransaction);
}

TDBCmd::~TDBCmd() {
    // The query goes first because it works in the transaction that is about to be rolled back.
    FQuery.reset();
    // An own transaction that was never committed is undone here; a borrowed one is left as it is.
    if (FOwnTransaction) SafeRollback(*FOwnTransaction);
}

void TDBCmd::SetSQL(const std::string& sql) {
    FQuery->SetSQL(sql);
}

bool TDBCmd::IsSelect() const {
    return FQuery->ReturnsRows();
}

bool TDBCmd::Exec() {
    // Has to precede IsSelect, which prepares the statement and needs an active transaction.
    if (!FTransaction->InTransaction()) FTransaction->StartTransaction();
    if (IsSelect()) {
        FQuery->Open();
        // A SELECT without rows gives false, while an UPDATE that touches no row still gives true.
        return !FQuery->Eof();
    }
    FQuery->ExecSQL();
    return true;
}

const fb::FieldValue& TDBCmd::Field(const std::string& name) const {
    return FQuery->Field(name);
}

fb::ParamRef TDBCmd::Param(const std::string& name) {
    return FQuery->Param(name);
}

// An engine error here is raised, not returned; inside Guard it becomes the command's failure.
bool TDBCmd::Commit() {
    if (FOwnsTransaction && FTransaction->InTransaction()) FTransaction->Commit();
    return true;
}

bool TDBCmd::Fail() {
    if (FOwnsTransaction) SafeRollback(*FTransaction);
    return false;
}

bool TDBCmd::Fail(TCommandFailure failure) {
    FFailure = std::move(failure);
    return Fail();
}

bool TDBCmd::Refuse(const char* reasonUtf8) {
    return Fail(Refusal(std::string(reasonUtf8)));
}

// With `done` true, a failure recorded earlier in FFailure is ignored.
TDBResult TDBCmd::Result(bool done) const {
    if (done) return TDBResult::Ok();
    // A command that gave up without a word is still a failure the user can be told of.
    if (FFailure.Kind == TFailureKind::None)
        return TDBResult::Failed({"command failed", TFailureKind::Engine});
    return TDBResult::Failed(FFailure);
}

// A borrowed transaction keeps the parameters its caller chose.
TDBReadCmd::TDBReadCmd(fb::Transaction* transaction) : TDBCmd(transaction) {
    if (FOwnsTransaction) SetupTransaction();
}

void TDBReadCmd::SetupTransaction() {
    FTransaction->Params() = ReadTransactionParams();
}

TDBWriteCmd::TDBWriteCmd(fb::Transaction* transaction) : TDBCmd(transaction) {
    if (FOwnsTransaction) SetupTransaction();
}

void TDBWriteCmd::SetupTransaction() {
    FTransaction->Params() = WriteTransactionParams();
}
