#include "uDBDirectoryExchange.h"

#include "uDBDirectoryTree.h"

#include "codec/Codec.h"
#include "core/Assertion.h"
#include "uKvCSV.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

const char* const StoppedUtf8 = "Отменено.";

} // namespace

std::string DirectoryStoppedMessage() {
    return std::string(StoppedUtf8);
}

namespace {

constexpr char ExchangeDelimiter = '\t';
constexpr char ExchangeQuote = '"';

std::string ExchangeLine(const TDirectory& record, int level) {
    std::string line(size_t(level), '\t');
    line += CSVQuote(record.Title, ExchangeDelimiter, ExchangeQuote);
    line += '\t';
    line += std::to_string(record.OrderPosition);
    line += '\t';
    line += std::to_string(record.Flags);
    line += '\t';
    line += record.IsFolder ? "1" : "0";
    line += '\t';
    line += CSVQuote(record.Description, ExchangeDelimiter, ExchangeQuote);
    return line;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal integer with an optional sign; 0 when the field is anything else.
int ExchangeInteger(const std::string& field) {
    size_t i = field.empty() || (field[0] != '+' && field[0] != '-') ? 0 : 1;
    if (i == field.size()) return 0;
    long long value = 0;
    for (size_t j = i; j < field.size(); ++j) {
        if (!IsDigit(field[j])) return 0;
        value = value * 10 + (field[j] - '0');
        if (value > 2147483648LL) return 0;
    }
    if (field[0] == '-') value = -value;
    if (value > 2147483647LL) return 0;
    return int(value);
}

bool SameLetters(const std::string& field, const char* word) {
    size_t i = 0;
    for (; word[i]; ++i)
        if (i >= field.size() || std::tolower(static_cast<unsigned char>(field[i])) != word[i])
            return false;
    return i == field.size();
}

// A number (sign, digits, fraction, exponent) is true unless it is zero; otherwise the words
// True and False in any letter case; anything else is false.
bool ExchangeBoolean(const std::string& field) {
    size_t i = 0;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    bool digits = false;
    bool nonZero = false;
    for (; i < field.size() && IsDigit(field[i]); ++i)
        digits = true, nonZero = nonZero || field[i] != '0';
    if (i < field.size() && field[i] == '.')
        for (++i; i < field.size() && IsDigit(field[i]); ++i)
            digits = true, nonZero = nonZero || field[i] != '0';
    bool number = digits;
    if (number && i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
        number = i < field.size() && IsDigit(field[i]);
        while (i < field.size() && IsDigit(field[i]))
            ++i;
    }
    if (number && i == field.size()) return nonZero;
    return SameLetters(field, "true");
}

} // namespace

bool IsDirectoryExchangeText(const std::vector<std::string>& lines) {
    return lines.size() >= 2 && lines[0] == DirectoryExchangeHeader;
}

std::string DirectoryExchangeBytes(const std::string& text) {
    std::string bytes;
    if (codec::ToWin1251(text, bytes)) return bytes;
    return Utf8ByteOrderMark + text;
}

std::string DirectoryExchangeFromBytes(std::string_view bytes) {
    if (bytes.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark)
        return std::string(bytes.substr(Utf8ByteOrderMark.size()));
    if (!codec::IsAscii(bytes) && codec::IsValidUtf8(bytes)) return std::string(bytes);
    return codec::FromWin1251(bytes);
}

bool IsDirectoryExchangeStart(std::string_view text) {
    if (text.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark)
        text.remove_prefix(Utf8ByteOrderMark.size());
    const std::string_view header = DirectoryExchangeHeader;
    if (text.substr(0, header.size()) != header) return false;
    size_t end = header.size();
    if (end >= text.size() || (text[end] != '\r' && text[end] != '\n')) return false;
    // CR LF ends a line as one break; anything after the break is a second line.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    return end + 1 < text.size();
}

// ---- Export ----

TDBResult TDBDirectoryExportCmd::Run(const TDirectory& directory, int level,
                                     std::vector<std::string>& lines, fb::Transaction* transaction,
                                     const TDirectoryProgress& progress, std::stop_token stop) {
    TDBDirectoryExportCmd cmd(transaction);
    cmd.FDirectory = &directory;
    cmd.FLevel = level;
    cmd.FLines = &lines;
    cmd.FProgress = progress;
    cmd.FStop = std::move(stop);
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryExportCmd::Execute() {
    return Guard([&] {
        TDirectory top = *FDirectory;
        bool found = false;
        if (TDBResult read = TDBDirectoryReadCmd::Run(top, found, FTransaction); !read)
            return Fail(read.Failure);
        if (!found) return Refuse("Запись не найдена в базе данных.");
        // The way back of a folder list stands for the folder's content, not for a record.
        if (FDirectory->Title == ParentEntryTitle && top.Title != ParentEntryTitle)
            top = *FDirectory;

        // The whole section is read first, then written depth first from memory: one query
        // instead of one per record, and no call nesting as deep as the data.
        std::vector<TDirectory> rows;
        if (!TDirectoryTree(*FTransaction)
                 .Walk(
                     top.Id, true,
                     [&](const fb::Query& row) { FillRecord(rows.emplace_back(), row); }, FStop))
            return Refuse(StoppedUtf8);
        std::unordered_map<int, std::vector<const TDirectory*>> children;
        for (const TDirectory& record : rows)
            children[record.ParentId].push_back(&record);
        // Each folder's records by order position as stored, folders and entries mixed (the
        // window shows folders first; the text keeps what is stored).
        for (auto& [parent, list] : children)
            std::sort(list.begin(), list.end(), [](const TDirectory* a, const TDirectory* b) {
                return a->OrderPosition != b->OrderPosition ? a->OrderPosition < b->OrderPosition
                                                            : a->Id < b->Id;
            });

        std::vector<std::string> lines;
        std::set<int> written;
        // Records still to write with their levels, the next one on top.
        std::vector<std::pair<const TDirectory*, int>> pending = {{&top, FLevel}};
        while (!pending.empty()) {
            if (FStop.stop_requested()) return Refuse(StoppedUtf8);
            const auto [record, level] = pending.back();
            pending.pop_back();
            if (!written.insert(record->Id).second) continue;
            lines.push_back(ExchangeLine(*record, level));
            if (FProgress && lines.size() % size_t(DirectoryProgressStep) == 0)
                FProgress(int(lines.size()));
            const auto found = children.find(record->Id);
            if (found != children.end())
                for (auto child = found->second.rbegin(); child != found->second.rend(); ++child)
                    pending.emplace_back(*child, level + 1);
        }
        FLines->insert(FLines->end(), std::make_move_iterator(lines.begin()),
                       std::make_move_iterator(lines.end()));
        return Commit();
    });
}

// ---- Import ----

// A record read from the text, before it is stored.
struct TDBDirectoryImportCmd::TLineRecord {
    std::unique_ptr<TDirectory> Record;
    int Line = 0;
    // Index of the record that receives it; -1 for the receiving folder.
    int Parent = -1;
};

TDBResult TDBDirectoryImportCmd::Run(const std::vector<std::string>& lines, int parentId,
                                     fb::Transaction* transaction, std::string* errorText,
                                     int* recordCount, const TDirectoryProgress& progress,
                                     std::vector<int>* madeIds, std::stop_token stop,
                                     TImportPlacement placement, TDirectorySearchChange* written) {
    TDBDirectoryImportCmd cmd(transaction);
    TDirectorySearchChange rows;
    if (written) cmd.FWritten = &rows;
    cmd.FLines = &lines;
    cmd.FParentId = parentId;
    cmd.FPlacement = placement;
    cmd.FProgress = progress;
    cmd.FStop = std::move(stop);
    const bool result = cmd.Execute();
    if (errorText) *errorText = result ? std::string() : cmd.FErrorText;
    if (recordCount) *recordCount = result ? cmd.FRecordCount : 0;
    if (madeIds) *madeIds = result ? std::move(cmd.FMadeIds) : std::vector<int>();
    if (written) *written = result ? std::move(rows) : TDirectorySearchChange();
    return cmd.Result(result);
}

bool TDBDirectoryImportCmd::Execute() {
    return Guard([&] {
        try {
            return Import();
        } catch (const EAssertionFailed&) {
            // The reader met a quoted field that never closes.
            FErrorText = std::string("Строка ") + std::to_string(FLine) +
                         std::string(": поле в кавычках не закрыто.");
            throw;
        } catch (...) {
            if (FErrorText.empty()) FErrorText = std::string("Ошибка при записи в базу данных.");
            throw;
        }
    });
}

bool TDBDirectoryImportCmd::Refuse(int line, const char* reasonUtf8) {
    return Refuse(line, std::string(reasonUtf8));
}

bool TDBDirectoryImportCmd::Refuse(int line, const std::string& reason) {
    FErrorText = std::string("Строка ") + std::to_string(line) + ": " + reason;
    // A failed step below has left the engine's own reason; keep that one.
    if (FFailure.Text.empty()) return Fail(Refusal(FErrorText));
    return Fail();
}

bool TDBDirectoryImportCmd::Stopped() {
    FErrorText = DirectoryStoppedMessage();
    return Fail(Refusal(FErrorText));
}

int TDBDirectoryImportCmd::DrawIds(int count) {
    // All in one draw, in the import's own transaction: a draw in a transaction of its own
    // waits for the generator page to reach the disk every time, and a draw is never given
    // back either way.
    try {
        SetSQL("SELECT GEN_ID(GEN_DIRECTORY_ID, CAST(:count AS INTEGER)) AS id FROM "
               "rdb$database");
        Param("COUNT").AsInteger(count);
        Exec();
        const long long last = std::stoll(Field("ID").AsString());
        const long long first = last - count + 1;
        return first > 0 && last <= 2147483647LL ? int(first) : -1;
    } catch (const std::exception& error) {
        FFailure = FailureOf(error);
        return -1;
    }
}

std::unique_ptr<TDirectory> TDBDirectoryImportCmd::ReadRecord(int& index, int& level) {
    const std::string& first = (*FLines)[size_t(index)];
    level = 0;
    while (size_t(level) < first.size() && first[size_t(level)] == '\t')
        ++level;
    FLine = index + 1;
    TKvCSV reader;
    std::string text;
    index = reader.TakeLine(*FLines, index, ExchangeDelimiter, text);
    std::vector<std::string> fields;
    CSVUtils.Split(text, fields, ExchangeDelimiter);
    if (fields.empty()) return nullptr;
    auto record = std::make_unique<TDirectory>();
    record->Title = fields[0];
    if (fields.size() >= 2) record->OrderPosition = ExchangeInteger(fields[1]);
    if (fields.size() >= 3) record->Flags = ExchangeInteger(fields[2]);
    if (fields.size() >= 4) record->IsFolder = ExchangeBoolean(fields[3]);
    if (fields.size() >= 5) record->Description = fields[4];
    return record;
}

bool TDBDirectoryImportCmd::Import() {
    if (!IsDirectoryExchangeText(*FLines)) return Commit();
    // The whole text is read and checked before anything is stored.
    std::vector<TLineRecord> records;
    int previousLevel = 0;
    int blankLine = 0;
    for (int next = 1; next < int(FLines->size());) {
        if (FStop.stop_requested()) return Stopped();
        int level = 0;
        std::unique_ptr<TDirectory> record = ReadRecord(next, level);
        if (!record) {
            // Harmless at the end; before a record it would part the text silently.
            if (!blankLine) blankLine = FLine;
            continue;
        }
        if (blankLine) return Refuse(blankLine, "пустая строка между записями.");
        if (level > DirectoryExchangeMaxLevel)
            return Refuse(FLine, "уровень вложенности записи больше 100.");
        if (records.empty())
            Parents[size_t(level)] = -1;
        else if (level > previousLevel) {
            // A deeper line goes into the record before it, which is a folder then (no window
            // reaches the records of an entry); any other takes the parent last set for its own
            // level.
            Parents[size_t(level)] = int(records.size()) - 1;
            records.back().Record->IsFolder = true;
        }
        if (!Parents[size_t(level)])
            return Refuse(FLine, "уровень вложенности записи не соответствует предыдущим "
                                 "строкам: нет раздела, в который её поместить.");
        if (codec::CharCount(record->Title) > size_t(DirectoryTitleLength))
            return Refuse(FLine, DirectoryTitleTooLongMessage());
        records.push_back({std::move(record), FLine, *Parents[size_t(level)]});
        previousLevel = level;
    }
    if (records.empty()) return Commit();
    // The folder shown may have gone, or have become an entry, since the window read it.
    if (!TDirectoryTree(*FTransaction).HoldLiveFolder(FParentId)) {
        FErrorText = std::string("Папка, в которую импортируется раздел, удалена или "
                                 "больше не папка.");
        return Fail(Refusal(FErrorText));
    }

    const int firstId = DrawIds(int(records.size()));
    if (firstId <= 0)
        return Refuse(records.front().Line, "не удалось получить номер для новой записи.");
    // Insert only: a row already stored under a drawn Id fails the import, never is
    // overwritten. One statement for all the records.
    SetSQL(DirectoryInsertSQL);
    for (size_t i = 0; i < records.size(); ++i) {
        if (FStop.stop_requested()) return Stopped();
        TDirectory& record = *records[i].Record;
        record.Id = firstId + int(i);
        record.ParentId =
            records[i].Parent < 0 ? FParentId : records[size_t(records[i].Parent)].Record->Id;
        try {
            SetRecordParams(*FQuery, record);
            Exec();
        } catch (const fb::Error& error) {
            FFailure = FailureOf(error);
            return Refuse(records[i].Line, "не удалось сохранить запись в базе данных.");
        }
        FMadeIds.push_back(record.Id);
        ++FRecordCount;
        if (FProgress && FRecordCount % DirectoryProgressStep == 0) FProgress(FRecordCount);
        // Stored: only its Id and kind are wanted from here on.
        if (FWritten) FWritten->Rows.push_back(std::move(record));
        record.Title.clear();
        record.Description.clear();
    }
    if (FPlacement == TImportPlacement::LastOfKind) Place(records);
    // The last moment a stop takes everything back.
    if (FStop.stop_requested()) return Stopped();
    return Commit();
}

void TDBDirectoryImportCmd::Place(const std::vector<TLineRecord>& records) {
    // The section's own records go last of their kind in the receiving folder, as moved records
    // do, whatever positions their lines carry: those may be taken there already.
    TDirectoryTree tree(*FTransaction);
    std::unordered_set<int> made;
    for (const TLineRecord& line : records)
        if (line.Parent < 0) made.insert(line.Record->Id);
    std::vector<TSibling> rows;
    for (const TSibling& row : tree.Children(FParentId))
        if (!made.contains(row.Id)) rows.push_back(row);
    for (const TLineRecord& line : records)
        if (line.Parent < 0) {
            const bool isFolder = line.Record->IsFolder;
            // A position above every other: a new record is no neighbour the bin's notes
            // remember.
            rows.insert(rows.begin() + std::ptrdiff_t(KindEnd(rows, isFolder)),
                        {line.Record->Id, isFolder, INT_MAX});
        }
    tree.Renumber(FParentId, rows);
}

// ---- Texts of the window's exchange commands ----

std::string ExchangeExportedMessage(const std::string& title) {
    return std::string("Раздел \"") + title +
           std::string("\" экспортирован.\r\nТеперь Вы можете импортировать этот раздел в "
                       "справочник\r\n\"ТАЛВЕР-ГЕМ: Конструктор рабочих программ\".");
}

std::string ExchangeNoDataMessage() {
    return std::string("Нет данных для импорта! Для импорта записей в справочник "
                       "необходимо\r\nих сначала экспортировать из другого справочника.");
}

std::string ExchangeImportConfirmMessage() {
    return std::string("Сейчас будет произведен импорт записей в справочник.\r\nДанная "
                       "операция может занять около минуты времени.");
}

std::string ExchangeImportedMessage(int folderId, const std::string& folderTitle, int recordCount) {
    const std::string prefix = folderId > 0 ? std::string("Импорт в раздел \"") + folderTitle + "\""
                                            : std::string("Импорт");
    const int counted = recordCount > 1 ? recordCount - 1 : 0;
    return prefix + std::string(" завершен. ") + "\r\n" + std::string("Импортировано записей: ") +
           std::to_string(counted);
}

std::string ExchangeImportFailedMessage(const std::string& reason) {
    return std::string("Импорт не выполнен, справочник не изменен.\r\n") + reason;
}
