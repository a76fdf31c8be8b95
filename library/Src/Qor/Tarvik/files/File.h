// Qor::File with its nested types: Time and Entry (FileEntry.h), Path
// (FilePath.h), Find (FileFind.h) and FolderScope (FileFolderScope.h). The
// class itself is in FileClass.h.
#pragma once

#include "Qor/Tarvik/files/FileClass.h"
#include "Qor/Tarvik/files/FileEntry.h"
#include "Qor/Tarvik/files/FileFind.h"
#include "Qor/Tarvik/files/FileFolderScope.h"
#include "Qor/Tarvik/files/FilePath.h"
