#include "ui/failureBoxes.h"

#include "platform/errorBox.h"

void FailureBoxes::report(Kind kind, const QString& caption, const QString& text) {
    if (kind == Kind::error)
        showErrorBox(caption, text);
    else
        showWarningBox(m_owner.data(), caption, text);
}
