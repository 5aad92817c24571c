#include "ui/mainPanel.h"

void App::initTranslation() {}

void App::translate() {}
