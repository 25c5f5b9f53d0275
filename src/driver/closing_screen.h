// The closing text screen written after the last part.
#pragma once

// Writes the fifteen rows of the closing screen at the cursor, in the console's colours.
void WriteClosingScreen();
