#pragma once
// A thin RAII layer over the Firebird client's object interface: an attachment opened by path,
// transactions built from parameter lists, and queries with ":name" parameters whose fields are
// read by name. Every failure of the client is raised as fb::Error with Firebird's own message
// and the codes of its status vector.
#include "core/PrivateFolder.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Firebird {
class IMaster;
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

// The client's master interface, the way to every other.
Firebird::IMaster* Master();

// A failure: the text for people, and the engine's error codes (isc_..., in the order of its
// status vector) for code that must tell one failure from another.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text, std::vector<intptr_t> codes = {})
        : std::runtime_error(text), FCodes(std::move(codes)) {}
    bool Has(intptr_t code) const;
    const std::vector<intptr_t>& Codes() const { return FCodes; }

private:
    std::vector<intptr_t> FCodes;
};

// Why a database could not be opened, as far as the client's error codes tell.
enum class OpenFailure {
    Other,
    // No file at the path (it went between a check and the open).
    Missing,
    // Another process (another copy of the program) has the file open.
    InUse,
    // The file is no database: garbage, or a folder.
    NotDatabase,
    // Made by another version of the engine.
    WrongVersion,
    // A database file cut short or unreadable as one (an empty file reads so too).
    Damaged,
    // The file cannot be read by this user.
    NoAccess,
    // The file can be read but not written by this user.
    NoWriteAccess,
    // A server could not be reached.
    NoServer,
    // The server refused the user name and password.
    Login,
    // A server took the connection but did not answer within AnswerLimit (Waits.h).
    NoAnswer,
};

// An open that failed: the client's message, and its cause.
class OpenError : public Error {
public:
    OpenError(const std::string& text, std::vector<intptr_t> codes, OpenFailure cause)
        : Error(text, std::move(codes)), FCause(cause) {}
    OpenFailure Cause() const { return FCause; }

private:
    OpenFailure FCause;
};

// A call abandoned because the server did not answer within AnswerLimit (Waits.h): its
// connection is gone; the codes are those of the client's network error.
class NoAnswerError : public Error {
public:
    using Error::Error;
};

// Whether a database name reaches a server ("host:/path", "host/port:path", "inet://...")
// rather than naming a file of this machine.
bool IsRemoteDatabase(const std::string& name);

// The embedded engine keeps its lock files in a folder of the user's own, so that any user can
// run the program and no other can make it write its lock table through a link of theirs:
// FIREBIRD_LOCK when that names one, else "kavrel-firebird" in XDG_RUNTIME_DIR, else
// "kavrel-firebird-<uid>" in the temporary folder; made with mode 0700 when missing. Must run
// before the first call into the client. The folder is checked as privatefolder::Make does each
// time; one that fails is returned with its problem, and no local file may be opened then.
privatefolder::TCheck PrepareEmbeddedEngine();

// Firebird's own ISC_PASSWORD, taken out of the process environment whenever it is found there,
// so that no program started afterwards (a browser, a mail program, a script) inherits it: the
// value taken last, empty when none ever was. The program's entry calls it before any other
// thread runs; connections get the password from here, never from the environment.
std::string EnvironmentPassword();

// Replaces every ":name" outside string literals, quoted identifiers and comments by "?" and
// lists the names (upper-cased) in the order of their places.
std::string RewriteNamedParams(const std::string& sql, std::vector<std::string>& names);

class Query;
class Transaction;
struct PreparedStatement;

// Statements are prepared once per text and kept by the attachment for the next query that runs
// the same text: preparing costs far more than running. A statement serves one query at a time
// (it has one cursor), so a query that runs a text whose statement is in use gets one of its own.
class Attachment {
public:
    // How many statements that no query uses are kept ready.
    static constexpr size_t KeptStatements = 32;

