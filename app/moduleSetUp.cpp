#include "app/moduleSetUp.h"

#include "platform/httpClient.h"
#include "presets/presets.h"
#include "resources/pictures.h"

void setUpModules() {
    presets::setUp();
    http::setUp();
    img::setUp();
    followCard::setUp();
}
