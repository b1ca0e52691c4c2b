/*
 * Replaces the directory's title and description columns by UTF8 ones. UnicodeConversionSteps
 * reads the present columns from the system tables and only plans, giving lists of statements;
 * ConvertDirectoryToUnicode runs each list in a transaction of its own. The added columns must be
 * committed before the copying statement can use them, hence the separate steps.
 */
#include "uDBDirectoryUnicode.h"

#include "uDB.h"

#include <map>

namespace {

// The new columns' names while both kinds are there.
constexpr const char* NewTitle = "TITLE_UTF8";
constexpr const char* NewDescription = "DESCRIPTION_UTF8";

// The directory table's columns by name, with their places (counted from 1, as ALTER wants
// them).
std::map<std::string, int> Columns(fb::Attachment& database) {
    std::map<std::string, int> columns;
    fb::Transaction read(&database);
    read.Params() = ReadTransactionParams();
    read.StartTransaction();
    {
        fb::Query query(&database, &read);
        // The system table pads names with spaces and counts from 0: a stored position 3 becomes
        // place 4.
        query.SetSQL("SELECT TRIM(rdb$field_name) AS name, rdb$field_position AS place FROM "
                     "rdb$relation_fields WHERE rdb$relation_name = 'DIRECTORY'");
        for (query.Open(); !query.Eof(); query.Next())
            columns[query.Field("NAME").AsString()] = query.Field("PLACE").AsInteger() + 1;
        query.Close();
    }
    read.Commit();
    return columns;
}

// Runs the statements as one unit. An error undoes them all and is passed on, so the caller never
// reaches the next step.
void RunStep(fb::Attachment& database, const std::vector<std::string>& statements) {
    fb::Transaction step(&database);
    step.Params() = WriteTransactionParams();
    step.StartTransaction();
    try {
        for (const std::string& sql : statements) {
            fb::Query query(&database, &step);
            query.SetSQL(sql);
            query.ExecSQL();
        }
        step.Commit();
    } catch (...) {
        // A failure can come from Commit as well, so the transaction is looked at before it is
        // rolled back.
        if (step.InTransaction()) step.Rollback();
        throw;
    }
}

} // namespace

std::vector<std::vector<std::string>> UnicodeConversionSteps(fb::Attachment& database) {
    const std::map<std::string, int> columns = Columns(database);
    std::vector<std::string> add;
    // A conversion stopped after its first step left the new columns: they are taken again.
    if (!columns.contains(NewTitle))
        add.push_back(std::string("ALTER TABLE directory ADD ") + NewTitle +
                      " VARCHAR(1000) CHARACTER SET UTF8");
    if (!columns.contains(NewDescription))
        add.push_back(std::string("ALTER TABLE directory ADD ") + NewDescription +
                      " BLOB SUB_TYPE TEXT CHARACTER SET UTF8");
    // Gives the old column's place, read before anything is dropped. A missing column raises the
    // error while the plan is built, before any statement has run.
    const auto place = [&](const char* name) {
        const auto found = columns.find(name);
        if (found == columns.end()) throw fb::Error(std::string("no column ") + name);
        return std::to_string(found->second);
    };
    // The order is fixed: texts are copied before their columns are dropped, and the old names
    // must be free before the new columns take them.
    std::vector<std::string> swap = {
        std::string("UPDATE directory SET ") + NewTitle + " = title, " + NewDescription +
            " = description",
        "ALTER TABLE directory DROP title, DROP description",
        std::string("ALTER TABLE directory ALTER ") + NewTitle + " TO title, ALTER " +
            NewDescription + " TO description",
        "ALTER TABLE directory ALTER title POSITION " + place("TITLE") +
            ", ALTER description POSITION " + place("DESCRIPTION"),
        // Columns added later hold Unicode too.
        "ALTER DATABASE SET DEFAULT CHARACTER SET UTF8",
    };
    std::vector<std::vector<std::string>> steps;
    // When both new columns are already there, the result holds just the second step.
    if (!add.empty()) steps.push_back(std::move(add));
    steps.push_back(std::move(swap));
    return steps;
}

void ConvertDirectoryToUnicode(fb::Attachment& database) {
    for (const std::vector<std::string>& step : UnicodeConversionSteps(database))
        RunStep(database, step);
    // Reached only once each step has committed.
    database.SetStoredCharset("UTF8");
}

std::string UnicodeConversionDoneMessage() {
    return "Справочник переведен в Юникод: теперь он хранит любые символы.\r\nКопии программы "
           "старше этой больше не смогут сохранять и читать в нем символы вне кодовой страницы "
           "Windows-1251: установите эту версию на всех компьютерах, где с ним работают.";
}
