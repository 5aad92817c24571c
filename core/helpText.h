#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

// Help text for a terminal. Chinese characters take two columns there, so the
// option table is aligned and wrapped by display columns, not by characters
// (QCommandLineParser's own help counts characters and leaves it ragged).
namespace helpText {

// Columns a terminal gives the text: two for East Asian wide characters.
int columns(const QString& text);

struct Argument {
    QString name;
    QString description;
};

// "用法：program [选项] positionals", the description, then the options and the
// arguments as two aligned columns, descriptions wrapped at `width` columns.
QString compose(const QString& program, const QString& description,
                const QList<QCommandLineOption>& options, const QList<Argument>& arguments = {},
                int width = 80);

} // namespace helpText
