// Presets, the deployment settings and the translation language table.
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "tests/support/testMain.h"

class PresetsTest : public QObject {
    Q_OBJECT

private slots:
    void constants_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        using namespace presets;
        QTest::newRow("appVision") << appVision << "V3.82";
        QTest::newRow("appName") << appName << "Veldra V3.82 (Orlin)";
        // A new version needs a new literal in the two rows above; this row holds whatever the
        // number, as long as appName is built from appVision.
        QTest::newRow("appName follows appVision")
            << appName << QStringLiteral("Veldra ") + appVision + QStringLiteral(" (Orlin)");
        // This row ties two constants together and the next pins the value, so changing either
        // constant alone fails here and changing both fails there.
        QTest::newRow("iniComputer") << iniComputer << v38iniComputer;
        QTest::newRow("iniComputer value") << iniComputer << "C:/ProgramData/VLD/data.bin";
        QTest::newRow("iniLocal") << iniLocal << v38iniLocal;
        QTest::newRow("newIniPath") << newIniPath << iniLocal;
        QTest::newRow("iniLocal value") << iniLocal << "./data/data.bin";
        // The closing slash matters where a file name is appended: with iniName it gives
        // "C:/ProgramData/VLD/data.bin", the value of iniComputer.
        QTest::newRow("oldiniFolderPath") << oldiniFolderPath << "C:/ProgramData/VLD/";
        QTest::newRow("iniName") << iniName << "data.bin";
        QTest::newRow("wechatNum") << wechatNum << "Inkwharf";
        QTest::newRow("adWords") << adWords << "关注微信公众号";
        QTest::newRow("shortcutName") << shortcutName << "Internet Explorer";
        QTest::newRow("baiduOcr") << ocrName::baiduOcr << "百度OCR";
        QTest::newRow("uploadReader") << ocrName::uploadReader << "搜狗OCR";
        QTest::newRow("signedReader") << ocrName::signedReader << "腾讯OCR";
    }
    void constants() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The closing blank is part of the value and counts among the 48 characters; trimming it
    // breaks both the length and the last-character check.
    void shortcutDirEndsWithBlank() {
        QCOMPARE(presets::shortcutDir.size(), 48);
        QCOMPARE(presets::shortcutDir.back(), QLatin1Char(' '));
        QVERIFY(presets::shortcutDir.startsWith(QStringLiteral("C:\\Program Files\\")));
    }

    void deploymentFromEnvironmentThenFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("credentials"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The API key is in both sources, and the environment's "fromenv" must win over
        // "fromfile". The app ID is only in the environment and the secret only in the file, so
        // the sources have to be merged key by key.
        f.write("# comment\nVELDRA_BAIDU_API_KEY = fromfile\nVELDRA_BAIDU_SECRET_KEY=s3\n"
                "VELDRA_SOGOU_HOST=127.0.0.1:8080\n");
        f.close();
        // A new file is commonly readable by others, and the loader ignores such a file; without
        // this line the umask would decide the test.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcessEnvironment env;
        env.insert(QStringLiteral("VELDRA_BAIDU_API_KEY"), QStringLiteral("fromenv"));
        env.insert(QStringLiteral("VELDRA_BAIDU_APP_ID"), QStringLiteral("12345678"));
        const presets::Deployment d = presets::loadDeployment(env, file);
        QCOMPARE(d.appId, QStringLiteral("12345678"));
        QCOMPARE(d.apiKey, QStringLiteral("fromenv"));
        QCOMPARE(d.secretKey, QStringLiteral("s3"));
        QCOMPARE(d.sogouHost, QStringLiteral("127.0.0.1:8080"));
        // Neither source names these three hosts, so the defaults must show. The Tencent key has
        // no default and stays empty.
        QCOMPARE(d.baiduHost, QStringLiteral("aip.baidubce.com"));
        QCOMPARE(d.tencentHost, QStringLiteral("api.ai.qq.com"));
        QCOMPARE(d.translateHost, QStringLiteral("translate.googleapis.com"));
        QVERIFY(d.tencentAppKey.isEmpty());
        QVERIFY(d.hasOnlineCredentials());

        // Readable by others: ignored.
        f.setPermissions(f.permissions() | QFileDevice::ReadOther);
        // The empty environment leaves the file as the only source, so an empty secretKey proves
        // that the file was not used.
        const presets::Deployment open = presets::loadDeployment({}, file);
        QVERIFY(open.secretKey.isEmpty());
        QVERIFY(!open.hasOnlineCredentials());
    }

    // Keys as pasted: a byte-order mark, a zero-width space or quotes around
    // the value are no part of the key the service checks.
    void pastedValuesAreCleaned_data() {
        // For a file row this is the whole content, name included; for the environment row it is
        // the value alone.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("fromEnvironment");
        // The mark stands before the name, not in the value: left in place, it would make the name
        // unknown and the key come out empty.
        QTest::newRow("file starting with a BOM")
            << QByteArray("\xef\xbb\xbfVELDRA_BAIDU_API_KEY=k3y\n") << false;
        QTest::newRow("double quotes") << QByteArray("VELDRA_BAIDU_API_KEY=\"k3y\"\n") << false;
        // There are blanks inside the quotes too, so trimming only before the quotes come off
        // would leave " k3y ".
        QTest::newRow("single quotes and blanks")
            << QByteArray("VELDRA_BAIDU_API_KEY = ' k3y '\n") << false;
        // U+200B is no space to QString::trimmed(), so it has to be removed on its own.
        QTest::newRow("zero-width space")
            << QByteArray("VELDRA_BAIDU_API_KEY=k3y\xe2\x80\x8b\n") << false;
        QTest::newRow("environment with BOM and quotes")
            << QByteArray("\xef\xbb\xbf\"k3y\"") << true;
    }
    void pastedValuesAreCleaned() {
        QFETCH(QByteArray, line);
        QFETCH(bool, fromEnvironment);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("credentials"));
        QProcessEnvironment env;
        if (fromEnvironment) {
            // The file is not created in this case, so the value can come only from the
            // environment.
            env.insert(QStringLiteral("VELDRA_BAIDU_API_KEY"), QString::fromUtf8(line));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(line);
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QCOMPARE(presets::loadDeployment(env, file).apiKey, QStringLiteral("k3y"));
    }

    // A link to a device is named as such, not as a file others can read.
    void credentialsLinkToDeviceIsNamed() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("credentials"));
        // The target comes first, the link's own name second. /dev/null is normally readable by
        // every user, so a permission check made first would give the wrong reason.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), file));
        presets::setUp(); // clears the notice
        const presets::Deployment d = presets::loadDeployment({}, file);
        QVERIFY(!d.hasOnlineCredentials());
        const QString notice = presets::deploymentNotice();
        QVERIFY2(notice.contains(QStringLiteral("是指向 /dev/null 的链接")) &&
                     notice.contains(QStringLiteral("设备")),
                 qPrintable(notice));
    }

    // The length is kept and the last four characters show: 12 characters give 8 stars and "ijkl".
    // "short" is masked whole, as four of its five characters would otherwise be readable.
    void secretsAreMasked() {
        QCOMPARE(presets::masked(QStringLiteral("abcdefghijkl")), QStringLiteral("********ijkl"));
        QCOMPARE(presets::masked(QStringLiteral("short")), QStringLiteral("*****"));
        QCOMPARE(presets::masked(QString()), QString());
    }

    void languageTable() {
        using tongueTable::language;
        using tongueTable::languageList;
        QCOMPARE(languageList.size(), 18);
        QCOMPARE(language.size(), 18);
        QCOMPARE(languageList.mid(0, 3), (QStringList{"英语", "中文", "日语"}));
        QCOMPARE(languageList.mid(15), (QStringList{"德语", "葡萄牙语", "芬兰语"}));
        int i = 0;
        // Walking the table must give the names in the order of languageList, which is not sorted,
        // so a std::map could not replace it.
        for (const auto& row : language) {
            QCOMPARE(languageList.at(i++), row.first);
            QVERIFY(row.second == row.second.toLower());
            QVERIFY(row.second.size() == 2 || row.second == QStringLiteral("zh-cn"));
        }
        QCOMPARE(language[QStringLiteral("中文")], QStringLiteral("zh-cn"));
        QCOMPARE(language[QStringLiteral("英语")], QStringLiteral("en"));
        QCOMPARE(language[QStringLiteral("壮语")], QStringLiteral("za"));
    }

    void lookupsThatFail_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("trailing blank") << "中文 ";
        QTest::newRow("not in table (Arabic)") << "阿拉伯语";
        // The table's own name for the language is 英语; another word for the same language is not
        // found.
        QTest::newRow("label spelling of English") << "英文";
        QTest::newRow("empty") << "";
    }
    void lookupsThatFail() {
        QFETCH(QString, name);
        QVERIFY(!tongueTable::language.contains(name));
        // Unlike std::map, operator[] must throw for an unknown name instead of quietly handing
        // back an empty code.
        QVERIFY_EXCEPTION_THROWN(tongueTable::language[name], std::out_of_range);
    }
};

VELDRA_TEST_MAIN_NOAPP(PresetsTest)
#include "tst_presetsAndTables.moc"
