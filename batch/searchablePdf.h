#pragma once

#include "batch/batchRun.h"

#include <QString>

#include <memory>

// A searchable PDF (written with qpdf): each page the picture as it was read,
// under an invisible text layer at the lines' boxes (pdfTextLayer), so that a
// viewer selects and finds the text where it stands, Chinese included. A PDF
// page with text of its own stays as it was, vector and all.
// Pictures wait in a temporary file until the PDF is written, so memory
// stays flat however many pages there are.
class SearchablePdf {
public:
    SearchablePdf();
    ~SearchablePdf();
    SearchablePdf(const SearchablePdf&) = delete;
    SearchablePdf& operator=(const SearchablePdf&) = delete;

    // A page for a result that carries its picture; results without one
    // (the file could not be read) are left out. Throws std::runtime_error
    // when the temporary file cannot be written.
    void add(const batchRun::Result& result);
    int pages() const;

    // Writes the PDF to `path`: the whole new file or, on failure, nothing
    // (the old file stays). Throws std::runtime_error naming the cause.
    void write(const QString& path);

    // The PDF of results read without their pictures: each picture is read
    // again (batchRun::pictureOf). Blocks; any thread. Throws as write() does.
    static void writeOf(const QVector<batchRun::Result>& results, const QString& path);

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};
