/*
 * Calls the modules' set-up functions in one fixed order, presets first, followCard last.
 */
#include "app/moduleSetUp.h"

#include "platform/httpClient.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "resources/pictures.h"

void setUpModules() {
    presets::setUp();
    http::setUp();
    recognizer::setUp();
    img::setUp();
    followCard::setUp();
}
