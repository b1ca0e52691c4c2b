#include "uDBDirectory.h"

#include "codec/Win1251.h"
#include "core/Assertion.h"
#include "uKvCSV.h"

#include <cctype>

// ---- Read ----

bool TDBDirectoryReadCmd::Run(TDirectory& directory, fb::Transaction* transaction) {
    TDBDirectoryReadCmd cmd(transaction);
    cmd.FDirectory = &directory;
    return cmd.Execute();
}

bool TDBDirectoryReadCmd::Execute() {
    return Guard([&] {
        // The Id goes in as a parameter: with one text for every record the statements are
        // prepared once per connection, not once per record (a folder reads a record each).
        SetSQL("SELECT * FROM directory d WHERE d.idd = :idd");
        Param("IDD").AsInteger(FDirectory->Id);
        if (Exec()) {
            FDirectory->Title = Field("TITLE").AsString();
            FDirectory->Description = Field("DESCRIPTION").AsString();
            FDirectory->ParentId = Field("ID_PARENT").AsInteger();
            FDirectory->OrderPosition = Field("ORDER_POSITION").AsInteger();
            FDirectory->Flags = Field("FLAGS").AsInteger();
            FDirectory->IsFolder = Field("KIND").AsInteger() == 1;
            Commit();
            SetSQL("SELECT COUNT(idd) as childs FROM directory WHERE id_parent = :id_parent");
            Param("ID_PARENT").AsInteger(FDirectory->Id);
            Exec();
            FDirectory->ChildCount = Field("CHILDS").AsInteger();
        }
        return Commit();
    });
}

// ---- Save ----

bool TDBDirectorySaveCmd::Run(TDirectory& directory, fb::Transaction* transaction) {
    TDBDirectorySaveCmd cmd(transaction);
    cmd.FDirectory = &directory;
    return cmd.Execute();
}

bool TDBDirectorySaveCmd::Execute() {
    return Guard([&] {
        // No row has an Id below 1: -1 is what a failed generator draw gives.
        if (FDirectory->Id <= 0)
            return Fail();
        if (HasRows("SELECT idd FROM directory WHERE idd=" + std::to_string(FDirectory->Id)))
            SetSQL("UPDATE directory SET id_parent = :id_parent, order_position = "
                   ":order_position, title = :title, description = :description, kind = :kind, "
                   "flags = :flags WHERE idd = :idd");
        else
            SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                   "kind, flags) VALUES (:idd, :id_parent, :order_position, :title, "
                   ":description, :kind, :flags)");
        Param("IDD").AsInteger(FDirectory->Id);
        Param("ID_PARENT").AsInteger(FDirectory->ParentId);
        Param("ORDER_POSITION").AsInteger(FDirectory->OrderPosition);
        Param("TITLE").AsString(FDirectory->Title);
        Param("DESCRIPTION").AsString(FDirectory->Description);
        Param("KIND").AsInteger(FDirectory->IsFolder ? 1 : 0);
        Param("FLAGS").AsInteger(FDirectory->Flags);
        Exec();
        return Commit();
    });
}

// ---- Chain ----

bool TDBDirectoryReadChainCmd::Run(TDirectoryList& list, int id, fb::Transaction* transaction) {
    TDBDirectoryReadChainCmd cmd(transaction);
    cmd.FList = &list;
    cmd.FId = id;
    return cmd.Execute();
}

bool TDBDirectoryReadChainCmd::Execute() {
    return Guard([&] {
        SetSQL("SELECT FIRST 1 * FROM directory d WHERE COALESCE(d.idd, 0) = " +
               std::to_string(FId));
        if (Exec()) {
            const int id = Field("IDD").AsInteger();
            // Stored data with a cycle of parent links ends the chain at the repeat.
            for (int i = 0; i < FList->Count(); ++i)
                if (FList->Items(i)->Id == id)
                    return Commit();
            auto record = std::make_unique<TDirectory>();
            record->Id = id;
            TDBDirectoryReadCmd::Run(*record, FTransaction);
            TDirectory* added = FList->Add(std::move(record));
            TDBDirectoryReadChainCmd::Run(*FList, added->ParentId);
        }
        return Commit();
    });
}

// ---- Order positions ----

bool TDBDirectoriesOrderUpdateCmd::Run(TDirectoryList& list, fb::Transaction* transaction) {
    TDBDirectoriesOrderUpdateCmd cmd(transaction);
    cmd.FList = &list;
    return cmd.Execute();
}

