// The version numbers come from the build (app/CMakeLists.txt) as definitions of this file
// alone, so a new build number recompiles one file.

#include "core/System.h"

#ifndef QV_VERSION_MAJOR
#error \
    "QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_RELEASE and QV_VERSION_BUILD come from the build"
#endif

namespace Main {

TFileVersion BuiltVersion() {
  return TFileVersion{QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_RELEASE, QV_VERSION_BUILD};
}

}  // namespace Main
