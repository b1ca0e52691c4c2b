/*
 * Generates the records of the search benchmarks in memory and stores them once in a shared test
 * database. BenchDirectory numbers the records, picks their parents and has FillBenchTexts add the
 * wording, which Words puts together from the vocabulary. One generator is passed by reference
 * through these calls, so each draw affects the records that follow.
 */
#include "SearchDirectory.h"

#include "InsertRecords.h"
#include "codec/Codec.h"

#include <QString>
#include <random>

namespace {

constexpr int TopFolderCount = 40;

// Wording of the kind the directory keeps (curriculum documents). Titles of entries run to about
// the length of the deployment's demo content; one record in ten has a description.
const char* const Vocabulary[] = {
    "формирование",
    "развитие",
    "учащихся",
    "знаний",
    "умений",
    "навыков",
    "способностей",
    "познавательных",
    "интересов",
    "творческих",
    "основных",
    "понятий",
    "курса",
    "темы",
    "раздела",
    "урок",
    "контроль",
    "работа",
    "самостоятельной",
    "практических",
    "задач",
    "решение",
    "уравнений",
    "анализ",
    "сравнение",
    "обобщение",
    "выводы",
    "литературой",
    "учебником",
    "проектной",
    "деятельности",
    "ответственного",
    "отношения",
    "к",
    "учению",
    "и",
    "в",
    "на",
    "с",
    "по",
    "для",
    "о",
    "мире",
    "природе",
    "обществе",
    "человеке",
    "языка",
    "математики",
    "истории",
    "физики",
    "химии",
    "биологии",
    "географии",
    "литературы",
    "информатики",
    "Ёмкость",
    "ёлочка",
    "подготовка",
    "сообщений",
    "презентаций",
    "тестирование",
    "итоговый",
    "текущий",
    "тематический",
    "зачёт",
    "опрос",
    "домашнего",
    "задания",
    "лабораторных",
    "работ",
    "систематизация",
    "закрепление",
    "изучение",
    "нового",
    "материала",
    "коммуникативной",
    "компетентности",
    "целостного",
    "мировоззрения",
    "науки",
    "современному",
    "уровню",
    "планируемые",
    "результаты",
    "личностные",
    "метапредметные",
    "предметные",
    "цели",
    "задачи",
    "методы",
    "формы",
    "организации",
    "учебных",
    "занятий",
    "часов",
    "неделю",
    "программа",
    "стандарта",
    "образования",
    "общего",
    "ИКТ",
    "ФГОС",
    "web-квест",
    "e-learning",
    "(углублённый)",
};

} // namespace

// `least` must be 1 or more, since the first character is written to. With 5 and 9 the remainder
// is 0 to 4, which gives 5 to 9 words.
std::string Words(std::mt19937& random, int least, int most) {
    const int n = least + int(random() % unsigned(most - least + 1));
    QString text;
    for (int i = 0; i < n; ++i) {
        if (i) text += ' ';
        text += QString::fromUtf8(Vocabulary[random() % std::size(Vocabulary)]);
    }
    // A Cyrillic letter is one QChar here but two bytes in UTF-8, so the case is changed before
    // the conversion.
    text[0] = text[0].toUpper();
    return codec::FromQt(text);
}

// IsFolder must be set before the call: it decides the length of the title.
void FillBenchTexts(std::mt19937& random, TDirectory& record) {
    record.Title = record.IsFolder ? Words(random, 1, 3) : Words(random, 5, 9) + ".";
    // Write in DistrictDirectory.cpp passes the same record for every row; without this, a row
    // that draws no description would keep an earlier one.
    record.Description.clear();
    if (random() % 10 == 0)
        record.Description = Words(random, 6, 12) + ".\r\n" + Words(random, 2, 6) + ".";
}

std::vector<TDirectory> BenchDirectory() {
    std::mt19937 random(5000);
    std::vector<TDirectory> records;
    records.reserve(RecordCount);
    for (int id = 1; id <= RecordCount; ++id) {
        TDirectory r;
        r.Id = id;
        r.IsFolder = id <= FolderCount;
        // Records 1 to 40 keep the ParentId of a new TDirectory. Folder 41 draws from 1 to 40,
        // always a smaller Id, so folders form no cycle; from record 5,001 on the range stays 1 to
        // 5,000.
        if (id > TopFolderCount)
            r.ParentId = 1 + int(random() % unsigned(std::min(id - 1, FolderCount)));
        r.OrderPosition = id * 100;
        FillBenchTexts(random, r);
        records.push_back(std::move(r));
    }
    return records;
}

// The first call inserts all the records, so make it before the timed loop.
TestDatabase& Database() {
    static TestDatabase* db = [] {
        auto* d = new TestDatabase;
        InsertRecords(*d, BenchDirectory());
        return d;
    }();
    return *db;
}
