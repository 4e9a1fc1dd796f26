#include "help/ProgramResources.h"

#include <QtGlobal>

// The resources live in an object file of their own. When this library is
// linked statically nothing else refers to that object, so it is named here
// to make sure the linker keeps it. Q_INIT_RESOURCE must not sit inside a
// namespace.
static bool registerTaldrinResources() {
    Q_INIT_RESOURCE(taldrin);
    return true;
}

void loadProgramResources() {
    static const bool registered = registerTaldrinResources();
    (void)registered;
}
