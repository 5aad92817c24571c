/*
 * Collects the pictures to read, each with its true text, and settles the languages it is read in.
 * load() tells three folder layouts apart and has addFolder() pair the PNG files with their text
 * files, while a callback from the layout's branch fills in group and languages. byGroup() then
 * puts the pictures of one group side by side and, for a quick run, thins them out.
 */
#include "screenTextPictures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>

#include <functional>

namespace screenTextPictures {
namespace {

// A case's language code (cases.txt) as a recognition language: "zh" is 中英.
ids::Language languageOf(const QString& code) {
    // Built on the first call and shared by later ones. A code not in the table falls back to
    // zhEn, as "zh" does.
    static const QHash<QString, ids::Language> languages{
        {QStringLiteral("en"), ids::Language::en},
        {QStringLiteral("zh"), ids::Language::zhEn},
        {QStringLiteral("zh_CN"), ids::Language::zh},
        {QStringLiteral("zh_TW"), ids::Language::zhHant},
        {QStringLiteral("ja"), ids::Language::ja},
        {QStringLiteral("ko"), ids::Language::ko},
        {QStringLiteral("fr"), ids::Language::fr},
        {QStringLiteral("de"), ids::Language::de},
        {QStringLiteral("it"), ids::Language::it},
        {QStringLiteral("es"), ids::Language::es},
        {QStringLiteral("pt"), ids::Language::pt},
        {QStringLiteral("ru"), ids::Language::ru},
    };
    return languages.value(code, ids::Language::zhEn);
}

// `name` runs once name, path, truth and section are set, because load() derives the kind from
// p.name; fields it leaves alone keep Picture's defaults.
void addFolder(std::vector<Picture>& out, const QString& folder, int section,
               const std::function<void(Picture&)>& name) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        // shot.png belongs with shot.txt; a picture whose text can't be opened is left out, as
        // there is nothing to score it against.
        QFile truth(dir.filePath(file.chopped(4) + QStringLiteral(".txt")));
        if (!truth.open(QIODevice::ReadOnly))
            continue;
        Picture p;
        p.name = file.chopped(4);
        p.path = dir.filePath(file);
        p.truth = QString::fromUtf8(truth.readAll());
        p.section = section;
        name(p);
        out.push_back(p);
    }
}

// Languages' cases: folder, language, what, 离线OCR's language and the
// command's -l; one folder may be read as two cases.
void addCases(std::vector<Picture>& out, const QDir& folder, QFile& cases, int section) {
    for (const QString& line : QString::fromUtf8(cases.readAll()).split(u'\n')) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 2)
            continue;
        const ids::Language offline = f.size() > 3 ? languageOf(f[3]) : ids::Language::zhEn;
        // The callback runs inside addFolder(), while f and offline are still alive. With the
        // fields mixed, ja, a note and zh, language is ja, offlineLanguage is zhEn and the group
        // becomes mixed@zh, apart from a second case on that folder.
        addFolder(out, folder.filePath(f[0]), section, [&](Picture& p) {
            p.language = languageOf(f[1]);
            p.offlineLanguage = offline;
            p.commandLanguages = f.value(4);
            p.fromLanguages = f.size() > 3;
            p.group = f[0];
            if (f.size() > 3 && offline != p.language)
                p.group += QStringLiteral("@") + f[3];
        });
    }
}

// Groups in the order they first appear.
std::vector<Picture> byGroup(const std::vector<Picture>& out, bool quick) {
    std::vector<Picture> ordered;
    QStringList groups;
    for (const Picture& p : out)
        if (!groups.contains(p.group))
            groups << p.group;
    for (const QString& group : groups)
        for (const Picture& p : out)
            if (p.group == group) {
                const QSize size = QImageReader(p.path).size();
                // In a quick run the first picture decides for its group: at 1600 by 1200,
                // 1,920,000 pixels, it is kept; at 1920 by 1080, 2,073,600 pixels, the group is
                // left out.
                if (quick && size.width() * size.height() > 2'000'000)
                    break;
                ordered.push_back(p);
                if (quick)
                    break;
            }
    return ordered;
}

} // namespace

std::vector<Picture> load(const QStringList& folders, bool quick,
                          std::optional<ids::Language> chosen) {
    std::vector<Picture> out;
    for (int section = 0; section < folders.size(); ++section) {
        const QDir folder(folders[section]);
        QFile cases(folder.filePath(QStringLiteral("cases.txt")));
        // cases.txt is tried first, so a folder that has it is read by its cases even with a tune
        // folder beside it, and `chosen` has no say there.
        if (cases.open(QIODevice::ReadOnly)) {
            addCases(out, folder, cases, section);
        } else if (folder.exists(QStringLiteral("tune"))) {
            for (const QString& split : {QStringLiteral("tune"), QStringLiteral("report")})
                addFolder(out, folder.filePath(split), section, [&](Picture& p) {
                    // The kind is the name up to its first underscore: code_03 in tune gives the
                    // group code/tune.
                    const QString kind = p.name.section(u'_', 0, 0);
                    p.group = kind + u'/' + split;
                    p.offlineLanguage = chosen.value_or(p.offlineLanguage);
                    if (kind == QStringLiteral("en") || kind == QStringLiteral("code"))
                        p.language = ids::Language::en;
                    else
                        p.language = chosen.value_or(p.language);
                });
        } else {
            addFolder(out, folder.path(), section, [&](Picture& p) {
                p.group = QStringLiteral("zh");
                p.offlineLanguage = chosen.value_or(p.offlineLanguage);
                p.language = chosen.value_or(p.language);
            });
        }
    }
    return byGroup(out, quick);
}

} // namespace screenTextPictures
