#pragma once
// The directory the search benchmarks work on: 100,000 records in 5,000 folders (40 of them at
// the top level), titles and descriptions of curriculum wording, the same at every run.
#include "TestDatabase.h"
#include "uDirectory.h"

#include <random>
#include <string>
#include <vector>

constexpr int RecordCount = 100000;
constexpr int FolderCount = 5000;

std::vector<TDirectory> BenchDirectory();

// A capitalised run of `least` to `most` words of curriculum wording.
std::string Words(std::mt19937& random, int least, int most);
// The title (a few words for a folder, a sentence for an entry) and, for one record in ten, a
// description of two sentences.
void FillBenchTexts(std::mt19937& random, TDirectory& record);

// A test database holding BenchDirectory, made once per run.
TestDatabase& Database();
