#pragma once

#include <QString>

// The program's compiled-in pictures, each set registered by its own module.
namespace img {
inline const QString iconPath = QStringLiteral(":/img/tubiao.png");
void setUp(); // registers the icon with the resource system
} // namespace img

namespace followCard {
inline const QString cardPath = QStringLiteral(":/img/followCard.jpg");
void setUp(); // registers the QR-code card with the resource system
} // namespace followCard
