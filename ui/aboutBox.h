#pragma once

class QWidget;

// The about box: the program's name and the follow card, over `parent`.
void showAboutBox(QWidget* parent);
