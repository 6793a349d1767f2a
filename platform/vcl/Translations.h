// Qt's own texts of standard message boxes and dialogs in Chinese, as the
// programs' start-up installs them.
#pragma once

// Installs Qt's own Chinese texts (the buttons and titles of standard message
// boxes and dialogs); false when they are not installed.
bool LoadQtTranslations();
