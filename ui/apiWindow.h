#pragma once

#include <QDialog>

class ApiSwitch;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// 本地接口: switches the local HTTP API on and off, sets its port and the
// web origins allowed to call it, and shows where it listens, its token
// (with 复制 and 更换) and an example request.
class ApiWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(ApiWindow)

public:
    ApiWindow(ApiSwitch& api, QWidget* parent = nullptr);
    ~ApiWindow() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void storeOrigins();
    void refresh();
    void tell(const QString& problem);

    ApiSwitch& m_api;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_port = nullptr;
    QLabel* m_state = nullptr;
    QLineEdit* m_token = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_renew = nullptr;
    QLabel* m_tokenFile = nullptr;
    QPlainTextEdit* m_origins = nullptr;
    QLabel* m_example = nullptr;
    QLabel* m_problem = nullptr;
    QTimer* m_originsPause = nullptr;
};
