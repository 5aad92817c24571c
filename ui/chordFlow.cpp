#include "ui/mainPanel.h"

void App::initChord() {}

void App::openChordWindow() {}
