#include "chord/setupUI.h"

#include "chord/getChordThread.h"
#include "settings/ini.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The combination of a key event in the listener's text form; empty for a
// modifier alone.
QString combinationOf(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return QString();
    default:
        break;
    }
    const int modifiers =
        static_cast<int>(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                               Qt::AltModifier | Qt::MetaModifier));
    // Shift gives letters as capitals already; the text form names the key.
    return QKeySequence(event->key() | modifiers).toString(QKeySequence::PortableText);
}

} // namespace

setupUI::setupUI()
    : setupUI(QStringLiteral("设置截图快捷键"), ini::iniData.chord) {}

setupUI::setupUI(const QString& title, const QString& settingsKey)
    : m_title(title)
    , m_settingsKey(settingsKey) {
    init();
}

setupUI::~setupUI() = default;

void setupUI::init() {
    setWindowFlags(Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The top-left corner, not the window, goes to the centre.
    move(QGuiApplication::primaryScreen()->availableGeometry().center());
    m_chord.clear();
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(m_title);

    m_button = new QPushButton(QStringLiteral("设置"), this);
    m_button->setObjectName(QStringLiteral("button"));
    connect(m_button, &QPushButton::clicked, this, &setupUI::setChord);

    m_clear = new QPushButton(QStringLiteral("清除"), this);
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setToolTip(QStringLiteral("不使用快捷键"));
    connect(m_clear, &QPushButton::clicked, this, [this] {
        emit chordCleared();
        m_listener->stop();
        close();
    });

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setText(ini::getValue(m_settingsKey));
    // Room for a long combination in the font of this screen, at any scale.
    m_text->setMinimumWidth(
        m_text->fontMetrics().horizontalAdvance(QStringLiteral("Ctrl+Alt+Shift+F12")) +
        m_text->fontMetrics().averageCharWidth() * 2);

    auto* layout = new QHBoxLayout;
    layout->addWidget(m_text);
    layout->addWidget(m_button);
    layout->addWidget(m_clear);
    setLayout(layout);
    fitSize();

    m_listener = std::make_unique<getChordThread>();
    connect(m_listener.get(), &getChordThread::trigger, this, &setupUI::showChord);
    m_listener->start();
    // Where no program may observe keys, the window reads its own.
    if (!m_listener->canListen())
        m_text->installEventFilter(this);

    show();
}

void setupUI::fitSize() {
    // Fixed, at least the classic 230 x 50 and never cutting a widget off:
    // fonts grow with the screen's resolution.
    layout()->activate();
    setFixedSize(sizeHint().expandedTo(QSize(230, 50)));
}

void setupUI::showChord(const QString& s) {
    // Esc leaves the window without a chord; it is never one.
    if (s == QLatin1String("Esc")) {
        m_listener->stop();
        close();
        return;
    }
    m_text->clear();
    m_text->setText(s);
}

void setupUI::setChord() {
    m_chord = m_text->text();
    if (m_chord.isEmpty())
        return;
    emit chordSignal(m_chord);
    m_listener->stop();
    close();
}

void setupUI::setNotice(const QString& text) {
    if (text.isEmpty())
        return;
    if (!m_notice) {
        m_notice = new QLabel(this);
        m_notice->setObjectName(QStringLiteral("notice"));
        m_notice->setWordWrap(true);
        m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The row goes into a column with the note under it; the widgets stay.
        delete layout();
        auto* row = new QHBoxLayout;
        row->addWidget(m_text);
        row->addWidget(m_button);
        row->addWidget(m_clear);
        auto* column = new QVBoxLayout(this);
        column->addLayout(row);
        column->addWidget(m_notice);
    }
    m_notice->setText(text);
    // Still fixed, only as large as the note needs: some 36 characters wide.
    const int width = qMax(minimumSizeHint().width(),
                           m_notice->fontMetrics().horizontalAdvance(QChar(0x4E2D)) * 36);
    const QMargins margins = layout()->contentsMargins();
    const int row = qMax(m_text->sizeHint().height(), m_button->sizeHint().height());
    const int note = m_notice->heightForWidth(width - margins.left() - margins.right());
    setFixedSize(width, margins.top() + row + layout()->spacing() + note + margins.bottom());
}

bool setupUI::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
            showChord(QStringLiteral("Esc"));
            return true;
        }
        const QString combination = combinationOf(key);
        if (!combination.isEmpty())
            showChord(combination);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void setupUI::closeEvent(QCloseEvent* event) {
    m_listener->stop();
    QWidget::closeEvent(event);
}
