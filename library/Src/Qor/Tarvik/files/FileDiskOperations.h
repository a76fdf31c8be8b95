// The disk half of Qor::File's operations on paths: the same operations with
// every path taken as a disk path, never as a substitution. The static
// members of Qor::File route a substitution path to its layers and every
// other path here; a folder layer comes here with the disk paths it builds,
// so that a folder named like a substitution cannot send it back.
#pragma once

#include "Qor/Tarvik/files/File.h"

namespace Qor::DiskOperations {

File::Result Exists(const char* path);
bool Unlink(const char* path);
bool Rename(const char* from, const char* to);
bool Md(const char* path);
bool GetStamp(File::Time& stamp, const char* path);
void SetReadonly(const char* path, bool readOnly);

} // namespace Qor::DiskOperations
