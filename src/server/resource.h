// Resource identifiers and version information: one source for the code and
// the Windows resource script, so plain #defines only.
#pragma once

#include "vantor/version.h"

#define IDR_TYPELIB 1
#define IDS_PROJNAME 100
#define IDR_VANTOR 102

#define VANTOR_PROJNAME "Vantor"

#define VANTOR_FILEVERSION VANTOR_VERSION_MAJOR, VANTOR_VERSION_MINOR, VANTOR_VERSION_PATCH, 0
#define VANTOR_FILEVERSION_STR VANTOR_VERSION_STRING ".0"
#define VANTOR_PRODUCTVERSION VANTOR_FILEVERSION
#define VANTOR_PRODUCTVERSION_STR VANTOR_FILEVERSION_STR
#define VANTOR_FILE_DESCRIPTION "Vantor camera navigation"
#define VANTOR_INTERNAL_NAME "Vantor"
#define VANTOR_ORIGINAL_FILENAME "Vantor.dll"
#define VANTOR_PRODUCT_NAME "Vantor"

// The type library's attributes (LIBID_VANTORLib in vantor/vantor.h). Its
// version is the version of the interfaces, not of the release: it changes only
// with them (and with vantor.idl and Vantor.rgs).
#define VANTOR_TYPELIB_NAME "VANTORLib"
#define VANTOR_TYPELIB_HELPSTRING "Vantor 1.0 Type Library"
#define VANTOR_TYPELIB_MAJOR 1
#define VANTOR_TYPELIB_MINOR 0
