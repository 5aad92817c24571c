// Offline recognition of screen text rendered here, per picture, against the
// `tesseract` command on the same files.
#include "engines/tesseractReader.h"
#include "tests/support/choiceIds.h"
#include "tests/support/textPicture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Some entries mix Chinese with Latin words, so the exact comparison also tests the spaces where
// the scripts meet.
const QStringList chineseText{
    QStringLiteral("今天天气很好，我们去公园散步。"),
    QStringLiteral("设置已保存到配置文件中，重新启动后生效"),
    QStringLiteral("打开 Settings 菜单，选择 Language 选项"),
    QStringLiteral("识别结果会显示在主窗口里，也可以直接翻译"),
};
const QStringList englishText{
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Settings saved to the configuration file."),
    QStringLiteral("Press the button and drag a rectangle over the screen."),
    QStringLiteral("Recognised lines come back to the main window."),
};

struct Sample {
    const char* name;
    QStringList lines;
    QString font;
    int pixelSize;
    int width; // at least
};

// Cycles through the text: 50 lines from four sentences are twelve full rounds and then the first
// two again. The text must not be empty, since its size is the divisor.
QStringList repeated(const QStringList& text, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << text[i % text.size()];
    return out;
}

// Works on a copy, so the caller's order stays as it was. Three values give the one at index 1; an
// even count gives the upper of the two middle values. At least one value is required.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when constructed;
    // offscreen lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = 3;
    // Used for the English pictures as well, so one preload serves the whole table and no row
    // includes a change of language.
    const ids::Language language = ids::Language::zhEn;
    const std::vector<Sample> samples{
        {"zh 2 lines 14px", chineseText.mid(0, 2), testSupport::chineseFont, 14, 0},
        {"en 2 lines 13px", englishText.mid(0, 2), testSupport::latinFont, 13, 0},
        {"zh 4 lines 16px", chineseText, testSupport::chineseFont, 16, 900},
        {"en 4 lines 16px", englishText, testSupport::latinFont, 16, 900},
        {"zh 12 lines 16px", repeated(chineseText, 12), testSupport::chineseFont, 16, 0},
        {"zh 40 lines 20px", repeated(chineseText, 40), testSupport::chineseFont, 20, 1920},
        {"en 50 lines 16px", repeated(englishText, 50), testSupport::latinFont, 16, 1920},
    };

    // Holds the rendered pictures for both readers and deletes them when main returns.
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    // Loading here keeps the model's load time out of the first picture's runs; it is reported on
    // its own line instead.
    tesseractReader::preload(language);
    std::printf(
        "model load (%s = %s): %.0f ms\n\n", qUtf8Printable(ids::recognitionLabel(language)),
        qUtf8Printable(tesseractReader::tesseractLanguages(language)), ms(clock.nsecsElapsed()));

    std::printf("%-18s %11s %8s %10s %10s %12s %8s %8s\n", "picture", "size", "lines", "in-process",
                "outside", "tesseract", "command", "ratio");
    std::printf("%-18s %11s %8s %10s %10s %12s %8s %8s\n", "", "", "read", "ms", "Tesseract",
                "command ms", "read", "");
    for (const Sample& sample : samples) {
        const QImage picture =
            testSupport::textPicture(sample.lines, sample.font, sample.pixelSize, sample.width);
        const QString path = dir.filePath(QString::fromUtf8(sample.name).replace(u' ', u'_') +
                                          QStringLiteral(".png"));
        picture.save(path);

        std::vector<double> total, outside;
        // The times of all runs are kept for the medians, while these two counts are overwritten
        // and end up describing the last run.
        int read = 0, right = 0;
        for (int i = 0; i < runs; ++i) {
            const LineList lines = tesseractReader::ocrOffline(path, language);
            // Fetched right after its recognition, before the next run can replace it.
            const tesseractReader::Timing t = tesseractReader::lastTiming();
            total.push_back(ms(t.total));
            // The share of the time not spent in Tesseract itself: 200 ms in total with 180 ms in
            // Tesseract gives 0.1, printed as 10.0%.
            outside.push_back(double(t.total - t.tesseract) / double(t.total));
            read = int(lines.size());
            right = 0;
            // Lines are compared by position and must match exactly, so one dropped or extra line
            // near the top also makes the lines after it count as wrong. The smaller count keeps
            // both indexes in range.
            for (int k = 0; k < std::min(read, int(sample.lines.size())); ++k)
                right += lines[k].words == sample.lines[k];
        }

        std::vector<double> command;
        int commandRight = 0;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Holds the command to one OpenMP thread. The variable goes into a copy of the environment
        // handed to the child, so this process is unaffected.
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        for (int i = 0; i < 3; ++i) {
            QProcess tesseract;
            tesseract.setProcessEnvironment(env);
            // Restarted before the launch, so process creation, model loading and picture decoding
            // all count; the reading is taken before the output is parsed.
            clock.restart();
            tesseract.start(QStringLiteral("tesseract"),
                            {path, QStringLiteral("stdout"), QStringLiteral("-l"),
                             tesseractReader::tesseractLanguages(language), QStringLiteral("--psm"),
                             QStringLiteral("6")});
            tesseract.waitForFinished(-1);
            command.push_back(ms(clock.nsecsElapsed()));
            QStringList got;
            for (const QString& row :
                 QString::fromUtf8(tesseract.readAllStandardOutput()).split(u'\n')) {
                // Blank rows, including one holding just the form feed that ends a page, must go,
                // or they would shift the comparison by position below.
                const QString line = tesseractReader::joinChinese(row).trimmed();
                if (!line.isEmpty())
                    got << line;
            }
            commandRight = 0;
            for (int k = 0; k < std::min(int(got.size()), int(sample.lines.size())); ++k)
                commandRight += got[k] == sample.lines[k];
        }
        const double inProcess = median(total);
        // The last column is command time over in-process time: 600 ms against 200 ms prints 3.0x,
        // and above 1 the in-process reader is the faster one.
        std::printf("%-18s %5dx%-5d %3d/%-4d %10.0f %9.1f%% %12.0f %3d/%-4d %7.1fx\n", sample.name,
                    picture.width(), picture.height(), right, int(sample.lines.size()), inProcess,
                    100 * median(outside), median(command), commandRight, int(sample.lines.size()),
                    median(command) / inProcess);
    }
    std::printf("\nin-process: median of %d recognitions with the model loaded (pictures "
                "scaled so text lines are about 40 px high);\n"
                "lines read: lines equal to the rendered text (the command's output after the "
                "same clean-up);\n"
                "tesseract command: whole process, same file and languages, --psm 6, "
                "OMP_THREAD_LIMIT=1, median of 3.\n",
                runs);
    return 0;
}
