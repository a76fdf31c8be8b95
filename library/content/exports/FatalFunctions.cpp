// The fatal-error family of exported functions.
#include "dapplex_fatal.h"

#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"

void SetFatalErrorSink(DapplexFatalErrorSink sink)
{
    Qor::ExceptionHandler::SetReportSink(sink);
}
