#include "Firebird.h"

#include "Waits.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <unistd.h>

using namespace Firebird;

namespace fb {

IMaster* Master() {
    static IMaster* master = fb_get_master_interface();
    return master;
}

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A status for one call sequence; failures become fb::Error with the client's text.
class Status {
public:
    Status() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}
    ~Status() { FStatus->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    ThrowStatusWrapper* operator&() { return &FWrapper; }

private:
    IStatus* FStatus;
    ThrowStatusWrapper FWrapper;
};

// The error codes of a status vector (an isc_arg_cstring entry takes three places).
std::vector<intptr_t> StatusCodes(const ISC_STATUS* status) {
    std::vector<intptr_t> codes;
    for (const ISC_STATUS* s = status; *s != isc_arg_end; s += *s == isc_arg_cstring ? 3 : 2)
        if (*s == isc_arg_gds) codes.push_back(s[1]);
    return codes;
}

std::string StatusText(IStatus* status) {
    char text[1024];
    Master()->getUtilInterface()->formatStatus(text, sizeof(text), status);
    return text;
}

[[noreturn]] void Raise(const FbException& e) {
    throw Error(StatusText(e.getStatus()), StatusCodes(e.getStatus()->getErrors()));
}

// A call on `on` (null: one that involves no connection). On a server's connection the call is
// watched: one the watchdog abandoned fails as NoAnswerError.
template <class F> auto Call(const Attachment* on, F&& f) {
    const WatchedWait wait(on && on->Connected() && on->IsRemote() ? on->Handle() : nullptr);
    try {
        Status status;
        return f(&status);
    } catch (const FbException& e) {
        if (wait.Abandoned())
            throw NoAnswerError("The server did not answer in time; the connection is abandoned",
                                StatusCodes(e.getStatus()->getErrors()));
        Raise(e);
    }
}

// The longest text a VARCHAR parameter carries.
constexpr size_t MaxTextParamLength = 32765;
// Text going to a BLOB parameter up to this length travels within the statement's message, and
// the engine makes the BLOB of it: writing a BLOB of its own costs round trips to a server. Kept
// well below the message's limit of 64 KB for statements with several such parameters.
constexpr size_t InlineBlobTextLength = 8192;

bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Text into a field of the row, in the room the field's text of the row before left.
void SetText(std::variant<std::monostate, int64_t, std::string>& value, const char* text,
             size_t length) {
    if (auto* held = std::get_if<std::string>(&value))
        held->assign(text, length);
    else
        value.emplace<std::string>(text, length);
}

// The whole text of a BLOB (in segments until none is left).
std::string ReadBlob(const Attachment* on, IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    return Call(on, [&](ThrowStatusWrapper* st) {
        IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
        std::string text;
        try {
            char chunk[16384];
            for (;;) {
                unsigned got = 0;
                const int r = blob->getSegment(st, sizeof(chunk), chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                    text.append(chunk, got);
                else
                    break;
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
        return text;
    });
}

} // namespace

privatefolder::TCheck PrepareEmbeddedEngine() {
    if (const char* named = std::getenv("FIREBIRD_LOCK"); named && *named)
        return privatefolder::Make(named);
    const std::string runtime = privatefolder::RuntimeFolder();
    const std::string folder = runtime.empty() ? privatefolder::TempFolder() + "/kavrel-firebird-" +
                                                     std::to_string(getuid())
                                               : runtime + "/kavrel-firebird";
    privatefolder::TCheck check = privatefolder::Make(folder);
    // A folder refused is never handed to the engine, which would use it as it finds it.
    if (check.Ok()) setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    return check;
}

std::string EnvironmentPassword() {
    static std::mutex guard;
    static std::string taken;
    const std::lock_guard lock(guard);
    if (const char* given = std::getenv("ISC_PASSWORD")) {
        taken = given;
        unsetenv("ISC_PASSWORD");
    }
    return taken;
}

std::string RewriteNamedParams(const std::string& sql, std::vector<std::string>& names) {
    names.clear();
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal or quoted identifier runs to its closing quote; a doubled quote stays
            // inside it.
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const size_t end = std::min(n, j + 1);
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const size_t eol = sql.find('\n', i);
            const size_t end = eol == std::string::npos ? n : eol;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            const size_t end = close == std::string::npos ? n : close + 2;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < n && IsIdentStart(sql[i + 1])) {
            size_t j = i + 1;
            while (j < n && IsIdentChar(sql[j]))
                ++j;
            names.push_back(Upper(sql.substr(i + 1, j - i - 1)));
            out.push_back('?');
            i = j;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// ---- Prepared statements ----

// A statement with what every run of it needs, described once when it is prepared.
struct PreparedStatement {
    PreparedStatement() = default;
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    ~PreparedStatement() {
        if (Out)
            Out->release();
        if (In)
            In->release();
        if (Input)
            Input->release();
        if (Statement) {
            try {
                Status status;
                Statement->free(&status);
            } catch (const FbException&) {
                // The connection went first; only our reference is left.
                Statement->release();
            }
        }
    }

    // Where a result column lies in the row buffer and how to read it, so that fetching a row
    // asks the metadata nothing.
    struct Column {
        unsigned Type = 0;
        unsigned Offset = 0;
        unsigned NullOffset = 0;
        unsigned Length = 0;
        int Scale = 0;
    };

    std::string Text;
    IStatement* Statement = nullptr;
    // The statement's kind (isc_info_sql_stmt_...).
    unsigned Type = 0;
    IMessageMetadata* Out = nullptr;
    std::vector<Column> Columns;
    // The parameters as the statement declares them: type and length of each.
    IMessageMetadata* In = nullptr;
    std::vector<std::pair<unsigned, unsigned>> Declared;
    // The parameters as described for the last run, with the kind and length of the value each
    // was described by: a run with values alike uses the description again.
    IMessageMetadata* Input = nullptr;
    std::vector<std::pair<int, size_t>> InputShape;
    // Where each parameter lies in a message of that description, and the message's length.
    std::vector<Column> InputColumns;
    unsigned InputLength = 0;
    std::vector<std::string> FieldNames;
    std::vector<unsigned char> OutBuffer;
    // Changes the database's structure: kept statements are freed before it runs, since they
    // hold on to the objects they use.
    bool Ddl = false;
    // A call on it failed: it may be left in a state that a later run would trip over.
    bool Failed = false;
};

// ---- Attachment ----

Attachment::Attachment() = default;

Attachment::~Attachment() {
    Drop();
    for (Query* q : FQueries)
        q->FDatabase = nullptr;
}

void Attachment::Drop() {
    // Whoever still holds an active transaction loses it with the connection.
    for (Transaction* t : std::set<Transaction*>(FTransactions)) {
        try {
            t->Rollback();
        } catch (const Error&) {
            t->FHandle->release();
            t->Ended();
        }
    }
    try {
        Close();
    } catch (const Error&) {
        // Nothing more can be done with a connection that cannot be closed.
    }
}

namespace {

// The cause of a failed open from the client's status: its error codes and the system's error
// number.
OpenFailure CauseOf(const ISC_STATUS* status) {
    const std::vector<intptr_t> listed = StatusCodes(status);
    const std::set<intptr_t> codes(listed.begin(), listed.end());
    std::vector<std::string> texts;
    int osError = 0;
    for (const ISC_STATUS* s = status; *s != isc_arg_end; s += *s == isc_arg_cstring ? 3 : 2) {
        if (*s == isc_arg_unix)
            osError = int(s[1]);
        else if (*s == isc_arg_interpreted || *s == isc_arg_string)
            texts.emplace_back(reinterpret_cast<const char*>(s[1]));
    }
    // A server sends the system's error as its text, not its number.
    for (const int known : {ENOENT, EACCES, EPERM, EROFS, EISDIR})
        if (osError == 0 &&
            std::find(texts.begin(), texts.end(), std::strerror(known)) != texts.end())
            osError = known;
    const std::pair<intptr_t, OpenFailure> byCode[] = {
        {isc_already_opened, OpenFailure::InUse},
        {isc_bad_db_format, OpenFailure::NotDatabase},
        {isc_wrong_ods, OpenFailure::WrongVersion},
        {isc_no_priv, OpenFailure::NoWriteAccess},
        {isc_login, OpenFailure::Login},
        {isc_network_error, OpenFailure::NoServer},
    };
    for (const auto& [code, cause] : byCode)
        if (codes.count(code)) return cause;
    switch (osError) {
    case ENOENT:
        return OpenFailure::Missing;
    case EACCES:
    case EPERM:
        return OpenFailure::NoAccess;
    case EROFS:
        return OpenFailure::NoWriteAccess;
    case EISDIR:
        return OpenFailure::NotDatabase;
    }
    // An input-output failure the system did not explain: the engine read less, or other, than a
    // database holds.
    if (codes.count(isc_io_error) && osError == 0) return OpenFailure::Damaged;
    return OpenFailure::Other;
}

// Puts the handlers of the signals the embedded engine takes back in place when it goes.
class KeepEndSignals {
public:
    KeepEndSignals() {
        for (size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], nullptr, &FSaved[i]);
    }
    ~KeepEndSignals() {
        for (size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], &FSaved[i], nullptr);
    }
    KeepEndSignals(const KeepEndSignals&) = delete;
    KeepEndSignals& operator=(const KeepEndSignals&) = delete;

private:
    static constexpr int Signals[] = {SIGINT, SIGTERM};
    struct sigaction FSaved[std::size(Signals)];
};

} // namespace

bool IsRemoteDatabase(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    return name.find(':') != std::string::npos;
}

void Attachment::Open(const std::string& path, const std::string& user, const std::string& password,
                      const std::string& charset, const std::string& role) {
    Close();
    const KeepEndSignals keepSignals;
    const bool remote = IsRemoteDatabase(path);
    if (remote && WaitsAbandoned())
        throw OpenError("The program is ending: no server is waited for", {isc_network_error},
                        OpenFailure::NoAnswer);
    // The client counts the wait for a server's first answer in whole seconds.
    const std::chrono::seconds connectTimeout = std::max(
        std::chrono::seconds(1), std::chrono::duration_cast<std::chrono::seconds>(AnswerLimit()));
    std::chrono::steady_clock::time_point started;
    IUtil* util = Master()->getUtilInterface();
    Status status;
    IXpbBuilder* dpb = nullptr;
    IProvider* provider = nullptr;
    try {
        dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        if (!user.empty()) dpb->insertString(&status, isc_dpb_user_name, user.c_str());
        if (!password.empty()) dpb->insertString(&status, isc_dpb_password, password.c_str());
        dpb->insertString(&status, isc_dpb_lc_ctype, charset.c_str());
        if (!role.empty()) dpb->insertString(&status, isc_dpb_sql_role_name, role.c_str());
        // Left to choose, the client tries the remote provider first, which refuses a plain path
        // by raising an exception inside the client on every open.
        if (!remote)
            dpb->insertString(&status, isc_dpb_config, "Providers = Engine12");
        else
            dpb->insertInt(&status, isc_dpb_connect_timeout, int(connectTimeout.count()));
        provider = Master()->getDispatcher();
        started = std::chrono::steady_clock::now();
        FHandle = provider->attachDatabase(&status, path.c_str(), dpb->getBufferLength(&status),
                                           dpb->getBuffer(&status));
    } catch (const FbException& e) {
        if (provider) provider->release();
        if (dpb) dpb->dispose();
        const ISC_STATUS* errors = e.getStatus()->getErrors();
        // The client tells a server that never answered its first request as a refusal; only
        // the time it waited sets the two apart.
        const std::vector<intptr_t> codes = StatusCodes(errors);
        const bool timedOut =
            remote && std::find(codes.begin(), codes.end(), isc_connect_reject) != codes.end() &&
            std::chrono::steady_clock::now() - started >=
                connectTimeout - std::chrono::milliseconds(500);
        throw OpenError(StatusText(e.getStatus()), codes,
                        timedOut ? OpenFailure::NoAnswer : CauseOf(errors));
    }
    FRemote = remote;
    provider->release();
    dpb->dispose();
    FPath = path;
    FUser = user;
    FPassword = password;
    FCharset = charset;
    FRole = role;
}

void Attachment::OpenLike(const Attachment& other) {
    TakeSettingsOf(other);
    Reopen();
}

void Attachment::TakeSettingsOf(const Attachment& other) {
    FPath = other.FPath;
    FUser = other.FUser;
    FPassword = other.FPassword;
    FCharset = other.FCharset;
    FRole = other.FRole;
    FStoredCharset = other.FStoredCharset;
}

void Attachment::Reopen() {
    // Open takes its settings over only once it succeeded: given its own, it keeps them.
    Open(FPath, FUser, FPassword, FCharset, FRole);
}

void Attachment::Close() {
    if (!FHandle)
        return;
    if (!FTransactions.empty()) throw Error("Database has an active transaction");
    FConnectionId = -1;
    FOldestActiveAtOpen = -1;
    // Statements belong to the connection: free them while it is still there.
    for (Query* q : FQueries) {
        q->ReleaseCursor();
        q->DropStatement();
    }
    FreeKeptStatements();
    Call(this, [&](ThrowStatusWrapper* st) {
        try {
            FHandle->detach(st);
        } catch (...) {
            FHandle->release();
            FHandle = nullptr;
            throw;
        }
        FHandle = nullptr;
        return 0;
    });
}

void Attachment::Ping() {
    IAttachment* att = Handle();
    Call(this, [&](ThrowStatusWrapper* st) {
        att->ping(st);
        return 0;
    });
}

IAttachment* Attachment::Handle() const {
    // The engine's own code for a connection that is not there: a dropped connection reads as
    // lost, whoever asks.
    if (!FHandle)
        throw Error("Database is not connected", {isc_bad_db_handle});
    return FHandle;
}

std::unique_ptr<PreparedStatement> Attachment::TakeStatement(const std::string& text,
                                                             ITransaction* transaction) {
    for (auto it = FKept.rbegin(); it != FKept.rend(); ++it) {
        if ((*it)->Text == text) {
            std::unique_ptr<PreparedStatement> kept = std::move(*it);
            FKept.erase(std::next(it).base());
            return kept;
        }
    }
    IAttachment* att = Handle();
    auto prepared = std::make_unique<PreparedStatement>();
    prepared->Text = text;
    Call(this, [&](ThrowStatusWrapper* st) {
        prepared->Statement = att->prepare(st, transaction, 0, text.c_str(), SQL_DIALECT_V6,
                                           IStatement::PREPARE_PREFETCH_METADATA);
        prepared->Type = prepared->Statement->getType(st);
        prepared->Ddl = prepared->Type == isc_info_sql_stmt_ddl;
        IMessageMetadata* in = prepared->Statement->getInputMetadata(st);
        prepared->In = in;
        for (unsigned i = 0; i < in->getCount(st); ++i)
            prepared->Declared.emplace_back(in->getType(st, i) & ~1u, in->getLength(st, i));
        IMessageMetadata* out = prepared->Statement->getOutputMetadata(st);
        prepared->Out = out;
        const unsigned count = out->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            prepared->FieldNames.push_back(Upper(out->getAlias(st, i)));
            prepared->Columns.push_back({out->getType(st, i) & ~1u, out->getOffset(st, i),
                                         out->getNullOffset(st, i), out->getLength(st, i),
                                         out->getScale(st, i)});
        }
        prepared->OutBuffer.assign(out->getMessageLength(st), 0);
        return 0;
    });
    return prepared;
}

void Attachment::KeepStatement(std::unique_ptr<PreparedStatement> statement) {
    if (!statement || statement->Failed || statement->Ddl)
        return;
    FKept.push_back(std::move(statement));
    if (FKept.size() > KeptStatements)
        FKept.pop_front();
}

void Attachment::FreeKeptStatements() { FKept.clear(); }

// ---- Transaction ----

Transaction::~Transaction() {
    CloseCursors();
    if (FHandle) {
        try {
            Rollback();
        } catch (const Error&) {
            if (FHandle)
                FHandle->release();
            Ended();
        }
    }
    for (Query* q : FQueries)
        q->FTransaction = nullptr;
}

void Transaction::StartTransaction() {
    if (FHandle)
        throw Error("Transaction is already active");
    if (!FDatabase)
        throw Error("Transaction has no database");
    IAttachment* att = FDatabase->Handle();
    FHandle = Call(FDatabase, [&](ThrowStatusWrapper* st) {
        IXpbBuilder* tpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::TPB,
                                                                      nullptr, 0);
        try {
            static const std::map<std::string, int> tags = {
                {"read_committed", isc_tpb_read_committed},
                {"rec_version", isc_tpb_rec_version},
                {"no_rec_version", isc_tpb_no_rec_version},
                {"nowait", isc_tpb_nowait},
                {"wait", isc_tpb_wait},
                {"read", isc_tpb_read},
                {"write", isc_tpb_write},
                {"concurrency", isc_tpb_concurrency},
                {"consistency", isc_tpb_consistency},
            };
            for (const std::string& p : FParams) {
                // "lock_timeout=N": waits at most N seconds for a row another transaction holds.
                if (p.rfind("lock_timeout=", 0) == 0) {
                    tpb->insertTag(st, isc_tpb_wait);
                    tpb->insertInt(st, isc_tpb_lock_timeout, std::stoi(p.substr(13)));
                    continue;
                }
                const auto tag = tags.find(p);
                if (tag == tags.end())
                    throw Error("Unknown transaction parameter: " + p);
                tpb->insertTag(st, unsigned(tag->second));
            }
            ITransaction* tra =
                att->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
            tpb->dispose();
            return tra;
        } catch (...) {
            tpb->dispose();
            throw;
        }
    });
    FActiveOn = FDatabase;
    FActiveOn->FTransactions.insert(this);
}

