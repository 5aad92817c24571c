#pragma once

#include <QObject>
#include <QString>

#include <memory>

class OffThread;
class OperationGate;
namespace clipboardSource {
struct Offer;
}
class QImage;
class QMimeData;

// The pictures the user hands over on purpose: the clipboard's, a file (from
// the file dialog or the command line), a file or picture dropped on the
// window. Each gives a picture to recognise, a refusal, or a status saying
// there was none. Nothing is taken while an operation runs.
class PictureIntake : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(PictureIntake)

public:
    explicit PictureIntake(const OperationGate& gate, QObject* parent = nullptr);
    ~PictureIntake() override;

    // Another program's clipboard is read off the GUI thread: the window
    // stays free while a slow owner answers, for at most the limit.
    void clipboard();
    void setClipboardLimit(int ms);
    // The file named by its bytes (a name need not be valid UTF-8).
    void file(const QByteArray& nativePath);
    // Whether a drag carries something this would take now.
    bool accepts(const QMimeData* data) const;
    // Takes a drop once the drag has ended: the drag source waits for the
    // drop to return.
    void dropLater(const QMimeData& data);

signals:
    void picture(const QImage& picture, const QString& status);
    void refused(const QString& message);
    void status(const QString& text, int timeout = 0);

private:
    void clipboardFromOwner();
    void clipboardThroughQt();
    void takeOffer(const clipboardSource::Offer& offer);
    void drop(const QMimeData& data);

    const OperationGate& m_gate;
    std::unique_ptr<OffThread> m_clipboardReader;
    int m_clipboardLimitMs = 15000;
};