    Attachment();
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Opens the database file; user and password may be empty (the embedded engine needs none).
    // A file of this machine is opened by the embedded engine alone; a server's name goes through
    // the remote client. Raises OpenError. The handlers of SIGINT and SIGTERM stay as they were:
    // the engine would take them on its first open, and how the program ends is the program's.
    // A role, when named, gives the connection the rights granted to it on a server.
    void Open(const std::string& path, const std::string& user, const std::string& password,
              const std::string& charset = "UTF8", const std::string& role = "");
    // Opens the database `other` has open, as the same user with the same role and character
    // set: a connection of its own for another thread. Raises OpenError.
    void OpenLike(const Attachment& other);
    // The same in two steps: the settings taken on the thread that owns `other`, the connection
    // opened later (Reopen), on a thread of its own.
    void TakeSettingsOf(const Attachment& other);
    // Opens the database of the latest successful Open, or of TakeSettingsOf. Raises OpenError.
    void Reopen();
    // Raises fb::Error while a transaction of the connection is active: its work would be lost
    // without its owner knowing. The destructor rolls such transactions back instead.
    void Close();
    // Ends the connection whatever state it is in, as a lost server leaves it: active
    // transactions are rolled back, or abandoned when that fails; nothing is raised. Open may
    // follow.
    void Drop();
    bool Connected() const { return FHandle != nullptr; }
    // Whether the connection goes to a server (rather than to the embedded engine).
    bool IsRemote() const { return FRemote; }
    // Asks the server whether the connection still stands; raises fb::Error when it does not.
    void Ping();
    Firebird::IAttachment* Handle() const;
    // Statements kept ready for reuse (not counting those queries hold).
    size_t KeptStatementCount() const { return FKept.size(); }
    // The character set the database keeps its text in ("UTF8", "WIN1251"), as its user found
    // it after opening; empty while nobody looked. TakeSettingsOf takes it over.
    const std::string& StoredCharset() const { return FStoredCharset; }
    void SetStoredCharset(const std::string& charset) { FStoredCharset = charset; }
    // The server's number of this connection (CURRENT_CONNECTION), once a statement that read it
    // told it here; -1 before that and once the connection is closed.
    int64_t ConnectionId() const { return FConnectionId; }
    void SetConnectionId(int64_t id) { FConnectionId = id; }
    // The oldest transaction active (MON$OLDEST_ACTIVE) when a statement read it before this
    // connection read anything else, told here by that statement; -1 before that and once the
    // connection is closed. Whatever transactions below it did was committed before the
    // connection's first reads.
    int64_t OldestActiveAtOpen() const { return FOldestActiveAtOpen; }
    void SetOldestActiveAtOpen(int64_t number) { FOldestActiveAtOpen = number; }

private:
    friend class Query;
    friend class Transaction;
    // A kept statement of the text, or one freshly prepared (on the transaction given).
    std::unique_ptr<PreparedStatement> TakeStatement(const std::string& text,
                                                     Firebird::ITransaction* transaction);
    // Takes back a statement a query is done with: kept while it is sound, freed otherwise.
    void KeepStatement(std::unique_ptr<PreparedStatement> statement);
    void FreeKeptStatements();

    Firebird::IAttachment* FHandle = nullptr;
    int64_t FConnectionId = -1;
    int64_t FOldestActiveAtOpen = -1;
    bool FRemote = false;
    // What the latest successful Open was given, for OpenLike. Kept in memory only.
    std::string FPath;
    std::string FUser;
    std::string FPassword;
    std::string FCharset;
    std::string FRole;
    std::string FStoredCharset;
    // Started transactions not yet ended: the connection cannot go while one is.
    std::set<Transaction*> FTransactions;
    // Least recently used first.
    std::list<std::unique_ptr<PreparedStatement>> FKept;
    // The queries of this attachment, whose statements go before the connection does.
    std::set<Query*> FQueries;
};

