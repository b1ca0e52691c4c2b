#pragma once
// Many records written into a test database at once, with the Ids they carry.
#include "TestDatabase.h"
#include "uDirectory.h"

#include <vector>

// One transaction for all; an empty description is stored as NULL, as records made without one
// are. The generator is moved past the highest Id.
void InsertRecords(TestDatabase& db, const std::vector<TDirectory>& records);
