#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The acquisition steps of one recognition: the clipboard picture becomes the
// temporary screenshot file, which is measured, read back and removed.
namespace recognizer {

// "<private folder of this process>/screenshot.jpg". The folder is created
// owner-only at first use and removed with its content when the program ends,
// so neither the user's files nor a second running copy are touched.
const QString& screenshotPath();

// The whole file as bytes, read without text conversion. Throws
// std::runtime_error on any failure (missing, denied, a folder, read error);
// an empty file gives empty bytes.
QByteArray getFileContent(const QString& filePath);

// The clipboard's picture; nullopt when it holds none or the grab fails.
// A picture over the size bound is refused before decoding: throws
// pictureInput::Refused. The clipboard itself is never changed.
std::optional<QImage> grabClipboardPicture();

// Writes the picture to screenshotPath() as JPEG with the encoder's default
// settings, replacing the file, readable by its owner only (0600). Throws
// std::runtime_error with the cause ("磁盘空间已满") on failure.
void saveScreenshot(const QImage& picture);

// Opens the saved file as a picture and reads its size; the file is closed
// again before this returns. Throws std::runtime_error if it cannot be opened.
QSize measureScreenshot();

// The size rule: too small when either side is 15 pixels or less.
bool isTooSmall(const QSize& size);

// Deletes the temporary file; a file that is already gone is fine.
void removeScreenshot() noexcept;

// Removes the private folders that runs of ours left behind when they were
// killed: our name pattern, owned by this user, their process gone. Answers
// how many were removed.
int removeStaleFolders() noexcept;

} // namespace recognizer
