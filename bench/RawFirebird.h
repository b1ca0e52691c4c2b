#pragma once
// The baseline of the storage benchmarks: the same work done straight on Firebird's object
// interface, as a careful client would write it, sharing no code with the program. Statements
// are prepared once, described once, and rows are read from the fetched buffer by the offsets
// the description gives.
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace raw {

using namespace Firebird;

// One row of the directory table (child count where the query gives one).
struct Row {
    int Id = 0;
    int ParentId = 0;
    int OrderPosition = 0;
    int Kind = 0;
    int Flags = 0;
    int64_t ChildCount = 0;
    std::string Title;
    std::string Description;
};

inline IMaster* Master() {
    return fb_get_master_interface();
}

class Connection {
public:
    // The embedded file by path; on a server (a "host/port:path" address) as the user given,
    // with the role.
    explicit Connection(const std::string& path, const std::string& user = {},
                        const std::string& password = {}, const std::string& role = {})
        : FStatus(Master()->getStatus()), FWrapper(FStatus) {
        IXpbBuilder* dpb =
            Master()->getUtilInterface()->getXpbBuilder(&FWrapper, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&FWrapper, isc_dpb_lc_ctype, "UTF8");
        if (!user.empty()) dpb->insertString(&FWrapper, isc_dpb_user_name, user.c_str());
        if (!password.empty()) dpb->insertString(&FWrapper, isc_dpb_password, password.c_str());
        if (!role.empty()) dpb->insertString(&FWrapper, isc_dpb_sql_role_name, role.c_str());
        IProvider* provider = Master()->getDispatcher();
        FAttachment = provider->attachDatabase(
            &FWrapper, path.c_str(), dpb->getBufferLength(&FWrapper), dpb->getBuffer(&FWrapper));
        provider->release();
        dpb->dispose();
    }
    ~Connection() {
        FAttachment->detach(&FWrapper);
        FStatus->dispose();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ThrowStatusWrapper* St() { return &FWrapper; }
    IAttachment* Att() { return FAttachment; }

    ITransaction* Start(bool readOnly) {
        const unsigned char read[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                      isc_tpb_nowait, isc_tpb_read};
        const unsigned char write[] = {isc_tpb_version3, isc_tpb_read_committed,
                                       isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_write};
        return readOnly ? FAttachment->startTransaction(St(), sizeof(read), read)
                        : FAttachment->startTransaction(St(), sizeof(write), write);
    }

    std::string ReadBlob(ITransaction* tra, ISC_QUAD* id) {
        IBlob* blob = FAttachment->openBlob(St(), tra, id, 0, nullptr);
        std::string text;
        char chunk[16384];
        unsigned got = 0;
        for (;;) {
            const int r = blob->getSegment(St(), sizeof(chunk), chunk, &got);
            if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
            text.append(chunk, got);
        }
        blob->close(St());
        return text;
    }

    ISC_QUAD WriteBlob(ITransaction* tra, const std::string& text) {
        ISC_QUAD id{};
        IBlob* blob = FAttachment->createBlob(St(), tra, &id, 0, nullptr);
        for (size_t at = 0; at < text.size(); at += 65535) {
            const size_t part = std::min<size_t>(65535, text.size() - at);
            blob->putSegment(St(), unsigned(part), text.data() + at);
        }
        blob->close(St());
        return id;
    }

private:
    IStatus* FStatus;
    ThrowStatusWrapper FWrapper;
    IAttachment* FAttachment = nullptr;
};

// The rows of the folder given as the parameter, every column and the child count of each, in
// the order of their positions.
inline const char* const FolderSQL =
    "SELECT d.idd, d.id_parent, d.order_position, d.title, d.description, d.kind, d.flags, "
    "(SELECT COUNT(*) FROM directory c WHERE c.id_parent = d.idd) AS childs FROM directory d "
    "WHERE d.id_parent = ? ORDER BY d.order_position";

// A SELECT whose parameters are all integers, its columns named like the table's (CHILDS for
// the child count); every row is appended to `rows`.
class Select {
public:
    Select(Connection& db, ITransaction* tra, const std::string& sql) : FDb(db) {
        FStatement = db.Att()->prepare(db.St(), tra, 0, sql.c_str(), SQL_DIALECT_V6,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        FIn = FStatement->getInputMetadata(db.St());
        FOut = FStatement->getOutputMetadata(db.St());
        FInBuffer.assign(FIn->getMessageLength(db.St()), 0);
        FOutBuffer.assign(FOut->getMessageLength(db.St()), 0);
        for (unsigned i = 0; i < FOut->getCount(db.St()); ++i) {
            const std::string name = FOut->getAlias(db.St(), i);
            int Row::*target = name == "IDD"              ? &Row::Id
                               : name == "ID_PARENT"      ? &Row::ParentId
                               : name == "ORDER_POSITION" ? &Row::OrderPosition
                               : name == "KIND"           ? &Row::Kind
                               : name == "FLAGS"          ? &Row::Flags
                                                          : nullptr;
            FColumns.push_back({target, FOut->getType(db.St(), i) & ~1u,
                                FOut->getOffset(db.St(), i), FOut->getNullOffset(db.St(), i)});
        }
    }
    ~Select() {
        FIn->release();
        FOut->release();
        FStatement->free(FDb.St());
    }

    size_t Run(ITransaction* tra, const std::vector<int>& params, std::vector<Row>& rows) {
        for (unsigned i = 0; i < params.size(); ++i) {
            std::memcpy(FInBuffer.data() + FIn->getOffset(FDb.St(), i), &params[i], sizeof(int));
            std::memset(FInBuffer.data() + FIn->getNullOffset(FDb.St(), i), 0, sizeof(short));
        }
        IResultSet* cursor = FStatement->openCursor(FDb.St(), tra, FIn, FInBuffer.data(), FOut, 0);
        size_t count = 0;
        unsigned char* buffer = FOutBuffer.data();
        while (cursor->fetchNext(FDb.St(), buffer) == IStatus::RESULT_OK) {
            Row& row = rows.emplace_back();
            for (const Column& c : FColumns) {
                if (*reinterpret_cast<short*>(buffer + c.NullOffset)) continue;
                unsigned char* data = buffer + c.Offset;
                if (c.Type == SQL_BLOB) {
                    row.Description = FDb.ReadBlob(tra, reinterpret_cast<ISC_QUAD*>(data));
                } else if (c.Type == SQL_VARYING) {
                    uint16_t length;
                    std::memcpy(&length, data, sizeof(length));
                    row.Title.assign(reinterpret_cast<char*>(data) + 2, length);
                } else if (c.Type == SQL_INT64) {
                    std::memcpy(&row.ChildCount, data, sizeof(int64_t));
                } else if (c.Type == SQL_LONG) {
                    int value;
                    std::memcpy(&value, data, sizeof(value));
                    if (c.Target)
                        row.*c.Target = value;
                    else
                        row.ChildCount = value;
                }
            }
            ++count;
        }
        cursor->close(FDb.St());
        return count;
    }

private:
    struct Column {
        // The integer field of the row that takes the column (member of Row), or none for the
        // child count.
        int Row::*Target;
        unsigned Type;
        unsigned Offset;
        unsigned NullOffset;
    };
    Connection& FDb;
    IStatement* FStatement = nullptr;
    IMessageMetadata* FIn = nullptr;
    IMessageMetadata* FOut = nullptr;
    std::vector<unsigned char> FInBuffer;
    std::vector<unsigned char> FOutBuffer;
    std::vector<Column> FColumns;
};

// Stores the rows (their Ids and parents as given) with one prepared INSERT, one run per row,
// in the transaction given.
inline void Insert(Connection& db, ITransaction* tra, const std::vector<Row>& rows) {
    IStatement* statement = db.Att()->prepare(
        db.St(), tra, 0,
        "INSERT INTO directory (idd, id_parent, order_position, title, description, kind, flags) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        SQL_DIALECT_V6, 0);
    IMessageMetadata* in = statement->getInputMetadata(db.St());
    std::vector<unsigned char> buffer(in->getMessageLength(db.St()), 0);
    unsigned offsets[7];
    for (unsigned i = 0; i < 7; ++i)
        offsets[i] = in->getOffset(db.St(), i);
    for (const Row& row : rows) {
        const int ints[] = {row.Id, row.ParentId, row.OrderPosition, 0, 0, row.Kind, row.Flags};
        for (const unsigned i : {0u, 1u, 2u, 5u, 6u})
            std::memcpy(buffer.data() + offsets[i], &ints[i], sizeof(int));
        const uint16_t length = uint16_t(row.Title.size());
        std::memcpy(buffer.data() + offsets[3], &length, sizeof(length));
        std::memcpy(buffer.data() + offsets[3] + 2, row.Title.data(), length);
        const ISC_QUAD blob = db.WriteBlob(tra, row.Description);
        std::memcpy(buffer.data() + offsets[4], &blob, sizeof(blob));
        statement->execute(db.St(), tra, in, buffer.data(), nullptr, nullptr);
    }
    in->release();
    statement->free(db.St());
}

// Runs the SELECT with its one integer parameter for every iteration of the benchmark, in one
// read-only transaction on a connection of its own; each run must give `expected` rows.
inline void BenchSelect(benchmark::State& state, const std::string& path, const std::string& sql,
                        int param, size_t expected) {
    Connection db(path);
    ITransaction* tra = db.Start(true);
    {
        Select select(db, tra, sql);
        for (auto _ : state) {
            std::vector<Row> rows;
            if (select.Run(tra, {param}, rows) != expected)
                state.SkipWithError("wrong record count");
        }
    }
    tra->commit(db.St());
    state.SetItemsProcessed(state.iterations() * int64_t(expected));
}

} // namespace raw
