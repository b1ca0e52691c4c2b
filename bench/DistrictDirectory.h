#pragma once
// A district's directory for the benchmarks of scale: `records` records, one in twenty a folder,
// 500 folders at the top level (every folder at the top level when there are no more), each
// further folder inside an earlier one and each entry in a folder drawn at random, with the
// wording of SearchDirectory.h. The same at every run.
#include <string>

constexpr int DistrictTopFolders = 500;

// The database file of that directory. It is written once, in large transactions straight
// through the embedded engine, into the build folder's bench-data/, and kept there for the
// following runs.
std::string DistrictDirectory(int records);
