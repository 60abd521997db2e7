#pragma once

#include <QtTest>

// QSKIP with its message alone, which a pedantic clang refuses (the macro's variadic part is
// left empty): the test is reported as skipped and ends here.
#define VORLIX_SKIP(message)                       \
    do {                                           \
        QTest::qSkip(message, __FILE__, __LINE__); \
        return;                                    \
    } while (false)
