#pragma once

// Where a test called a helper of the tests: the file and line a failure in the helper names,
// so that it points at the test and not at the helper. As a default argument,
// CallSite::here() is the caller's place; a helper that calls another hands its own on.
namespace testing {

struct CallSite {
    const char* file;
    int line;

    static CallSite here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        return {file, line};
    }
};

}  // namespace testing
