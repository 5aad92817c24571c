#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Run-time loading of the program's own native libraries by bare module name
// ("capture" -> "libcapture.so"), as the program ships them next to itself.
namespace libraryLoader {

using Handle = void*;

// The platform's file name of a module.
QString fileName(const QString& moduleName);

// Where load() looks, in order: the program's own folder, the installed
// layout's private library folder, then the bare file name, which hands the
// search to the system's loader. Only the first of the paths that exists is
// tried; the bare name is used when none exists.
QStringList candidatePaths(const QString& moduleName);

// Loads by module name along candidatePaths(). nullptr on any failure.
Handle load(const QString& moduleName);
// Loads one file by path (or bare file name). nullptr on any failure.
Handle loadFile(const QString& path);
// nullptr when the export is missing or the handle is null.
void* symbol(Handle library, const char* exportName);
// Releases one load; false when the system refuses.
bool release(Handle library);
// The system's reason for the last failure, for diagnostics only.
QString lastError();

// Loads the module, calls its export `int exportName()`, releases the module.
// nullopt when the module or the export is missing; a module whose export is
// missing is released again.
std::optional<int> callExport(const QString& moduleName, const char* exportName);

} // namespace libraryLoader
