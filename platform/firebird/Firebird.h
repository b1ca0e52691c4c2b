#pragma once
// A thin RAII layer over the Firebird client's object interface: an attachment opened by path,
// transactions built from parameter lists, and queries with ":name" parameters whose fields are
// read by name. Every failure of the client is raised as fb::Error with Firebird's own message.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The embedded engine keeps its lock files in a folder of the user's own (unless FIREBIRD_LOCK
// names one), so that any user can run the program. Must run before the first call into the
// client.
void PrepareEmbeddedEngine();

// Replaces every ":name" outside string literals, quoted identifiers and comments by "?" and
// lists the names (upper-cased) in the order of their places.
std::string RewriteNamedParams(const std::string& sql, std::vector<std::string>& names);

class Attachment {
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Opens the database file; user and password may be empty (the embedded engine needs none).
    void Open(const std::string& path, const std::string& user, const std::string& password,
              const std::string& charset = "WIN1251");
    void Close();
    bool Connected() const { return FHandle != nullptr; }
    Firebird::IAttachment* Handle() const;

private:
    Firebird::IAttachment* FHandle = nullptr;
};

class Query;

class Transaction {
public:
    explicit Transaction(Attachment* database = nullptr) : FDatabase(database) {}
    // An active transaction is rolled back.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void SetDefaultDatabase(Attachment* database) { FDatabase = database; }
    Attachment* DefaultDatabase() const { return FDatabase; }
    // Parameter names: read_committed, rec_version, no_rec_version, nowait, wait, read, write,
    // concurrency, consistency.
    std::vector<std::string>& Params() { return FParams; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FHandle != nullptr; }
    Firebird::ITransaction* Handle() const;

private:
    friend class Query;
    void CloseCursors();

    Attachment* FDatabase;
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
    const std::string& SQL() const { return FSQL; }
    Transaction* GetTransaction() const { return FTransaction; }

    // A parameter that the statement does not name raises fb::Error.
    ParamRef Param(const std::string& name);

    // Runs a SELECT and moves to its first row.
    void Open();
    bool Active() const { return FCursor != nullptr; }
    bool Eof() const { return FEof; }
    void Next();
    // Runs a statement that returns no rows.
    void ExecSQL();
    void Close();

    // A field of the current row by name (case-insensitive); a name the result lacks raises.
    FieldValue Field(const std::string& name) const;
    int FieldCount() const { return int(FFieldNames.size()); }
    const std::string& FieldName(int index) const { return FFieldNames.at(size_t(index)); }

private:
    friend class ParamRef;
    friend class Transaction;
    using Value = std::variant<std::monostate, int64_t, std::string>;

    void Prepare();
    void BuildInput(std::vector<unsigned char>& buffer, Firebird::IMessageMetadata*& metadata);
    void FetchRow();
    void ReleaseCursor();
    void ReleaseStatement();

    Attachment* FDatabase;
    Transaction* FTransaction;
    std::string FSQL;
    std::string FRewritten;
    std::vector<std::string> FParamNames;
    std::map<std::string, Value> FParamValues;

    Firebird::IStatement* FStatement = nullptr;
    Firebird::IResultSet* FCursor = nullptr;
    Firebird::IMessageMetadata* FOutMeta = nullptr;
    std::vector<unsigned char> FOutBuffer;
    std::vector<std::string> FFieldNames;
    std::vector<Value> FRow;
    bool FEof = true;
};

} // namespace fb
