#pragma once

class QWidget;

// The about box over `parent`: the program's name and the follow card, the
// licences of what it is made of, and the package's copyright file.
void showAboutBox(QWidget* parent);
