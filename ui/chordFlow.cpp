#include "ui/mainPanel.h"

void App::openChordWindow() {}
