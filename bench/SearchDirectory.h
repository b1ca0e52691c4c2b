#pragma once
// The directory the search benchmarks work on: 100,000 records in 5,000 folders (40 of them at
// the top level), titles and descriptions of curriculum wording, the same at every run.
#include "TestDatabase.h"
#include "uDirectory.h"

#include <vector>

constexpr int RecordCount = 100000;
constexpr int FolderCount = 5000;

std::vector<TDirectory> BenchDirectory();

// A test database holding BenchDirectory, made once per run.
TestDatabase& Database();
