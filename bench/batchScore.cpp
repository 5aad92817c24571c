// Character and word errors of a batch's texts against their truth: pairs
// "TRUTH<TAB>READ" of file names on standard input, one pair a line; prints
// the totals. A missing or empty reading counts every character wrong.
// Used by bench/batchBench.sh.
#include "textScore.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

QString contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(u'\f', u'\n');
}

} // namespace

int main() {
    QTextStream in(stdin);
    textScore::Score total;
    int pairs = 0;
    int empty = 0;
    while (!in.atEnd()) {
        const QStringList pair = in.readLine().split(u'\t');
        if (pair.size() != 2)
            continue;
        const QString read = contents(pair[1]);
        empty += read.trimmed().isEmpty() ? 1 : 0;
        total += textScore::score(read, contents(pair[0]));
        ++pairs;
    }
    std::printf("%d texts, %d empty: CER %.2f %% (%d/%d), WER %.2f %% (%d/%d)\n", pairs, empty,
                100.0 * total.characterErrors / std::max(1, total.characters),
                total.characterErrors, total.characters,
                100.0 * total.wordErrors / std::max(1, total.words), total.wordErrors, total.words);
    return 0;
}
