#include "ui/failureBoxes.h"

#include "desktop/errorBox.h"

void FailureBoxes::report(Kind kind, const QString& caption, const QString& text) {
    // Causes carry services' own words: shown without controls, keys masked.
    if (kind == Kind::error)
        showErrorBox(shownCause(caption), shownCause(text));
    else
        showWarningBox(m_owner.data(), shownCause(caption), shownCause(text));
}
