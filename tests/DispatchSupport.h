#pragma once
// What the manifest, transfer-file and dispatch tests share: a shipping log
// in a scratch folder (LogFixture.h) and the build's account of a failure.

#include "LogFixture.h"
#include "TestSupport.h"
#include "dispatch/FileBuild.h"
#include <string>

namespace nv::test {

// The build's own account of a failure, for a failed expectation.
inline std::string why(const dispatch::BuildResult &r)
{
    return r.error ? r.error->description().toStdString() : std::string("(no error)");
}

} // namespace nv::test
