#pragma once

#include "engines/lineList.h"
#include "platform/httpClient.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The Tencent engine: one MD5-signed form request to the general OCR interface.
// Every failure is thrown (http::Failure) to the caller; nothing is shown here.
namespace signedReader {

// Request parameters in insertion order (name, value).
using FormData = http::Fields;

// Line text to the item_list element it came from, in the order the texts
// first occurred; a repeated text keeps its first position and takes the
// later element.
class RecognitionMap {
public:
    void insert(const QString& text, const QJsonObject& element);
    const QStringList& keys() const { return m_keys; }
    QJsonObject value(const QString& text) const { return m_elements.value(text); }
    bool contains(const QString& text) const { return m_elements.contains(text); }
    int size() const { return m_keys.size(); }

private:
    QStringList m_keys;
    QHash<QString, QJsonObject> m_elements;
};

// Absent when the service answered with a status other than 200.
using Recognition = std::optional<RecognitionMap>;

// The recognised lines of the picture file at `path`.
LineList ocrTencent(const QString& path);

// Reads and encodes the picture, draws the nonce, takes the time stamp and adds
// the deployment's credentials.
Recognition Recognise(const QString& img_path);

// The signed call itself; knows nothing of files, clocks or credentials.
Recognition RecogniseGeneral(const QString& app_id, qint64 time_stamp, const QString& nonce_str,
                             const QString& image, const QString& app_key);

// The request signature over `formdata` (without `sign`): 32 upper-case hex digits.
QString GetAccessToken(const FormData& formdata, const QString& app_key);

} // namespace signedReader
