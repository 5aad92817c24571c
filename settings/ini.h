#pragma once

#include <QString>
#include <QVariant>

// The user's settings, kept between runs in an INI-format file "data.bin".
namespace ini {

// Names of the settings keys. The choices are kept as the identifiers of
// identifiers/ ("offline", "zh+en", "auto"), never as their labels.
struct IniData {
    QString chord = QStringLiteral("chord");                   // global chord that starts a capture
    QString translateChord = QStringLiteral("translateChord"); // one that starts 截图翻译
    QString engine = QStringLiteral("engine");                 // chosen OCR engine
    QString language = QStringLiteral("language");             // chosen recognition language
    QString layout = QStringLiteral("layout"); // chosen 排版 of the offline engines' lines
    QString sourceLanguage = QStringLiteral("translation/source"); // translated from
    QString targetLanguage = QStringLiteral("translation/target"); // translated into
    // Before identifiers: the direction's label ("英文→中文"), read once into
    // the two languages above and removed.
    QString direction = QStringLiteral("direction");
    QString translator = QStringLiteral("translator");      // chosen translation service
    QString geometry = QStringLiteral("window/geometry");   // main window geometry
    QString copyResult = QStringLiteral("copyResult");      // put recognised text on the clipboard
    QString historyOn = QStringLiteral("history/enabled");  // keep recognitions in the history
    QString historyLimit = QStringLiteral("history/limit"); // entries kept, the oldest dropped
    QString closeToTray = QStringLiteral("tray/closeToTray"); // closing the window hides it
    QString apiEnabled = QStringLiteral("api/enabled");       // the local HTTP API serves at start
    QString apiPort = QStringLiteral("api/port");             // its port
    QString apiOrigins = QStringLiteral("api/origins");       // web origins allowed to call it
};
extern const IniData iniData;

// Chooses the file and reads it. A file that cannot serve (not a regular
// file, too large, malformed) is renamed aside as "data.bin.damaged-<time>"
// and the defaults are used; startNotice() says so. Labels an older version
// stored are rewritten as identifiers (labelMigration). Throws
// std::runtime_error with a readable reason when the folder cannot be made.
// Creates no widget.
void init();

// Lets go of the working copy and its lock (the hidden folder beside the
// file goes); what was set is saved already. Until the next init() nothing
// can be read or set. Runs by itself when the application object ends, so
// the store is released before the program (or a test) removes the folders
// it lives in.
void close();

// What the last init() has to tell the user (a settings file put aside);
// empty when nothing.
QString startNotice();

// The stored value as text; empty text for a key never written.
QString getValue(const QString& key);
// Writes the value and saves the file, replacing whatever stands at its path
// (a link there is replaced, never written through). Throws
// std::runtime_error when the file cannot be written.
void setValue(const QString& key, const QVariant& value);
QVariant value(const QString& key, const QVariant& fallback = QVariant());

// The file in use; empty before init().
QString filePath();

// "./data/data.bin" when that file exists (portable use), otherwise data.bin
// in the user's configuration folder.
QString chooseFilePath();

} // namespace ini
