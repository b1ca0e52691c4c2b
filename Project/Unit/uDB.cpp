#include "uDB.h"

thread_local fb::Attachment* CommandDatabase = nullptr;

void AssignDatabase(fb::Attachment* database) {
    CommandDatabase = database;
}

const std::vector<std::string>& ReadTransactionParams() {
    static const std::vector<std::string> params = {"read_committed", "rec_version", "nowait",
                                                    "read"};
    return params;
}

const std::vector<std::string>& WriteTransactionParams() {
    static const std::vector<std::string> params = {"read_committed", "rec_version", "nowait"};
    return params;
}

namespace {
thread_local std::string LastError;

// Rolls back without letting a failure of the rollback itself escape.
void SafeRollback(fb::Transaction& transaction) {
    try {
        if (transaction.InTransaction()) transaction.Rollback();
    } catch (...) {
        // A lost connection leaves nothing to roll back.
    }
}
} // namespace

bool HasRows(const std::string& sql, fb::Transaction* transaction) {
    std::unique_ptr<fb::Transaction> own;
    if (!transaction) {
        own = std::make_unique<fb::Transaction>(CommandDatabase);
        own->Params() = ReadTransactionParams();
    }
    fb::Transaction* used = own ? own.get() : transaction;
    try {
        fb::Query query(CommandDatabase, used);
        query.SetSQL(sql);
        if (own) own->StartTransaction();
        query.Open();
        const bool result = !query.Eof();
        query.Close();
        if (own) own->Commit();
        return result;
    } catch (const std::exception& error) {
        SetLastCommandError(error.what());
        if (own) SafeRollback(*own);
        return false;
    }
}

int NextGeneratorValue(const std::string& generator) {
    fb::Transaction transaction(CommandDatabase);
    transaction.Params() = ReadTransactionParams();
    try {
        fb::Query query(CommandDatabase, &transaction);
        query.SetSQL("SELECT GEN_ID(" + generator + ", 1) AS id FROM rdb$database");
        transaction.StartTransaction();
        query.Open();
        const int id = query.Field("ID").AsInteger();
        query.Close();
        transaction.Commit();
        return id;
    } catch (const std::exception& error) {
        SetLastCommandError(error.what());
        SafeRollback(transaction);
        return -1;
    }
}

const std::string& LastCommandError() {
    return LastError;
}

void SetLastCommandError(const std::string& reason) {
    LastError = reason;
}

fb::FieldValue QueryField(const fb::Query& query, const std::string& name) {
    return query.Field(name);
}

TDBCmd::TDBCmd(fb::Transaction* transaction)
    : FTransaction(transaction), FOwnsTransaction(transaction == nullptr) {
    LastError.clear();
    if (FOwnsTransaction) {
        FOwnTransaction = std::make_unique<fb::Transaction>(CommandDatabase);
        FTransaction = FOwnTransaction.get();
    }
    FQuery = std::make_unique<fb::Query>(CommandDatabase, FTransaction);
}

TDBCmd::~TDBCmd() {
    FQuery.reset();
    if (FOwnTransaction) SafeRollback(*FOwnTransaction);
}

void TDBCmd::SetSQL(const std::string& sql) {
    FQuery->SetSQL(sql);
}

bool TDBCmd::IsSelect() const {
    return FQuery->ReturnsRows();
}

bool TDBCmd::Exec() {
    if (!FTransaction->InTransaction()) FTransaction->StartTransaction();
    if (IsSelect()) {
        FQuery->Open();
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

bool TDBCmd::Commit() {
    if (FOwnsTransaction && FTransaction->InTransaction()) FTransaction->Commit();
    return true;
}

bool TDBCmd::Fail() {
    if (FOwnsTransaction) SafeRollback(*FTransaction);
    return false;
}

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
