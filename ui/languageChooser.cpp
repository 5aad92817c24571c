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
    const ids::Engine engine =
        ids::engineFromId(m_engine->currentData().toString()).value_or(ids::Engine::offline);
    QStringList wanted;
    for (const ids::Language language : recognizer::languagesFor(engine))
        wanted << ids::idOf(language);
    QComboBox* box = m_language;
    // A language this engine lacks (繁体中文 for an online engine) gives way
    // to the first, before it goes, so the choice changes once.
    if (box->count() > 0 && !wanted.contains(box->currentData().toString()))
        box->setCurrentIndex(box->findData(wanted.first()));
    for (int i = box->count() - 1; i >= 0; --i) {
        if (!wanted.contains(box->itemData(i).toString()))
            box->removeItem(i);
    }
    for (int i = 0; i < wanted.size(); ++i) {
        if (box->itemData(i).toString() != wanted[i])
            box->insertItem(i, ids::recognitionLabel(*ids::languageFromId(wanted[i])), wanted[i]);
    }
    auto* items = qobject_cast<QStandardItemModel*>(box->model());
    if (!items)
        return;
    for (int i = 0; i < wanted.size(); ++i) {
        const ids::Language language = *ids::languageFromId(wanted[i]);
        const QStringList missing = recognizer::missingPackages(engine, language);
        QStandardItem* item = items->item(i);
        item->setEnabled(missing.isEmpty());
        const QString about = language == ids::Language::automatic
                                  ? QStringLiteral("逐行认出文字：中文、英文、日文、韩文、俄文")
                                  : QString();
        item->setToolTip(missing.isEmpty()
                             ? about
                             : QStringLiteral("缺少%1识别数据，请安装 %2")
                                   .arg(ids::recognitionLabel(language), missing.join(u' ')));
    }
}

bool LanguageChooser::eventFilter(QObject* watched, QEvent* event) {
    // Before the list opens, by mouse or by key.
    if (watched == m_language &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        refresh();
    return QObject::eventFilter(watched, event);
}
