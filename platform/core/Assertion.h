#pragma once
// Conditions the program treats as programming errors are raised as assertion failures: the
// message followed by the source place, as the run time reports assertions.
#include <stdexcept>
#include <string>

class EAssertionFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseAssertion(const std::string& message, const char* file, int line);

#define KV_ASSERTION_FAILED(message) RaiseAssertion((message), __FILE__, __LINE__)
