#pragma once
// The texts and tables that lumaro-cli shares with the window.

// Loads the settings of the working folder's LUMARO.INI (sensor types,
// language) and the chosen language's MessageTable, as the window does at its
// start; the built-in English texts when that language cannot be loaded.
void LoadCliTexts();
