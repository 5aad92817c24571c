#pragma once

#include "core/failureReport.h"

#include <QPointer>
#include <QWidget>

// Failures as message boxes: a warning over the owner window, an error in a
// box of its own with the error icon. From a worker thread the box is shown
// by the GUI thread, which the worker waits for.
class FailureBoxes final : public FailureReport {
public:
    explicit FailureBoxes(QWidget* owner = nullptr)
        : m_owner(owner) {}

    void report(Kind kind, const QString& caption, const QString& text) override;

private:
    QPointer<QWidget> m_owner;
};