void Transaction::Ended() {
    FHandle = nullptr;
    if (FActiveOn) FActiveOn->FTransactions.erase(this);
    FActiveOn = nullptr;
}

void Transaction::CloseCursors() {
    for (Query* q : FQueries)
        q->ReleaseCursor();
}

int64_t Transaction::OldestSnapshot() {
    if (!FHandle) throw Error("Transaction is not active");
    const unsigned char items[] = {isc_info_tra_oldest_snapshot, isc_info_end};
    unsigned char answer[32] = {};
    Call(FActiveOn, [&](ThrowStatusWrapper* st) {
        FHandle->getInfo(st, sizeof items, items, sizeof answer, answer);
        return 0;
    });
    // The item, a two-byte length, then the number, least significant byte first.
    if (answer[0] != isc_info_tra_oldest_snapshot) throw Error("The engine did not tell");
    const unsigned length = unsigned(answer[1]) | unsigned(answer[2]) << 8;
    if (length == 0 || length > 8) throw Error("The engine did not tell");
    int64_t number = 0;
    for (unsigned i = 0; i < length; ++i)
        number |= int64_t(answer[3 + i]) << (8 * i);
    return number;
}

std::vector<std::string> Transaction::SelectRow(const std::string& sql, unsigned columns) {
    if (!FHandle) throw Error("Transaction is not active");
    // The embedded engine raises and catches exceptions of its own inside such a run, which the
    // exception log would take for the program's; a local file costs no round trips anyway.
    if (!FActiveOn->IsRemote()) {
        Query query(FActiveOn, this);
        query.SetSQL(sql);
        query.Open();
        std::vector<std::string> row;
        for (unsigned i = 0; i < columns; ++i)
            row.push_back(query.Field(query.FieldName(int(i))).AsString());
        query.Close();
        return row;
    }
    // Room for a number or a name of the system tables.
    constexpr unsigned Room = 64;
    return Call(FActiveOn, [&](ThrowStatusWrapper* st) {
        IMetadataBuilder* builder = Master()->getMetadataBuilder(st, columns);
        IMessageMetadata* out = nullptr;
        try {
            for (unsigned i = 0; i < columns; ++i) {
                builder->setType(st, i, SQL_VARYING | 1);
                builder->setLength(st, i, Room);
                builder->setCharSet(st, i, 0);
            }
            out = builder->getMetadata(st);
            builder->release();
            builder = nullptr;
            std::vector<unsigned char> buffer(out->getMessageLength(st), 0);
            FActiveOn->Handle()->execute(st, FHandle, 0, sql.c_str(), SQL_DIALECT_V6, nullptr,
                                         nullptr, out, buffer.data());
            std::vector<std::string> row;
            for (unsigned i = 0; i < columns; ++i) {
                short null = 0;
                std::memcpy(&null, buffer.data() + out->getNullOffset(st, i), sizeof null);
                uint16_t length = 0;
                const unsigned char* field = buffer.data() + out->getOffset(st, i);
                std::memcpy(&length, field, sizeof length);
                row.emplace_back(null ? std::string()
                                      : std::string(reinterpret_cast<const char*>(field + 2),
                                                    std::min<unsigned>(length, Room)));
            }
            out->release();
            return row;
        } catch (...) {
            if (builder) builder->release();
            if (out) out->release();
            throw;
        }
    });
}

