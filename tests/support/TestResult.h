#pragma once
// A command's result as a test's assertion: its failure's text is the message.
#include "uDB.h"

#include <gtest/gtest.h>

inline ::testing::AssertionResult Ok(const TDBResult& result) {
    if (result) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.Failure.Text;
}
