#pragma once
// A folder of many records at the top level of a benchmark's database: one record in fifty is
// a folder, every record has a title of ordinary length and a short description, in English or
// in Russian.
#include "InsertRecords.h"

#include <string>
#include <vector>

// The program's text from UTF-8 source text.
inline std::string BenchText(const char* utf8) {
    return utf8;
}

// The Id of the folder, which holds `size` records numbered in its title.
inline int AddBigFolder(TestDatabase& db, int size, bool cyrillic = false) {
    std::vector<TDirectory> records(size_t(size) + 1);
    records[0].Id = 1;
    records[0].Title = "Folder";
    records[0].IsFolder = true;
    for (int i = 0; i < size; ++i) {
        TDirectory& r = records[size_t(i) + 1];
        r.Id = i + 2;
        r.ParentId = 1;
        r.OrderPosition = i * 100;
        r.Title = cyrillic ? BenchText("Запись номер ") : "Record number ";
        r.Title += std::to_string(i);
        r.Title += cyrillic ? BenchText(" большой папки, формулировка обычной длины")
                            : " of the big folder, a wording of ordinary length";
        r.Description = cyrillic ? BenchText("Описание записи") : "Description of the record";
        r.IsFolder = i % 50 == 0;
    }
    InsertRecords(db, records);
    return 1;
}
