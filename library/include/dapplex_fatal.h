// Fatal-error family: how the library shows the report of a fault or of a
// failed assertion. The sink may be set from any thread; a report already
// being shown keeps the sink it began with.
#pragma once

#include "DapplexExport.h"

// Shows one report and answers 0 (Continue), 1 (Terminate) or -1 (the report
// could not be shown). `caption` is "Fatal Error"; `report` holds the
// report's lines, each ended by "\n". Both live only during the call.
typedef int (*DapplexFatalErrorSink)(const char* caption, const char* report);

// Sets the sink of every later report; null goes back to standard error and
// the log.
DAPPLEX_API void SetFatalErrorSink(DapplexFatalErrorSink sink);
