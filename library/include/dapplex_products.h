// Product registry family: programs of the family register their
// installations under a group of the machine registry so that other tools
// find them. One record is open at a time; the setters and getters work on
// it and do nothing (or leave the caller's buffer as it is) when none is.
//
// Threads: each call is whole when several threads call at once, but the
// open record and the last query are the process's one: use the family from
// one thread at a time, or one that opens a record sees another's choice.
#pragma once

#include "DapplexExport.h"

#include <stdbool.h>

// Registers the running program under `group` with `productClass` (once per
// class and program file), opens its record and stores the program's folder
// as its install path. True when the record is written and open; false,
// with no record open, when it could not be written.
DAPPLEX_API bool VNL_AddThisProduct(const char* group, const char* productClass);

// Values of the open record; true when the value was written. False when
// no record is open, its key is gone, or the registry could not be written:
// among them a value that would make the registry's file larger than its
// reader takes (64 MiB), which is refused and leaves the file as it was.
DAPPLEX_API bool VNL_SetBuildNumber(int build);
DAPPLEX_API bool VNL_SetProductName(const char* name);
DAPPLEX_API bool VNL_SetVersionNumber(const char* version);
DAPPLEX_API bool VNL_SetProductLanguage(const char* language);

// Lists the program files of the group's records of `productClass` (ignoring
// case; every record when it is empty) and gives their number.
DAPPLEX_API int VNL_QueryProducts(const char* group, const char* productClass);

// Opens the record of the index-th file of the last query; any other index
// closes the open record.
DAPPLEX_API void VNL_OpenIndexedProduct(int index);

// Texts of the open record, copied into the caller's 512-character buffer.
DAPPLEX_API void VNL_GetProductInstallPath(char* out);
DAPPLEX_API void VNL_GetProductName(char* out);
DAPPLEX_API void VNL_GetProductLanguage(char* out);
DAPPLEX_API int VNL_GetBuildNumber(void);

DAPPLEX_API void VNL_CloseProduct(void);

// True when a record is open and its program file can be read.
DAPPLEX_API bool VNL_ValidateProduct(void);

// Deletes the open record and closes it; false when none is open or the
// deletion fails.
DAPPLEX_API bool VNL_DeleteProduct(void);

// Forgets the last query and closes the open record.
DAPPLEX_API void VNL_Shutdown(void);