void Transaction::Commit() {
    if (!FHandle)
        throw Error("Transaction is not active");
    CloseCursors();
    Call(FActiveOn, [&](ThrowStatusWrapper* st) {
        FHandle->commit(st);
        Ended();
        return 0;
    });
}

void Transaction::Rollback() {
    if (!FHandle)
        throw Error("Transaction is not active");
    CloseCursors();
    Call(FActiveOn, [&](ThrowStatusWrapper* st) {
        FHandle->rollback(st);
        Ended();
        return 0;
    });
}

ITransaction* Transaction::Handle() const {
    if (!FHandle)
        throw Error("Transaction is not active");
    return FHandle;
}

bool Error::Has(intptr_t code) const {
    return std::find(FCodes.begin(), FCodes.end(), code) != FCodes.end();
}

// ---- Values ----

int FieldValue::AsInteger() const {
    if (const auto* i = std::get_if<int64_t>(&FValue))
        return int(*i);
    if (const auto* s = std::get_if<std::string>(&FValue)) {
        try {
            size_t used = 0;
            const int v = std::stoi(*s, &used);
            if (used == s->size())
                return v;
        } catch (const std::exception&) {
        }
        throw Error("'" + *s + "' is not a valid integer value of field " + FName);
    }
    return 0;
}

