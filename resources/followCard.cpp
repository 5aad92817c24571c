/*
 * Registers the followCard resource from a global-scope helper, since Q_INIT_RESOURCE cannot
 * expand inside a namespace.
 */
#include "resources/pictures.h"

#include <QtGlobal>

static void registerFollowCard() {
    Q_INIT_RESOURCE(followCard);
}

void followCard::setUp() {
    registerFollowCard();
}
