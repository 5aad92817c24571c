#include "resources/pictures.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside a namespace.
static void registerImg() {
    Q_INIT_RESOURCE(img);
}

void img::setUp() {
    registerImg();
}