std::string FieldValue::AsString() const {
    if (const auto* i = std::get_if<int64_t>(&FValue))
        return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&FValue))
        return *s;
    return {};
}

void ParamRef::AsInteger(int value) { FQuery->FParamValues[FName] = int64_t(value); }
void ParamRef::AsString(const std::string& value) { FQuery->FParamValues[FName] = value; }
void ParamRef::Clear() { FQuery->FParamValues[FName] = std::monostate{}; }

// ---- Query ----

Query::Query(Attachment* database, Transaction* transaction)
    : FDatabase(database), FTransaction(transaction) {
    if (FTransaction)
        FTransaction->FQueries.insert(this);
    if (FDatabase)
        FDatabase->FQueries.insert(this);
}

Query::~Query() {
    ReleaseCursor();
    ReleaseStatement();
    if (FTransaction)
        FTransaction->FQueries.erase(this);
    if (FDatabase)
        FDatabase->FQueries.erase(this);
}

void Query::SetSQL(const std::string& sql) {
    Close();
    ReleaseStatement();
    FRewritten = RewriteNamedParams(sql, FParamNames);
    FParamValues.clear();
}

ParamRef Query::Param(const std::string& name) {
    const std::string key = Upper(name);
    if (std::find(FParamNames.begin(), FParamNames.end(), key) == FParamNames.end())
        throw Error("Parameter " + name + " not found");
    return ParamRef(this, key);
}

