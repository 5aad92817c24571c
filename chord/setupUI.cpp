#include "chord/setupUI.h"

#include "chord/getChordThread.h"
#include "settings/ini.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

setupUI::setupUI() {
    init();
}

setupUI::~setupUI() = default;

void setupUI::init() {
    setWindowFlags(Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The top-left corner, not the window, goes to the centre.
    move(QGuiApplication::primaryScreen()->availableGeometry().center());
    m_chord.clear();
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("设置截图快捷键"));
    setFixedSize(230, 50);

    m_button = new QPushButton(QStringLiteral("设置"), this);
    m_button->setObjectName(QStringLiteral("button"));
    connect(m_button, &QPushButton::clicked, this, &setupUI::setChord);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setText(ini::getValue(ini::iniData.chord));

    auto* layout = new QHBoxLayout;
    layout->addWidget(m_text);
    layout->addWidget(m_button);
    setLayout(layout);

    m_listener = std::make_unique<getChordThread>();
    connect(m_listener.get(), &getChordThread::trigger, this, &setupUI::showChord);
    m_listener->start();

    show();
}

void setupUI::showChord(const QString& s) {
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

void setupUI::closeEvent(QCloseEvent* event) {
    m_listener->stop();
    QWidget::closeEvent(event);
}
