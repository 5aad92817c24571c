/*
 * Builds a settings dialog over an ApiSwitch that belongs to someone else. Each edit goes to the
 * switch, and the problem text it returns passes through tell, which shows or hides it and then
 * calls refresh. refresh rereads the actual state, also when the switch signals a change, so the
 * controls follow the server and not the click. Edits to the origins are held back by a timer,
 * which hideEvent flushes.
 */
#include "ui/apiWindow.h"

#include "remote/apiSwitch.h"
#include "remote/apiToken.h"
#include "remote/httpApi.h"
#include "ui/textMeasure.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so naming fits into the line that creates it.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* selectable(QWidget* parent, const char* name) {
    auto* label = named(new QLabel(parent), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The switch is held by reference, not owned, and has to outlive the window.
ApiWindow::ApiWindow(ApiSwitch& api, QWidget* parent)
    : QDialog(parent)
    , m_api(api) {
    setWindowTitle(QStringLiteral("本地接口"));
    // Must come before refresh, which writes to widgets that are null until they are built.
    build();
    connect(&m_api, &ApiSwitch::changed, this, &ApiWindow::refresh);
    refresh();
}

ApiWindow::~ApiWindow() = default;

void ApiWindow::build() {
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("其他程序（编辑器、启动器、浏览器扩展、脚本）可以通过本机的 HTTP 接口让 "
                       "Veldra 识别图片、翻译文字。接口只在 127.0.0.1 和 [::1] 上监听，"
                       "每个请求都要带上令牌。"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_enabled = named(new QCheckBox(QStringLiteral("开启本地 HTTP 接口"), this), "apiEnabled");
    form->addRow(m_enabled);
    m_port = named(new QSpinBox(this), "apiPort");
    // Ports below 1024 normally need extra privileges on Linux. The range also fits the quint16
    // that setPort is given.
    m_port->setRange(1024, 65535);
    m_port->setValue(m_api.port());
    m_port->setMaximumWidth(120);
    form->addRow(QStringLiteral("端口"), m_port);
    m_state = selectable(this, "apiState");
    form->addRow(QStringLiteral("状态"), m_state);

    auto* tokenRow = new QHBoxLayout;
    m_token = named(new QLineEdit(this), "apiToken");
    m_token->setReadOnly(true);
    m_copy = named(new QPushButton(QStringLiteral("复制"), this), "apiCopyToken");
    m_renew = named(new QPushButton(QStringLiteral("更换"), this), "apiRenewToken");
    // Enter in the dialog is no copy of the secret.
    for (QPushButton* b : {m_copy, m_renew})
        b->setAutoDefault(false);
    auto* copy = m_copy;
    auto* renew = m_renew;
    renew->setToolTip(QStringLiteral("换一个新令牌，旧令牌立即失效"));
    tokenRow->addWidget(m_token, 1);
    tokenRow->addWidget(copy);
    tokenRow->addWidget(renew);
    form->addRow(QStringLiteral("令牌"), tokenRow);
    m_tokenFile = selectable(this, "apiTokenFile");
    form->addRow(QStringLiteral("令牌文件"), m_tokenFile);

    m_origins = named(new QPlainTextEdit(this), "apiOrigins");
    m_origins->setPlaceholderText(
        QStringLiteral("每行一个，例如 https://example.com 或 moz-extension://…\n"
                       "不在这里的网页来源一律拒绝"));
    // Filled before textChanged is connected, so loading the stored origins does not start the
    // timer and store them again.
    m_origins->setPlainText(m_api.origins().join(u'\n'));
    m_origins->setMaximumHeight(textMeasure::lines(m_origins, 4.5));
    form->addRow(QStringLiteral("允许的网页来源"), m_origins);
    layout->addLayout(form);

    m_example = selectable(this, "apiExample");
    // selectable turned wrapping on; the command should keep its two lines.
    m_example->setWordWrap(false);
    m_example->setStyleSheet(QStringLiteral("font-family: monospace"));
    layout->addWidget(m_example);
    m_problem = selectable(this, "apiProblem");
    m_problem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_problem->hide();
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    // clicked comes only from the user. toggled would also fire when refresh calls setChecked, and
    // feed the switch its own state.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { tell(m_api.setEnabled(on)); });
    // Waits for Enter or loss of focus, so the half-typed numbers on the way to a port are not
    // applied.
    connect(m_port, &QSpinBox::editingFinished, this,
            [this] { tell(m_api.setPort(quint16(m_port->value()))); });
    // Stored once typing pauses, not at every key.
    m_originsPause = new QTimer(this);
    m_originsPause->setSingleShot(true);
    m_originsPause->setInterval(500);
    // Each change restarts the 500 ms: keys at 0, 300 and 600 ms lead to one store at about 1100
    // ms.
    connect(m_origins, &QPlainTextEdit::textChanged, m_originsPause, qOverload<>(&QTimer::start));
    connect(m_originsPause, &QTimer::timeout, this, &ApiWindow::storeOrigins);
    connect(copy, &QPushButton::clicked, this, [this] {
        // An empty token would wipe what the user has on the clipboard.
        if (!m_token->text().isEmpty())
            QApplication::clipboard()->setText(m_token->text());
    });
    connect(renew, &QPushButton::clicked, this, [this] {
        tell(m_api.api().renewToken());
        refresh();
    });
    resize(textMeasure::columns(this, 70), sizeHint().height());
}

// Leaves the port and origins fields alone, so a change signalled by the switch does not overwrite
// what is being typed there.
void ApiWindow::refresh() {
    HttpApi& api = m_api.api();
    // Shows whether the API really serves: if switching it on failed, the tick goes away again.
    m_enabled->setChecked(api.serving());
    m_state->setText(m_api.state());
    m_token->setText(QString::fromLatin1(api.token()));
    m_copy->setEnabled(api.serving());
    m_renew->setEnabled(api.serving());
    m_token->setPlaceholderText(QStringLiteral("开启接口后显示"));
    m_tokenFile->setText(apiToken::filePath());
    // While off, the example uses the port in the field. While serving, addresses() has to hold at
    // least one entry, since constFirst requires it.
    const QString base = api.serving() ? api.addresses().constFirst()
                                       : QStringLiteral("http://127.0.0.1:%1").arg(m_port->value());
    // The command reads the token from its file when run, so the token itself does not appear in
    // the example.
    m_example->setText(QStringLiteral("curl -H \"Authorization: Bearer $(cat %1)\" \\\n"
                                      "     --data-binary @图片.png %2/ocr")
                           .arg(apiToken::filePath(), base));
}

void ApiWindow::storeOrigins() {
    // When called from hideEvent the timer is still running; without this it would store the same
    // text a second time.
    m_originsPause->stop();
    // Lines are passed as typed, blank ones included: an empty field gives a list with one empty
    // string.
    tell(m_api.setOrigins(m_origins->toPlainText().split(u'\n')));
}

void ApiWindow::hideEvent(QHideEvent* event) {
    // Hiding within half a second of the last key would leave the edit waiting, and it would be
    // lost if the window were destroyed before the timer fired.
    if (m_originsPause->isActive())
        storeOrigins();
    QDialog::hideEvent(event);
}

// An empty problem means success and also hides the message of an earlier failure. The refresh at
// the end puts the controls back to the real state when a request was turned down.
void ApiWindow::tell(const QString& problem) {
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    refresh();
}