template <class F> auto Query::RunStatement(F&& f) {
    try {
        return Call(FDatabase, std::forward<F>(f));
    } catch (...) {
        if (FStatement)
            FStatement->Failed = true;
        throw;
    }
}

void Query::ReleaseCursor() {
    if (!FCursor)
        return;
    try {
        Status status;
        FCursor->close(&status);
    } catch (const FbException&) {
        // The cursor went with its transaction; only our reference is left. Whether the
        // statement still counts it as open is not known, so the statement is not reused.
        FCursor->release();
        if (FStatement)
            FStatement->Failed = true;
    }
    FCursor = nullptr;
    FEof = true;
}

void Query::ReleaseStatement() {
    if (!FStatement)
        return;
    if (FDatabase)
        FDatabase->KeepStatement(std::move(FStatement));
    FStatement.reset();
}

void Query::DropStatement() { FStatement.reset(); }

void Query::Prepare() {
    if (!FTransaction)
        throw Error("Query has no transaction");
    if (!FDatabase)
        throw Error("Query has no database");
    if (FStatement)
        return;
    FStatement = FDatabase->TakeStatement(FRewritten, FTransaction->Handle());
}

IMessageMetadata* Query::BuildInput(std::vector<unsigned char>& buffer) {
    ITransaction* tra = FTransaction->Handle();
    IAttachment* att = FDatabase->Handle();
    PreparedStatement& p = *FStatement;
    return Call(FDatabase, [&](ThrowStatusWrapper* st) -> IMessageMetadata* {
        IMessageMetadata* declared = p.In;
        const unsigned count = unsigned(p.Declared.size());
        if (count == 0)
            return nullptr;
        // Describe each parameter by the value we hold, so that the engine converts it to the
        // column's type; long text going to a BLOB is written as a BLOB of its own.
        enum Kind { Declared, Integer, Text };
        std::vector<const Value*> values(count, nullptr);
        std::vector<std::pair<int, size_t>> shape(count, {Declared, 0});
        for (unsigned i = 0; i < count; ++i) {
            const auto found = FParamValues.find(i < FParamNames.size() ? FParamNames[i] : "");
            const Value* v = found == FParamValues.end() ? nullptr : &found->second;
            values[i] = v;
            if (v && std::holds_alternative<int64_t>(*v))
                shape[i] = {Integer, sizeof(int64_t)};
            else if (v && std::holds_alternative<std::string>(*v) &&
                     (p.Declared[i].first != SQL_BLOB ||
                      std::get<std::string>(*v).size() <= InlineBlobTextLength)) {
                const size_t length = std::get<std::string>(*v).size();
                // The length goes into the message as 16 bits: longer text would arrive cut.
                if (length > MaxTextParamLength)
                    throw Error("Text of " + std::to_string(length) +
                                " bytes is too long for parameter " + FParamNames[i]);
                // Room for what the parameter declares, or for the text in steps that double,
                // so that runs with texts of other lengths mostly keep the description.
                size_t room = std::max<size_t>(p.Declared[i].second, 1);
                while (room < length)
                    room *= 2;
                shape[i] = {Text, std::min(room, MaxTextParamLength)};
            }
        }
        if (!p.Input || shape != p.InputShape) {
            IMetadataBuilder* builder = declared->getBuilder(st);
            try {
                for (unsigned i = 0; i < count; ++i) {
                    const unsigned declaredType = p.Declared[i].first;
                    unsigned type = declaredType;
                    if (shape[i].first == Integer) {
                        type = SQL_INT64;
                        builder->setLength(st, i, sizeof(int64_t));
                        builder->setScale(st, i, 0);
                    } else if (shape[i].first == Text) {
                        // Text for a number is converted from plain bytes; for a BLOB it keeps
                        // the BLOB's character set.
                        if (declaredType == SQL_BLOB)
                            builder->setCharSet(st, i, declared->getCharSet(st, i));
                        else if (declaredType != SQL_TEXT && declaredType != SQL_VARYING)
                            builder->setCharSet(st, i, 0);
                        type = SQL_VARYING;
                        builder->setLength(st, i, unsigned(shape[i].second));
                    }
                    builder->setType(st, i, type | 1); // nullable: every parameter may be NULL
                }
                IMessageMetadata* built = builder->getMetadata(st);
                builder->release();
                if (p.Input)
                    p.Input->release();
                p.Input = built;
                p.InputShape = std::move(shape);
                p.InputColumns.clear();
                for (unsigned i = 0; i < count; ++i)
                    p.InputColumns.push_back({built->getType(st, i) & ~1u, built->getOffset(st, i),
                                              built->getNullOffset(st, i), 0, 0});
                p.InputLength = built->getMessageLength(st);
            } catch (...) {
                builder->release();
                throw;
            }
        }
        buffer.assign(p.InputLength, 0);
        for (unsigned i = 0; i < count; ++i) {
            const PreparedStatement::Column& column = p.InputColumns[i];
            unsigned char* data = buffer.data() + column.Offset;
            short* null = reinterpret_cast<short*>(buffer.data() + column.NullOffset);
            const Value* v = values[i];
            if (!v || std::holds_alternative<std::monostate>(*v)) {
                *null = -1;
                continue;
            }
            *null = 0;
            const unsigned type = column.Type;
            if (const auto* iv = std::get_if<int64_t>(v)) {
                std::memcpy(data, iv, sizeof(int64_t));
            } else if (type == SQL_BLOB) {
                const auto& s = std::get<std::string>(*v);
                ISC_QUAD id{};
                IBlob* blob = att->createBlob(st, tra, &id, 0, nullptr);
                try {
                    for (size_t at = 0; at < s.size(); at += 65535) {
                        const size_t part = std::min<size_t>(65535, s.size() - at);
                        blob->putSegment(st, unsigned(part), s.data() + at);
                    }
                    blob->close(st);
                } catch (...) {
                    blob->release();
                    throw;
                }
                std::memcpy(data, &id, sizeof(id));
            } else {
                const auto& s = std::get<std::string>(*v);
                const uint16_t len = uint16_t(s.size());
                std::memcpy(data, &len, sizeof(len));
                std::memcpy(data + sizeof(len), s.data(), s.size());
            }
        }
        return p.Input;
    });
}

