// Shared set-up of the fuzz targets (tools/fuzz.sh): the support library's
// loggers without the log file and the console, assertions that carry on, so
// that an input costs only its own reading.  Each target includes it once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "misc/displayer.h"
#include "misc/log.h"
#include "misc/mem_displayer.h"

namespace QXFUZZ {

inline void quietSupportLibrary() {
  setenv("QELT_IGNORE_ASSERT", "1", 1);
  QXMISC::setupDebug(nullptr, false);
  QXMISC::CLogger* loggers[] = {QXMISC::ErrorLog, QXMISC::WarningLog, QXMISC::InfoLog, QXMISC::DebugLog,
                                QXMISC::AssertLog};
  for (QXMISC::CLogger* l : loggers) {
    l->detachDisplayer(static_cast<QXMISC::IDisplayer*>(QXMISC::DefaultStdDisplayer));
    l->detachDisplayer(static_cast<QXMISC::IDisplayer*>(QXMISC::DefaultMemDisplayer));
  }
}

}  // namespace QXFUZZ

#define QX_FUZZ_QUIET_INIT                                            \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                \
    QXFUZZ::quietSupportLibrary();                                    \
    return 0;                                                         \
  }
