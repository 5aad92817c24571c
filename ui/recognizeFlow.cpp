#include "ui/mainPanel.h"

void App::initRecognition() {}

void App::startRecognition() {}
