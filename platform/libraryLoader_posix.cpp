#include "platform/libraryLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef VELDRA_PRIVATE_LIBDIR_FROM_BIN
#define VELDRA_PRIVATE_LIBDIR_FROM_BIN "../lib/veldra"
#endif

namespace libraryLoader {

namespace {
QString lastFailure;

void noteFailure() {
    const char* reason = dlerror();
    lastFailure = reason ? QString::fromLocal8Bit(reason) : QString();
}
} // namespace

QString fileName(const QString& moduleName) {
    return QLatin1String("lib") + moduleName + QLatin1String(".so");
}

QStringList candidatePaths(const QString& moduleName) {
    const QString file = fileName(moduleName);
    QStringList paths;
    if (QCoreApplication::instance()) {
        const QDir own(QCoreApplication::applicationDirPath());
        paths << own.filePath(file);
        paths << QDir::cleanPath(
            own.filePath(QStringLiteral(VELDRA_PRIVATE_LIBDIR_FROM_BIN) + QLatin1Char('/') + file));
    }
    // A bare name: dlopen then follows LD_LIBRARY_PATH, the run path and the
    // system folders, never the working directory.
    paths << file;
    return paths;
}

Handle load(const QString& moduleName) {
    const QStringList paths = candidatePaths(moduleName);
    for (const QString& path : paths)
        if (QFileInfo(path).isAbsolute() && QFileInfo::exists(path))
            return loadFile(path);
    return loadFile(paths.last());
}

Handle loadFile(const QString& path) {
    dlerror();
    Handle library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        noteFailure();
    return library;
}

void* symbol(Handle library, const char* exportName) {
    if (!library)
        return nullptr;
    dlerror();
    void* address = dlsym(library, exportName);
    if (!address)
        noteFailure();
    return address;
}

bool release(Handle library) {
    if (!library)
        return false;
    dlerror();
    if (dlclose(library) == 0)
        return true;
    noteFailure();
    return false;
}

QString lastError() {
    return lastFailure;
}

std::optional<int> callExport(const QString& moduleName, const char* exportName) {
    Handle library = load(moduleName);
    if (!library)
        return std::nullopt;
    using Entry = int (*)();
    auto entry = reinterpret_cast<Entry>(symbol(library, exportName));
    if (!entry) {
        release(library);
        return std::nullopt;
    }
    // An exception escaping the export is left to the caller with the module
    // still loaded: its type information may live in that module.
    const int result = entry();
    release(library);
    return result;
}

} // namespace libraryLoader
