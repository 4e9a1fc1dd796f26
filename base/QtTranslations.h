#pragma once
// Qt's own texts (file dialogs, standard buttons, text-field menus) in
// Russian, like the rest of the program.

/// Sets Russian as the default locale and installs Qt's Russian
/// translations from the system's Qt translations folder. False when that
/// file is missing (the texts then stay English).
bool installQtTranslations();
