// Qor::File with its nested types: Time and Entry (FileEntry.h), Path
// (FilePath.h), Find (FileFind.h) and FolderScope (FileFolderScope.h). The
// class itself is in FileClass.h.
#pragma once

#include "Qor/Tarvik/FileClass.h"
#include "Qor/Tarvik/FileEntry.h"
#include "Qor/Tarvik/FilePath.h"
#include "Qor/Tarvik/FileFind.h"
#include "Qor/Tarvik/FileFolderScope.h"
