#pragma once

#include "core/failureReport.h"

#include <QPointer>
#include <QWidget>

// Failures as message boxes: a warning over the owner window, an error in a
// box of its own with the error icon. For the GUI thread: work off it holds
// its failures (HeldFailures) and they are told here once it is done.
class FailureBoxes final : public FailureReport {
public:
    explicit FailureBoxes(QWidget* owner = nullptr)
        : m_owner(owner) {}

    void report(Kind kind, const QString& caption, const QString& text) override;

private:
    QPointer<QWidget> m_owner;
};
