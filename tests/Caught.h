#pragma once
// The error a call raises, to check its number and text; number 0 when the
// call raised none.

#include "common/Error.h"

#include <functional>

namespace nv::test {

inline Error caught(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e;
    }
    return Error(0, QStringLiteral("(no error)"));
}

} // namespace nv::test