bool TDBDirectoriesOrderUpdateCmd::Execute() {
    return Guard([&] {
        SetSQL("UPDATE directory SET order_position = :order_position WHERE idd = :idd");
        for (int i = 0; i < FList->Count(); ++i) {
            TDirectory* record = FList->Items(i);
            if (!record->Modified)
                continue;
            Param("IDD").AsInteger(record->Id);
            Param("ORDER_POSITION").AsInteger(record->OrderPosition);
            Exec();
            record->Modified = false;
        }
        return Commit();
    });
}

// ==== Section exchange ====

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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer with an optional sign; 0 when the field is anything else.
int ExchangeInteger(const std::string& field) {
    size_t i = field.empty() || (field[0] != '+' && field[0] != '-') ? 0 : 1;
    if (i == field.size())
        return 0;
    long long value = 0;
    for (size_t j = i; j < field.size(); ++j) {
        if (!IsDigit(field[j]))
            return 0;
        value = value * 10 + (field[j] - '0');
        if (value > 2147483648LL)
            return 0;
    }
    if (field[0] == '-')
        value = -value;
    if (value > 2147483647LL)
        return 0;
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
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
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
        if (i < field.size() && (field[i] == '+' || field[i] == '-'))
            ++i;
        number = i < field.size() && IsDigit(field[i]);
        while (i < field.size() && IsDigit(field[i]))
            ++i;
    }
    if (number && i == field.size())
        return nonZero;
    return SameLetters(field, "true");
}

} // namespace

bool IsDirectoryExchangeText(const std::vector<std::string>& lines) {
    return lines.size() >= 2 && lines[0] == DirectoryExchangeHeader;
}

// ---- Export ----

bool TDBDirectoryExportCmd::Run(const TDirectory& directory, int level,
                                std::vector<std::string>& lines, fb::Transaction* transaction) {
    std::set<int> written;
    return Walk(directory, level, lines, transaction, written);
}

bool TDBDirectoryExportCmd::Walk(const TDirectory& directory, int level,
                                 std::vector<std::string>& lines, fb::Transaction* transaction,
                                 std::set<int>& written) {
    TDBDirectoryExportCmd cmd(transaction);
    cmd.FDirectory = &directory;
    cmd.FLevel = level;
    cmd.FLines = &lines;
    cmd.FWritten = &written;
    return cmd.Execute();
}

bool TDBDirectoryExportCmd::Execute() {
    return Guard([&] {
        // A null parent counts as the top level. Spelled out rather than as COALESCE(...), which
        // would scan the whole table for every record of the walk instead of using the index.
        const std::string parent = std::to_string(FDirectory->Id);
        SetSQL("SELECT d.idd FROM directory d WHERE d.id_parent = " + parent +
               (FDirectory->Id == 0 ? " OR d.id_parent IS NULL" : "") +
               " ORDER BY d.order_position");
        FLines->push_back(ExchangeLine(*FDirectory, FLevel));
        FWritten->insert(FDirectory->Id);
        for (bool row = Exec(); row; FQuery->Next(), row = !FQuery->Eof()) {
            const int id = Field("IDD").AsInteger();
            if (FWritten->count(id))
                continue;
            TDirectory child;
            child.Id = id;
            TDBDirectoryReadCmd::Run(child, FTransaction);
            // Each level walks in a transaction of its own; a failure below stops only that
            // level's walk.
            Walk(child, FLevel + 1, *FLines, nullptr, *FWritten);
        }
        return Commit();
    });
}

// ---- Import ----

bool TDBDirectoryImportCmd::Run(const std::vector<std::string>& lines, int parentId,
                                fb::Transaction* transaction, std::string* errorText,
                                int* recordCount) {
    TDBDirectoryImportCmd cmd(transaction);
    cmd.FLines = &lines;
    cmd.FParentId = parentId;
    const bool result = cmd.Execute();
    if (errorText)
        *errorText = result ? std::string() : cmd.FErrorText;
    if (recordCount)
        *recordCount = result ? cmd.FRecordCount : 0;
    return result;
}

bool TDBDirectoryImportCmd::Execute() {
    return Guard([&] {
        try {
            return Import();
        } catch (const EAssertionFailed&) {
            // The reader met a quoted field that never closes.
            FErrorText = win1251::FromUtf8("Строка ") + std::to_string(FLine) +
                         win1251::FromUtf8(": поле в кавычках не закрыто.");
            throw;
        } catch (...) {
            if (FErrorText.empty())
                FErrorText = win1251::FromUtf8("Ошибка при записи в базу данных.");
            throw;
        }
    });
}

