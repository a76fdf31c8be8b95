// Visibility of the kernel's classes. The library is built with every symbol
// hidden; a class marked QOR_API is exported whole (its members, virtual
// table and type information), so that the tests, the plug-ins and the
// engine programs linked to the library reach it.
#pragma once

#define QOR_API __attribute__((visibility("default")))
