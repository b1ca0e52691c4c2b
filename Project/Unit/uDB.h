#pragma once
// Database commands: each runs a few statements inside a transaction of its own or of its
// caller and hands back its result: done, or its failure with its kind and text; failures never
// leave a command.
#include "firebird/Firebird.h"

#include <functional>
#include <memory>
#include <string>

// The connection every command of this thread uses; set once by AssignDatabase. Each thread
// has its own (the program has one; a load of many clients gives each its own connection), so
// that commands on different threads never share a connection.
extern thread_local fb::Attachment* CommandDatabase;
void AssignDatabase(fb::Attachment* database);

// What kind of failure a command met, as the engine's error codes tell it.
enum class TFailureKind {
    None,
    // The command itself declined: the data does not allow it (its text says why, for the user).
    Refused,
    // The connection to the server is gone (or was dropped): reconnecting may help.
    ConnectionLost,
    // The user lacks the rights on a table or a generator.
    NoPermission,
    // Any other failure of the engine or of the client.
    Engine,
};

struct TCommandFailure {
    // The engine's own message, or the reason the command gave.
    std::string Text;
    TFailureKind Kind = TFailureKind::None;
    // Another transaction's change of the same rows stood in the way: the same work may succeed
    // when tried again.
    bool Conflict = false;
};

// A failure raised by the engine or the client, classified by its codes.
TCommandFailure FailureOf(const std::exception& error);
// A refusal with its reason (for the user).
TCommandFailure Refusal(const std::string& reason);

// What a command gave: done, or the failure that stopped it. Each call hands back its own, so
// that a reason never depends on what ran after it.
struct [[nodiscard]] TDBResult {
    bool Done = false;
    TCommandFailure Failure;
    operator bool() const { return Done; }
    static TDBResult Ok() { return {true, {}}; }
    static TDBResult Failed(TCommandFailure failure) { return {false, std::move(failure)}; }
};

// Whether the SELECT returns at least one row; false also when it fails.
bool HasRows(const std::string& sql, fb::Transaction* transaction = nullptr);
// The next value of the generator, drawn in a transaction of its own.
TDBResult DrawGeneratorValue(const std::string& generator, int& value);
// The same, -1 when it cannot be drawn.
int NextGeneratorValue(const std::string& generator);

// Runs `body` in a transaction of its own on `database`, made with `params` and committed when the
// body returns. Anything it raises rolls the transaction back and is the failure.
TDBResult InOwnTransaction(fb::Attachment* database, const std::vector<std::string>& params,
                           const std::function<void(fb::Transaction&)>& body);
// Runs `body` in a write transaction of its own on CommandDatabase that waits a little for rows
// another transaction holds, instead of failing at once, and commits it when the body is done.
// A conflict that remains (the other committed a change of the same rows meanwhile, or the two
// waited for each other) runs the body again in a new transaction, a few times at most. The body
// runs its commands in the transaction given and hands back the first failure; nothing is then
// written, and that failure is the result.
TDBResult InWaitingTransaction(const std::function<TDBResult(fb::Transaction&)>& body);
// Runs `body` on the calling thread over a connection of its own, opened like `like`, which the
// commands of this thread use meanwhile (the one before afterwards); the connection ends with it,
// rolling back what the body left open. For work beside the window's thread. Fails when there is
// no `like`, the connection cannot be opened, or the body fails.
TDBResult OnOwnConnection(const fb::Attachment* like, const std::function<TDBResult()>& body);

// A field of a caller's own open query by name.
fb::FieldValue QueryField(const fb::Query& query, const std::string& name);

// Parameters of the transactions made for reading and for writing.
const std::vector<std::string>& ReadTransactionParams();
const std::vector<std::string>& WriteTransactionParams();
// For writing while waiting a little (seconds, below the time a server may take to answer) for
// rows another transaction holds.
const std::vector<std::string>& WaitingWriteTransactionParams();

class TDBCmd {
public:
    virtual ~TDBCmd();
    TDBCmd(const TDBCmd&) = delete;
    TDBCmd& operator=(const TDBCmd&) = delete;

protected:
    // With no transaction the command makes its own; subclasses then fill its parameters.
    explicit TDBCmd(fb::Transaction* transaction);

    virtual void SetupTransaction() = 0;
    virtual bool Execute() = 0;

    void SetSQL(const std::string& sql);
    // Whether the statement returns rows, as the engine tells it: the statement is prepared
    // in FTransaction, which must be active.
    bool IsSelect() const;
    // A SELECT: true when it returned a row (the query stays on it). Anything else: true.
    bool Exec();
    const fb::FieldValue& Field(const std::string& name) const;
    fb::ParamRef Param(const std::string& name);
    // Ends an own transaction; always true.
    bool Commit();
    // Rolls back an own transaction; always false. A rollback that fails is swallowed.
    bool Fail();
    // The same, with the failure that ends the command (an inner command's, as a rule).
    bool Fail(TCommandFailure failure);
    // Ends the command with the reason for the user (given in UTF-8, kept in Windows-1251 as a
    // refusal); always false.
    bool Refuse(const char* reasonUtf8);
    // What Run hands back once Execute gave `done`.
    TDBResult Result(bool done) const;

    // Runs the body of Execute; anything it raises rolls back and gives false.
    template <class Body> bool Guard(Body body) {
        try {
            return body();
        } catch (const std::exception& error) {
            return Fail(FailureOf(error));
        } catch (...) {
            return Fail({"unknown failure", TFailureKind::Engine});
        }
    }

    std::unique_ptr<fb::Transaction> FOwnTransaction;
    fb::Transaction* FTransaction;
    bool FOwnsTransaction;
    std::unique_ptr<fb::Query> FQuery;
    // Why the command failed; its own, never another's.
    TCommandFailure FFailure;
};

class TDBReadCmd : public TDBCmd {
protected:
    explicit TDBReadCmd(fb::Transaction* transaction);
    void SetupTransaction() override;
};

class TDBWriteCmd : public TDBCmd {
protected:
    explicit TDBWriteCmd(fb::Transaction* transaction);
    void SetupTransaction() override;
};
