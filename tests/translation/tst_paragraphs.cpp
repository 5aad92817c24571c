// Recognised lines joined into the paragraphs that go to translation.
#include "tests/support/testMain.h"
#include "translation/paragraphs.h"

namespace {
// The macro at the end wants a set-up function; the function under test works only on the lines it
// is given, so there is nothing to prepare.
void noSetUp() {}
} // namespace

// Table-driven test of translation::paragraphs(): QTest runs joins() once for each row of
// joins_data(), so a new joining rule needs only a new row. Rows that keep lines apart matter as
// much as rows that join them, since a rule made too eager shows up there.
class ParagraphsTest : public QObject {
    Q_OBJECT

private slots:
    // Column names and types must match the QFETCH calls in joins(); in each row the first list is
    // the input and the second the expected result.
    void joins_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("paragraphs");
        // "woods" has 5 characters against 39 and 35 in the lines above it, so its length alone
        // ends the paragraph: there is no full stop to go by.
        QTest::newRow("English wrapped lines, short last line ends it")
            << QStringList{"The quick brown fox jumps over the lazy",
                           "dog and then runs far away into the", "woods",
                           "Another paragraph starts here and it goes", "on for a while"}
            << QStringList{"The quick brown fox jumps over the lazy dog and then runs far away "
                           "into the woods",
                           "Another paragraph starts here and it goes on for a while"};
        // The first line is the longer one (41 characters against 36), so only its full stop can
        // cause the break.
        QTest::newRow("sentence end ends a paragraph")
            << QStringList{"This line is long and it ends a sentence.",
                           "This one is long as well, it goes on"}
            << QStringList{"This line is long and it ends a sentence.",
                           "This one is long as well, it goes on"};
        // The line ends in a quote mark, not in the full stop, so the check has to look behind
        // closing quotes.
        QTest::newRow("closing quote after the sentence end")
            << QStringList{"He said “this line is as long as the next.”",
                           "And this line goes on like the first"}
            << QStringList{"He said “this line is as long as the next.”",
                           "And this line goes on like the first"};
        // A blank put in at the joins would split 几行 and 整段, words that run over the line ends.
        QTest::newRow("Chinese joined without a blank")
            << QStringList{"识别出的文字按屏幕上的折行分成了几", "行，翻译前要先连成段落，再把整段",
                           "送出去。"}
            << QStringList{
                   "识别出的文字按屏幕上的折行分成了几行，翻译前要先连成段落，再把整段送出去。"};
        QTest::newRow("Chinese full stop ends a paragraph")
            << QStringList{"第一段到这里就结束了，后面是第二段。",
                           "第二段的第一行和上一行差不多一样长"}
            << QStringList{"第一段到这里就结束了，后面是第二段。",
                           "第二段的第一行和上一行差不多一样长"};
        // One CJK side is enough to leave out the blank: "Language" and "选项" meet directly. In the
        // next row both sides are Latin, and the blank is put in.
        QTest::newRow("mixed: Latin word at a CJK line edge")
            << QStringList{"打开Settings菜单，然后选择Language", "选项并点击OK按钮保存设置好的语言"}
            << QStringList{"打开Settings菜单，然后选择Language选项并点击OK按钮保存设置好的语言"};
        QTest::newRow("mixed: Latin lines with a blank")
            << QStringList{"Open the Settings menu and choose the",
                           "Language entry to change it again"}
            << QStringList{
                   "Open the Settings menu and choose the Language entry to change it again"};
        // "trans-" and "lation" become "translation": both the hyphen and the blank go.
        QTest::newRow("hyphen at the line end rejoined")
            << QStringList{"Recognised lines are joined before trans-",
                           "lation so the service gets sentences"}
            << QStringList{
                   "Recognised lines are joined before translation so the service gets sentences"};
        // Here "COVID-" meets "19": the hyphen belongs to the word and stays, but still no blank
        // is added.
        QTest::newRow("hyphen kept before a capital or digit")
            << QStringList{"The outbreak began in late 2019 with COVID-",
                           "19 cases reported in several places"}
            << QStringList{"The outbreak began in late 2019 with COVID-19 cases reported in "
                           "several places"};
        // With a blank before it the dash is punctuation, so it stays and the usual blank follows
        // it.
        QTest::newRow("dash after a blank is no hyphenation")
            << QStringList{"The value is computed like this one -",
                           "it goes on to the end of the text here"}
            << QStringList{
                   "The value is computed like this one - it goes on to the end of the text here"};
        // Four kinds of marker start an item. The indented line has none, so it continues the item
        // above and loses its indentation.
        QTest::newRow("list items each start a paragraph")
            << QStringList{"Steps to follow:", "- open the settings window of",
                           "  the program",    "• choose a language",
                           "2. press OK",      "一、保存设置"}
            << QStringList{"Steps to follow:", "- open the settings window of the program",
                           "• choose a language", "2. press OK", "一、保存设置"};
        // "3.14" has no blank after the dot, unlike "2. press OK" in the row above, so it is
        // joined as running text.
        QTest::newRow("number at a line start is no list item")
            << QStringList{"The library has about one hundred and",
                           "3.14 is roughly the value they use there"}
            << QStringList{"The library has about one hundred and 3.14 is roughly the value they "
                           "use there"};
        // Kept apart, but still trimmed: the four blanks before "return" are gone from the result.
        QTest::newRow("code-like lines stay apart")
            << QStringList{"int main(int argc, char** argv) {", "    return run(argc, argv);", "}",
                           "$ veldra-ocr --translate 英语 中文"}
            << QStringList{"int main(int argc, char** argv) {", "return run(argc, argv);", "}",
                           "$ veldra-ocr --translate 英语 中文"};
        // A line of two blanks counts as empty too, and no empty paragraph is left in the result.
        QTest::newRow("blank lines end paragraphs and vanish")
            << QStringList{"", "first paragraph line one", "  ", "second paragraph line", ""}
            << QStringList{"first paragraph line one", "second paragraph line"};
        // The 12 characters of the heading stand against 41 in the next line, so the short-line
        // rule works for a first line as well.
        QTest::newRow("heading shorter than the text below")
            << QStringList{"Introduction", "This program turns a region of the screen",
                           "into text and translates it when asked"}
            << QStringList{"Introduction", "This program turns a region of the screen into text "
                                           "and translates it when asked"};
        // Korean separates words with blanks, so it is joined like Latin text and not like
        // Chinese.
        QTest::newRow("Korean keeps its blanks")
            << QStringList{"화면의 글자를 인식하여 번역하는 프로그램",
                           "입니다 그리고 다시 번역합니다 여기서"}
            << QStringList{
                   "화면의 글자를 인식하여 번역하는 프로그램 입니다 그리고 다시 번역합니다 여기서"};
        // Empty input gives an empty list, not a list with one empty paragraph.
        QTest::newRow("no lines") << QStringList{} << QStringList{};
    }
    void joins() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, paragraphs);
        // Comparing whole lists makes a paragraph too many or too few fail as surely as a wrong
        // text.
        QCOMPARE(translation::paragraphs(lines), paragraphs);
    }
};

VELDRA_TEST_MAIN_WITH(ParagraphsTest, noSetUp)
#include "tst_paragraphs.moc"
