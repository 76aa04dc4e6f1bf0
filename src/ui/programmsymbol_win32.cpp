#include "ui/programmsymbol.hpp"

namespace tarvok {

// Qt's Windows platform gives every window the icon IDI_ICON1 of the
// program's resources (src/ui/programm.rc.in), the one Explorer shows for
// the file: nothing to add.
void programmsymbol_setzen() {}

} // namespace tarvok
