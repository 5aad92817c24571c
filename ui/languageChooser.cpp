/*
 * Edits the language box in place to match the engine's languages, rather than refilling it, so a
 * language both engines share stays selected. The same pass runs at construction, on an engine
 * change and just before a mouse press or key reaches the language box.
 */
#include "ui/languageChooser.h"

#include "recognizer/ocr.h"

#include <QComboBox>
#include <QEvent>
#include <QStandardItemModel>

// The language box is the parent and deletes this object, so the creator need not keep a pointer.
LanguageChooser::LanguageChooser(QComboBox* engine, QComboBox* language)
    : QObject(language)
    , m_engine(engine)
    , m_language(language) {
    refresh();
    connect(engine, &QComboBox::currentTextChanged, this, &LanguageChooser::refresh);
    language->installEventFilter(this);
}

void LanguageChooser::refresh() {
    const QString engine = m_engine->currentText();
    const QStringList wanted = recognizer::languagesFor(engine);
    QComboBox* box = m_language;
    // A language this engine lacks (繁体中文 for an online engine) gives way
    // to the first, before it goes, so the choice changes once.
    if (box->count() > 0 && !wanted.contains(box->currentText()))
        box->setCurrentIndex(box->findText(wanted.first()));
    // Backwards, so a removal does not shift the rows still to be checked.
    for (int i = box->count() - 1; i >= 0; --i) {
        if (!wanted.contains(box->itemText(i)))
            box->removeItem(i);
    }
    // Needs shared languages in the same order in both lists. With A, C in the box and A, B, C
    // wanted, row 1 holds C, so B goes in before it and C matches at row 2.
    for (int i = 0; i < wanted.size(); ++i) {
        if (box->itemText(i) != wanted[i])
            box->insertItem(i, wanted[i]);
    }
    auto* items = qobject_cast<QStandardItemModel*>(box->model());
    if (!items)
        return;
    for (int i = 0; i < wanted.size(); ++i) {
        const QStringList missing = recognizer::missingPackages(engine, wanted[i]);
        QStandardItem* item = items->item(i);
        item->setEnabled(missing.isEmpty());
        item->setToolTip(
            missing.isEmpty()
                ? QString()
                : QStringLiteral("缺少%1识别数据，请安装 %2").arg(wanted[i], missing.join(u' ')));
    }
}

bool LanguageChooser::eventFilter(QObject* watched, QEvent* event) {
    // Before the list opens, by mouse or by key.
    if (watched == m_language &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        refresh();
    return QObject::eventFilter(watched, event);
}