bool Query::ReturnsRows() {
    Prepare();
    return FStatement->Type == isc_info_sql_stmt_select ||
           FStatement->Type == isc_info_sql_stmt_select_for_upd;
}

void Query::Open() {
    Close();
    if (!FTransaction)
        throw Error("Query has no transaction");
    Prepare();
    std::vector<unsigned char> input;
    IMessageMetadata* inMeta = BuildInput(input);
    ITransaction* tra = FTransaction->Handle();
    RunStatement([&](ThrowStatusWrapper* st) {
        FCursor = FStatement->Statement->openCursor(
            st, tra, inMeta, inMeta ? input.data() : nullptr, FStatement->Out, 0);
        return 0;
    });
    FEof = false;
    Next();
}

void Query::Next() {
    if (!FCursor || FEof)
        return;
    const int result = RunStatement([&](ThrowStatusWrapper* st) {
        return FCursor->fetchNext(st, FStatement->OutBuffer.data());
    });
    if (result == IStatus::RESULT_NO_DATA) {
        FEof = true;
        FRow.clear();
        return;
    }
    FetchRow();
}

void Query::FetchRow() {
    ITransaction* tra = FTransaction->Handle();
    IAttachment* att = FDatabase->Handle();
    const PreparedStatement& p = *FStatement;
    const unsigned char* buffer = p.OutBuffer.data();
    if (FRow.size() != p.Columns.size()) {
        FRow.assign(p.Columns.size(), FieldValue());
        for (size_t i = 0; i < FRow.size(); ++i)
            FRow[i].FName = p.FieldNames[i];
    }
    for (size_t i = 0; i < p.Columns.size(); ++i) {
        const PreparedStatement::Column& column = p.Columns[i];
        Value& value = FRow[i].FValue;
        if (*reinterpret_cast<const short*>(buffer + column.NullOffset)) {
            value = std::monostate{};
            continue;
        }
        const unsigned char* data = buffer + column.Offset;
        if (column.Scale != 0 &&
            (column.Type == SQL_SHORT || column.Type == SQL_LONG || column.Type == SQL_INT64))
            throw Error("Unsupported scaled field " + p.FieldNames[i]);
        switch (column.Type) {
        case SQL_SHORT: {
            int16_t v;
            std::memcpy(&v, data, sizeof(v));
            value = int64_t(v);
            break;
        }
        case SQL_LONG: {
            int32_t v;
            std::memcpy(&v, data, sizeof(v));
            value = int64_t(v);
            break;
        }
        case SQL_INT64: {
            int64_t v;
            std::memcpy(&v, data, sizeof(v));
            value = v;
            break;
        }
        case SQL_TEXT:
            SetText(value, reinterpret_cast<const char*>(data), column.Length);
            break;
        case SQL_VARYING: {
            uint16_t len;
            std::memcpy(&len, data, sizeof(len));
            SetText(value, reinterpret_cast<const char*>(data + sizeof(len)), len);
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof(id));
            value = ReadBlob(FDatabase, att, tra, id);
            break;
        }
        default:
            throw Error("Unsupported type of field " + p.FieldNames[i]);
        }
    }
}

