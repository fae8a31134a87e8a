// The application-wide dark style sheet. It is set once on the application object, so the
// main window and every dialog it opens share it; rules select the styled widgets by the
// object names the window gives them.
#pragma once

#include <QString>

QString applicationStyleSheet();
