#include "ui/mainPanel.h"

void App::startRecognition() {}
