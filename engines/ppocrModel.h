#pragma once

#include "engines/ppocrNetwork.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <shared_mutex>

// The PP-OCR networks and the recogniser's characters, loaded once for the
// process. Reads hold the lock shared and run side by side (a session's runs
// are thread-safe); a load holds it alone.
namespace ppocrModel {

struct Model {
    std::shared_mutex lock;
    std::unique_ptr<ppocrNetwork::Network> detector;
    std::unique_ptr<ppocrNetwork::Network> recogniser;
    // The text-direction classifier: a line level or upside down.
    std::unique_ptr<ppocrNetwork::Network> classifier;
    QStringList keys;
    QString folder;
    QString failedFolder;
    QString failure;
};

// Never destroyed: a pool thread may still be loading while statics go away.
Model& model();

// Loads the networks from ppocrReader::modelFolder() unless they are loaded
// from there; the caller holds the lock. Throws ppocrReader::Unavailable, and
// again for the same folder without trying it twice.
void loadLocked(Model& m);

bool isLoadedLocked(const Model& m);

// The networks loaded (loading them first if need be), held shared for one
// read. Throws what loadLocked() throws.
std::shared_lock<std::shared_mutex> readyToRead(Model& m);

// Held around each detection: it needs most of a read's memory (about 200 MB
// for a full-HD screen against 35 MB to recognise its lines), so reads side by
// side recognise together but detect in turn.
std::mutex& detectionTurn();

// Once the reader is idle: one tiny run that ends by shrinking the runtime's
// arena, whose freed memory the heap then gives back to the system. For
// ppocrNetwork::releaseMemory().
void giveBack();

} // namespace ppocrModel
