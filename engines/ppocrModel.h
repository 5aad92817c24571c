#pragma once

#include "engines/ppocrNetwork.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// The PP-OCR networks and the recogniser's characters, loaded once for the
// process; every use holds the lock.
namespace ppocrModel {

struct Model {
    std::mutex lock;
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

} // namespace ppocrModel
