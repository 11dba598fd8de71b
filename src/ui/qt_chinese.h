#pragma once

namespace zubrelt {

// Makes Qt's own texts (the standard buttons, a line edit's menu) Chinese
// like the rest of the window, from Qt's translations as the system installs
// them. Loaded at the first box or board, not at start-up, which pays for no
// file it does not show. Nothing when the translations are not installed:
// the texts stay English.
void UseQtChinese();

}  // namespace zubrelt