void Query::ExecSQL() {
    Close();
    if (!FTransaction)
        throw Error("Query has no transaction");
    Prepare();
    std::vector<unsigned char> input;
    IMessageMetadata* inMeta = BuildInput(input);
    ITransaction* tra = FTransaction->Handle();
    // A change of the structure would find the objects it changes held by the kept statements
    // that use them, and they would go on with the old structure.
    if (FStatement->Ddl)
        FDatabase->FreeKeptStatements();
    RunStatement([&](ThrowStatusWrapper* st) {
        PreparedStatement& p = *FStatement;
        const bool hasOutput = !p.FieldNames.empty();
        p.Statement->execute(st, tra, inMeta, inMeta ? input.data() : nullptr,
                             hasOutput ? p.Out : nullptr,
                             hasOutput ? p.OutBuffer.data() : nullptr);
        return 0;
    });
    // What the statement returned (RETURNING, an EXECUTE BLOCK's values) reads as the row.
    if (!FStatement->FieldNames.empty()) FetchRow();
}

void Query::Close() {
    ReleaseCursor();
    FRow.clear();
}

const FieldValue& Query::Field(const std::string& name) const {
    const std::string key = Upper(name);
    static const std::vector<std::string> none;
    const std::vector<std::string>& names = FStatement ? FStatement->FieldNames : none;
    const auto at = std::find(names.begin(), names.end(), key);
    if (at == names.end())
        throw Error("Field " + name + " not found");
    if (FRow.empty())
        throw Error("No current row for field " + name);
    return FRow[size_t(at - names.begin())];
}

bool Query::HasField(const std::string& name) const {
    if (!FStatement)
        return false;
    const std::vector<std::string>& names = FStatement->FieldNames;
    return std::find(names.begin(), names.end(), Upper(name)) != names.end();
}

int Query::FieldCount() const { return FStatement ? int(FStatement->FieldNames.size()) : 0; }

const std::string& Query::FieldName(int index) const {
    if (!FStatement)
        throw Error("Query has no statement");
    return FStatement->FieldNames.at(size_t(index));
}

} // namespace fb
