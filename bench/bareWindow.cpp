// The yardstick of the start-up bench: a bare Qt window with Chinese text on
// its widgets, about the main window's size, and nothing else.
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("截图识别"));
    auto* layout = new QVBoxLayout(&window);
    auto* buttons = new QHBoxLayout;
    for (const char* text : {"截图识别", "翻译", "历史记录", "设置快捷键"})
        buttons->addWidget(new QPushButton(QString::fromUtf8(text)));
    auto* engine = new QComboBox;
    engine->addItems({QStringLiteral("离线OCR"), QStringLiteral("百度OCR")});
    buttons->addWidget(engine);
    layout->addLayout(buttons);
    auto* upper = new QPlainTextEdit(QStringLiteral("识别结果显示在这里"));
    layout->addWidget(upper);
    layout->addWidget(new QPlainTextEdit(QStringLiteral("翻译结果")));
    layout->addWidget(new QLabel(QStringLiteral("就绪")));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