class Transaction {
public:
    explicit Transaction(Attachment* database = nullptr) : FDatabase(database) {}
    // An active transaction is rolled back.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Parameter names: read_committed, rec_version, no_rec_version, nowait, wait, read, write,
    // concurrency, consistency; lock_timeout=N (waits at most N seconds for a locked row).
    std::vector<std::string>& Params() { return FParams; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FHandle != nullptr; }
    Firebird::ITransaction* Handle() const;
    // Of the active transaction, as the engine tells (one round trip): the oldest transaction that
    // another one active at this one's start may still not see committed. Every transaction
    // below it had ended by this one's start.
    int64_t OldestSnapshot();
    // Runs a statement that gives exactly one row, on a server prepared, run and answered in one
    // round trip (no statement is kept): its `columns` fields as text, NULL as empty text. For
    // statements a connection runs once, with no parameters; the fields need names of their own.
    std::vector<std::string> SelectRow(const std::string& sql, unsigned columns);

private:
    friend class Query;
    friend class Attachment;
    void CloseCursors();
    // The handle is gone (committed, rolled back or abandoned).
    void Ended();

    Attachment* FDatabase;
    // The connection the active transaction runs on.
    Attachment* FActiveOn = nullptr;
    std::vector<std::string> FParams;
    Firebird::ITransaction* FHandle = nullptr;
    std::set<Query*> FQueries;
};

// A value read from the current row.
class FieldValue {
public:
    bool IsNull() const { return std::holds_alternative<std::monostate>(FValue); }
    // NULL reads as 0; text that is not an integer raises fb::Error.
    int AsInteger() const;
    // NULL reads as empty text.
    std::string AsString() const;

private:
    friend class Query;
    std::string FName;
    std::variant<std::monostate, int64_t, std::string> FValue;
};

class Query;

// The parameter of a statement by name; setting it stores the value for the next run.
class ParamRef {
public:
    void AsInteger(int value);
    void AsString(const std::string& value);
    void Clear();

private:
    friend class Query;
    ParamRef(Query* query, std::string name) : FQuery(query), FName(std::move(name)) {}
    Query* FQuery;
    std::string FName;
};

class Query {
public:
    Query(Attachment* database, Transaction* transaction);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Closes the query when it is open and sets a new statement text.
    void SetSQL(const std::string& sql);

    // A parameter that the statement does not name raises fb::Error.
    ParamRef Param(const std::string& name);

    // Whether the statement hands back rows through a cursor (a SELECT), as the engine tells
    // it once the text is prepared; prepares it on the query's transaction, which must be active.
    bool ReturnsRows();
    // Runs a SELECT and moves to its first row.
    void Open();
    bool Eof() const { return FEof; }
    void Next();
    // Runs a statement that returns no rows; the values one returns (RETURNING) are read as the
    // current row's fields.
    void ExecSQL();
    void Close();

    // A field of the current row by name (case-insensitive); a name the result lacks raises.
    // The value stays as it is until the query moves to another row or closes.
    const FieldValue& Field(const std::string& name) const;
    // Whether the statement's result has a field of the name (case-insensitive).
    bool HasField(const std::string& name) const;
    int FieldCount() const;
    const std::string& FieldName(int index) const;

private:
    friend class ParamRef;
    friend class Transaction;
    friend class Attachment;
    using Value = std::variant<std::monostate, int64_t, std::string>;

    void Prepare();
    // Fills the buffer with the parameters' values; their description (kept with the statement),
    // or null when the statement has none.
    Firebird::IMessageMetadata* BuildInput(std::vector<unsigned char>& buffer);
    void FetchRow();
    void ReleaseCursor();
    // Hands the statement back to the attachment for the next query of the same text.
    void ReleaseStatement();
    // Frees the statement (the connection is about to go).
    void DropStatement();
    // Runs a call on the statement; a statement whose call failed is not kept for reuse.
    template <class F> auto RunStatement(F&& f);

    Attachment* FDatabase;
    Transaction* FTransaction;
    std::string FRewritten;
    std::vector<std::string> FParamNames;
    std::map<std::string, Value> FParamValues;

    std::unique_ptr<PreparedStatement> FStatement;
    Firebird::IResultSet* FCursor = nullptr;
    // The current row; empty when there is none.
    std::vector<FieldValue> FRow;
    bool FEof = true;
};

} // namespace fb
