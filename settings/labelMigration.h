#pragma once

class QSettings;

// Settings written before the choices had identifiers hold their display
// labels ("离线OCR", "中英", "英文→中文", "自动"). Read once, they are
// rewritten as identifiers; the direction becomes its two languages.
namespace labelMigration {

// Rewrites what it recognises in `settings` (unknown values stay for the
// window to ignore); whether anything changed.
bool migrate(QSettings& settings);

} // namespace labelMigration
