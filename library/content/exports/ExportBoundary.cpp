// The log line of an exception stopped at the library's edge, and the
// caller's tag names as the tags hold them.
#include "content/exports/ExportBoundary.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "Qor/Tarvik/files/File.h"

#include "host/Text.h"

#include <exception>
#include <string>

namespace dapplex {

std::optional<host::FileIdentity> identityOfFileAt(const char* path, Qor::File* keep)
{
    if (!path)
        return std::nullopt;
    Qor::File own;
    Qor::File& file = keep ? *keep : own;
    if (file.Open(path, Qor::File::ReadStored).Succeeded())
        return host::identityOf(file.Name());
    return host::identityOf(path);
}

Qor::PString callerTagName(const char* name)
{
    const std::string lowered = host::asciiLowered(callerText(name));
    return Qor::PString(lowered.data(), unsigned(lowered.size()));
}

void logSwallowedException(const char* function) noexcept
{
    try {
        Qor::LogClient* log = Qor::Log::GetClient("Export");
        if (!log || !log->Accepts(Qor::LogClient::LevelErr))
            return;
        const char* name = function ? function : "";
        log->messageLevel = Qor::LogClient::LevelErr;
        try {
            throw;
        } catch (const std::exception& caught) {
            log->OutputString("%s stopped by an exception: %s", name, caught.what());
        } catch (const Qor::Exception& caught) {
            log->OutputString("%s stopped by an exception: %s (%s exception)", name, caught.Reason(), caught.Class());
        } catch (...) {
            log->OutputString("%s stopped by an exception of unknown type", name);
        }
    } catch (...) {
        // The log itself failed; the caller answers as it would without it.
    }
}

} // namespace dapplex
