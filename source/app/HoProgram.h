// The program's wiring: what the layers below reach of the layers above through the hooks they declare.
#pragma once

// Registers the script command tables and the scene classes' makers, and sets the application's content
// maker. Done once, before the game object is made; every program that plays contents calls it (the game,
// the toolkit, the tests that run contents).
void installProgramServices();
