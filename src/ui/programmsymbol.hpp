#pragma once

namespace tarvok {

// Gives the program's windows its icon (packaging/tarvok-selbsttest.svg);
// on Windows they have it from the program's resources already. Call it
// once the QApplication exists.
void programmsymbol_setzen();

} // namespace tarvok