bool TDBDirectoryImportCmd::Refuse(int line, const char* reasonUtf8) {
    FErrorText = win1251::FromUtf8("Строка ") + std::to_string(line) + ": " +
                 win1251::FromUtf8(reasonUtf8);
    return Fail();
}

int TDBDirectoryImportCmd::DrawId() {
    // Drawn in the import's own transaction: a draw in a transaction of its own waits for the
    // generator page to reach the disk every time (about a hundred times slower), and a draw is
    // never given back either way.
    try {
        SetSQL("SELECT GEN_ID(GEN_DIRECTORY_ID, 1) AS id FROM rdb$database");
        Exec();
        return Field("ID").AsInteger();
    } catch (const fb::Error&) {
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
    if (fields.empty())
        return nullptr;
    auto record = std::make_unique<TDirectory>();
    record->Id = DrawId();
    record->Title = fields[0];
    if (fields.size() >= 2)
        record->OrderPosition = ExchangeInteger(fields[1]);
    if (fields.size() >= 3)
        record->Flags = ExchangeInteger(fields[2]);
    if (fields.size() >= 4)
        record->IsFolder = ExchangeBoolean(fields[3]);
    if (fields.size() >= 5)
        record->Description = fields[4];
    return record;
}

bool TDBDirectoryImportCmd::Import() {
    if (!IsDirectoryExchangeText(*FLines))
        return Commit();
    int next = 1;
    int level = 0;
    std::unique_ptr<TDirectory> record = ReadRecord(next, level);
    int line = FLine;
    if (record && level <= DirectoryExchangeMaxLevel)
        Parents[size_t(level)] = FParentId;
    while (record) {
        if (level > DirectoryExchangeMaxLevel)
            return Refuse(line, "уровень вложенности записи больше 100.");
        if (!Parents[size_t(level)])
            return Refuse(line, "уровень вложенности записи не соответствует предыдущим "
                                "строкам: нет раздела, в который её поместить.");
        if (record->Id <= 0)
            return Refuse(line, "не удалось получить номер для новой записи.");
        record->ParentId = *Parents[size_t(level)];
        if (!TDBDirectorySaveCmd::Run(*record, FTransaction))
            return Refuse(line, "не удалось сохранить запись в базе данных.");
        ++FRecordCount;
        if (next >= int(FLines->size()))
            break;
        int nextLevel = 0;
        std::unique_ptr<TDirectory> nextRecord = ReadRecord(next, nextLevel);
        // A deeper line goes into the record before it; any other takes the parent last set
        // for its own level.
        if (nextRecord && nextLevel > level && nextLevel <= DirectoryExchangeMaxLevel)
            Parents[size_t(nextLevel)] = record->Id;
        record = std::move(nextRecord);
        level = nextLevel;
        line = FLine;
    }
    return Commit();
}

// ---- Texts of the window's exchange commands ----

std::string ExchangeExportedMessage(const std::string& title) {
    return win1251::FromUtf8("Раздел \"") + title +
           win1251::FromUtf8("\" экспортирован.\r\nТеперь Вы можете импортировать этот раздел в "
                             "справочник\r\n\"ТАЛВЕР-ГЕМ: Конструктор рабочих программ\".");
}

std::string ExchangeNoDataMessage() {
    return win1251::FromUtf8("Нет данных для импорта! Для импорта записей в справочник "
                             "необходимо\r\nих сначала экспортировать из другого справочника.");
}

std::string ExchangeImportConfirmMessage() {
    return win1251::FromUtf8("Сейчас будет произведен импорт записей в справочник.\r\nДанная "
                             "операция может занять около минуты времени.");
}

std::string ExchangeImportedMessage(int folderId, const std::string& folderTitle,
                                    int recordCount) {
    const std::string prefix =
        folderId > 0 ? win1251::FromUtf8("Импорт в раздел \"") + folderTitle + "\""
                     : win1251::FromUtf8("Импорт");
    const int counted = recordCount > 1 ? recordCount - 1 : 0;
    return prefix + win1251::FromUtf8(" завершен. ") + "\r\n" +
           win1251::FromUtf8("Импортировано записей: ") + std::to_string(counted);
}

std::string ExchangeImportFailedMessage(const std::string& reason) {
    return win1251::FromUtf8("Импорт не выполнен, справочник не изменен.\r\n") + reason;
}
