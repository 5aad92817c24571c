#pragma once

#include "batch/batchItems.h"
#include "engines/lineList.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

// A batch of pictures recognised on a pool of worker threads, within a
// memory budget. Each picture
// is one piece of work with its own time limit and cancel (core::Operation);
// results come back by signal on the thread that owns the runner, in the
// order they finish.
namespace batchRun {

// A picture as the searchable PDF embeds it.
struct Encoded {
    QByteArray bytes; // JPEG, or zlib-compressed rows of RGB (three bytes a pixel)
    bool jpeg = false;
    QSize size;
};

struct Result {
    batchItems::Item item;
    LineList lines;       // the lines read, or the PDF page's own text
    LineList ownText;     // a PDF page's own text, used or not (a number stamped on a scan)
    QString error;        // why it failed, fit to show; empty for success
    QStringList notes;    // what the engines had to say along the way
    bool started = false; // an engine was given the picture
    double seconds = 0;
    ids::Engine engine = ids::Engine::offline;
    std::optional<ids::Reader> reader;
    bool textLayer = false;   // the lines are the PDF page's own text, which covers it
    bool leftMachine = false; // the picture went to an online service
    bool cancelled = false;   // by Runner::cancel(), before or while it was read
    QSize size;               // the picture's
    double dpi = 96;          // of a PDF page; screens count as 96
    Encoded picture;          // when the runner keeps pictures
    bool ok() const { return error.isEmpty(); }
};

// How many pictures to read at once with `engine` and `language` on this
// machine. PP-OCR runs each read on two threads and detects one picture at a
// time. Measured on 200 full-HD screens of 33 lines (15 cores, others
// busy): one, two and three reads at once took 2.08, 2.15 and 2.27
// processor seconds a picture; one and two peaked at 480 and 600 MB (one
// picture alone: 400-490 MB); the wall time fell by two fifths from one to
// two, little more from two to three. Hence two where there are four cores
// or more. Tesseract (one model behind a lock) and the
// online services (one temporary file, a service's own limits) read one at a
// time. Whatever the jobs, the runner's MemoryBudget admits a picture only
// when the reads at work leave it room: screens of full HD and more, and PDF
// pages, then go one at a time, smaller pictures side by side.
int defaultJobs(ids::Engine engine, ids::Language language);

class Runner : public QObject {
    Q_OBJECT
public:
    // `jobs` pictures at a time (at least one; one for an online engine,
    // whatever `jobs` says); with `keepPictures` each
    // result carries its picture encoded for a PDF.
    Runner(QVector<batchItems::Item> items, ids::Engine engine, ids::Language language, int jobs,
           bool keepPictures, QObject* parent = nullptr);
    // Cancels what still runs and waits for it.
    ~Runner() override;
    Q_DISABLE_COPY(Runner)

    void start();
    // What has not started fails as cancelled; what runs stops within a
    // fraction of a second.
    void cancel();
    int count() const { return int(m_items.size()); }

signals:
    void itemFinished(int index, const batchRun::Result& result);
    void finished();

private:
    struct Shared;
    void deliver(int index, const Result& result);

    QVector<batchItems::Item> m_items;
    ids::Engine m_engine;
    ids::Language m_language;
    bool m_keepPictures;
    int m_done = 0;
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
};

// The item's picture as the searchable PDF embeds it, and its resolution
// into `dpi` (may be null); empty when it cannot be read.
Encoded pictureOf(const batchItems::Item& item, double* dpi);

// Asked for a picture's pixels before it is decoded: whether to go on
// (a memory budget waits until there is room, or refuses once cancelled).
using Admit = std::function<bool(qint64 pixels)>;

// One item read on the calling thread, as a runner's worker reads it; a
// picture `admit` refuses fails as cancelled.
Result readItem(const batchItems::Item& item, ids::Engine engine, ids::Language language,
                bool keepPicture, const Admit& admit = {});

} // namespace batchRun

Q_DECLARE_METATYPE(batchRun::Result)
