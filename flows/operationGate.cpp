/*
 * Lets one operation run at a time, from begin() to end(), and holds back a close until then.
 */
#include "flows/operationGate.h"

#include "core/operation.h"

#include <QTimer>

OperationGate::OperationGate(QObject* parent)
    : QObject(parent) {}

OperationGate::~OperationGate() = default;

bool OperationGate::begin(const QString& status) {
    if (m_busy)
        return false;
    m_busy = true;
    m_operation = std::make_shared<core::Operation>();
    emit busyChanged(true);
    emit this->status(status);
    return true;
}

void OperationGate::end() {
    m_operation.reset();
    m_busy = false;
    emit busyChanged(false);
    if (m_closeRequested)
        QTimer::singleShot(0, this, [this] { emit closeDue(); });
}

void OperationGate::cancel() {
    if (!m_operation)
        return;
    // The gate stays busy after this: the work has yet to notice the flag, and its owner must
    // still call end().
    m_operation->cancel();
    emit cancelling();
    emit status(QStringLiteral("正在取消……"));
}

bool OperationGate::isCancelled() const {
    return m_operation && m_operation->isCancelled();
}

bool OperationGate::deferClose() {
    m_closeRequested = m_busy;
    if (m_busy)
        cancel();
    return m_busy;
}
