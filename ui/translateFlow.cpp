#include "ui/mainPanel.h"

void App::translate() {}
