#pragma once

#include "identifiers/engine.h"
#include "identifiers/language.h"

#include <QString>

// Test tables name engines and languages as the user sees them; the code
// takes their identifiers. An unknown name fails the test (bad_optional_access).
namespace testSupport {

inline ids::Language languageNamed(const QString& name) {
    return ids::languageFromName(name).value();
}

inline ids::Engine engineNamed(const QString& name) {
    return ids::engineFromName(name).value();
}

} // namespace testSupport
